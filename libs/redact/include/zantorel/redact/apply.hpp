// Applying redaction marks: every marked page rewritten without what lies under its
// marks, the marks and what overlaps them removed, the XFA form dropped, the overlays
// painted, and the marked pages read once more to prove nothing is left. And the
// steps of it that give marked pages their own resources and clean their annotations.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/redact/error.hpp"
#include "zantorel/redact/interp.hpp"
#include "zantorel/redact/marks.hpp"

namespace zantorel::redact {

// Applies the marks of the chosen pages (all pages without a list). The document is
// changed as the run goes and is not restored when it fails: callers run it on a
// working copy and keep that only on success. On success the next save is a full
// rewrite.
RedactResult<RedactionSummary> apply_redactions(cos::Document& document,
                                                std::optional<std::span<const std::uint64_t>> pages);

// The check that ends an application: every marked page read once more through every
// layer (its content, forms at any depth whatever their box, soft-mask groups, the
// cells of the patterns it paints under the marks, and its annotations' appearances),
// failing with Unverified, naming the page and the object, where a glyph or image is
// still drawn under its marks. `overlays`: the streams the application painted, by
// page index, which are not read.
RedactResult<void> verify_marks_cleared(
    const cos::Document& document, std::span<const RedactionMark> marks,
    const std::unordered_map<std::uint64_t, std::vector<cos::ObjectId>>& overlays);

// The check of the file an application's document was written to: every stream its
// bytes hold that the written document no longer reads (an object of an older
// revision, or one nothing refers to) is decoded and searched, its bytes and the
// strings of each text-showing operation joined, for the removed strings of the
// summary. Fails with Message, naming the object, where one is found; the streams the
// document reads were read by verify_marks_cleared.
RedactResult<void> verify_written_file(const base::SharedBytes& file, std::span<const std::string> removed_strings);

// The message that refuses an overlay text the standard fonts can't draw, for the
// first chosen mark that has one; none when every text can be drawn.
std::optional<std::string> overlay_text_refusal(std::span<const RedactionMark> marks);

// --- own resources of marked pages ------------------------------------------------

// Deepest page-tree chain walked looking for the node that holds inherited Resources.
inline constexpr std::size_t kMaxResourceOwnerChain = 4096;

struct ResourcesOwner {
    enum class Kind : std::uint8_t { Found, None, Broken };
    Kind kind = Kind::None;
    cos::ObjectId id;  // with Found
};

// The first ancestor of the page whose own dictionary has Resources. None: the page
// is no dictionary, or a Parent is missing or no reference. Broken: a node that is no
// dictionary, a node met twice, or a chain longer than kMaxResourceOwnerChain.
ResourcesOwner inherited_resources_owner(const cos::Document& document, std::uint32_t page_number);

// Every marked page (0-based, ascending) that inherits its Resources gets an entry of
// its own naming the same resources; inherited dictionaries that no page uses any
// more leave their nodes.
cos::CosResult<void> give_marked_pages_own_resources(cos::Document& document,
                                                     std::span<const content::PageRef> pages,
                                                     std::span<const std::uint64_t> marked);

// --- Type 3 procedures of removed glyphs -------------------------------------------

// After every page: takes out of each font of the removals the procedures of its
// removed glyphs that no content of the document still draws (pages, the forms,
// tiling cells, soft-mask groups and glyph procedures they draw, and annotation
// appearances), so that what those procedures show is kept nowhere. A font whose uses
// can't all be read keeps its procedures.
RedactResult<void> strip_undrawn_type3_procedures(cos::Document& document, std::span<const Type3Removal> removals);

// --- annotations, fields and the XFA form under the marks --------------------------

// Widget id -> the fully qualified name of its field.
using WidgetMap = std::unordered_map<cos::ObjectId, std::string>;
WidgetMap build_widget_map(const cos::Document& document);

// Takes off the page the applied marks, every annotation other than a popup that
// overlaps an area, and the popups and replies of those; the fields of removed
// widgets join `fields` (no repeats), other removed annotations raise
// annotations_removed. The ids of the annotations taken off join `removed`.
cos::CosResult<void> clean_page_annotations(cos::Document& document, cos::ObjectId page,
                                            std::span<const geom::Rect> areas, std::span<const cos::ObjectId> marks,
                                            const WidgetMap& widgets, std::vector<std::string>& fields,
                                            RedactionSummary& summary, std::vector<cos::ObjectId>* removed = nullptr);

// Deletes each named field that still exists, whole, raising fields_removed.
forms::FormResult<void> delete_collected_fields(cos::Document& document, std::span<const std::string> fields,
                                                RedactionSummary& summary);

// Removes the XFA form (with ZTXfaLayout, and the catalog's NeedsRendering) when the
// AcroForm has one, setting xfa_removed.
cos::CosResult<void> remove_xfa_form(cos::Document& document, RedactionSummary& summary);

}  // namespace zantorel::redact
