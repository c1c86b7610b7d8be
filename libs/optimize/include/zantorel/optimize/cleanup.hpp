// The optimiser's clean-up steps. Each removes entries only: the objects they named
// stay in the document, nothing is deleted or renumbered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/optimize/optimize.hpp"

namespace zantorel::optimize {

// Drops from the pages' XObject dictionaries every image or Form entry whose name no
// stream the document reaches writes; the number removed. Gives up (0, nothing
// changed) on any stream it cannot read reliably.
OptimizeResult<std::uint64_t> remove_unused_xobjects(cos::Document& doc, const std::vector<cos::ObjectId>& pages,
                                                     const ProgressFn& progress);
OptimizeResult<void> remove_page_thumbnail(cos::Document& doc, cos::ObjectId page);
OptimizeResult<void> remove_structure_tree(cos::Document& doc, cos::ObjectId catalog);
OptimizeResult<void> remove_struct_parents(cos::Document& doc, cos::ObjectId page);
OptimizeResult<std::uint64_t> remove_print_settings_in_catalog(cos::Document& doc, cos::ObjectId catalog);
OptimizeResult<std::uint64_t> remove_print_settings_in_object(cos::Document& doc, cos::ObjectId prefs);

struct BrokenLinksRemoved {
    std::uint64_t links = 0;
    std::uint64_t bookmarks = 0;
};

using NameSet = std::unordered_set<std::string>;

// Links whose destination leads nowhere leave the pages' Annots; bookmarks whose
// destination leads nowhere lose Dest and A but stay in the outline.
OptimizeResult<BrokenLinksRemoved> remove_broken_links(cos::Document& doc, const std::vector<cos::ObjectId>& pages);
// Named destinations that nothing in the document refers to; the number dropped.
OptimizeResult<std::uint64_t> remove_unreferenced_named_destinations(cos::Document& doc);

struct NameTreeEntry {
    std::string name;
    cos::Object value;
};

// The destination of a link annotation or outline item: Dest, or a GoTo action's D.
std::optional<cos::Object> link_destination(const cos::Document& doc, const cos::Dictionary& dict);
bool is_valid_destination(const cos::Object& dest,
                          const std::unordered_set<std::uint64_t>& page_set, std::uint64_t page_count,
                          const NameSet& known);
std::vector<NameTreeEntry> read_name_tree(const cos::Document& doc, const cos::Object& root);

}  // namespace zantorel::optimize
