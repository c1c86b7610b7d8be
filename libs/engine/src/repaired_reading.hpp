// Documents that the page reader cannot read but the object layer can: the reader
// is given a full rewrite of the object tree, made in memory, while the document's
// own bytes stay what the user opened.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/render/types.hpp"

namespace zantorel::engine {

// The load warning of a document whose pages are shown from such a rewrite.
inline constexpr std::string_view kShownFromRewrite =
    "the page reader could not read the file; its pages are shown from the repaired document";

// The load warning of a document whose page tree looped (a node among its own
// ancestors) and was rebuilt from the pages found in the file.
inline constexpr std::string_view kPageTreeRepaired =
    "the page tree looped back on itself; it was repaired from the pages found in the file";

// Rebuilds a page tree that loops from the pages a repair finds in the file (the
// pages its walk reaches, then pages left out of their parent's kids); whether it
// did. A tree without a loop, or one in which no page is found, stays as it is.
bool repair_looping_page_tree(cos::Document& tree);

// Whether the tree was opened without the password that only its embedded files
// need: its pages are read without one, its embedded files stay locked.
bool attachments_locked(const cos::Document& tree);

struct RewriteReading {
    base::SharedBytes bytes;  // the rewrite the page reader reads
    PageLayout layout;
};

// The page layout of a full rewrite of `tree` with a flat page tree, when the
// reader's failure is one a rewrite can mend (the file is unreadable or shows no
// pages, or asks for a password only its embedded files need) and the tree has pages that the rewrite shows and no page-tree node among
// its own ancestors; none otherwise.
std::optional<RewriteReading> read_through_rewrite(const cos::Document& tree, const render::RenderError& failure,
                                                   const std::optional<std::string>& password);

// The bytes the page reader reads for a document whose current bytes are `fresh`:
// `fresh` itself, or for a document shown from a rewrite, a full rewrite of its
// tree with a flat page tree.
std::expected<base::SharedBytes, EngineError> reader_bytes(const DocumentState& document,
                                                          const base::SharedBytes& fresh);
// The same for a tree whose document is shown from a rewrite when `reads_rewrite`.
std::expected<base::SharedBytes, EngineError> reader_bytes(const cos::Document& tree, bool reads_rewrite,
                                                          const base::SharedBytes& fresh);

// The document information entries of an object tree, as a page layout holds them.
InfoEntries read_info_entries(const cos::Document& tree);

// A document whose index the object layer rebuilt shows the document information
// of its object tree (which edits and saves keep), not what the page reader found
// in the damaged file.
void show_tree_info(PageLayout& layout, const cos::Document& tree);

}  // namespace zantorel::engine
