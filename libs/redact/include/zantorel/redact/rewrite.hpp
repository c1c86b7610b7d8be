// Rewriting one marked page: its content without what lies under the areas, the
// changed pieces stored as new streams, the page's own copy of its resources, and
// the structure tree cleaned for the page and for every Form XObject rewritten on
// it. And the count of what a page still shows under a set of areas.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/geom/matrix.hpp"
#include "zantorel/redact/error.hpp"
#include "zantorel/redact/interp.hpp"
#include "zantorel/redact/tags.hpp"

namespace zantorel::redact {

struct MarkedPageRewrite {
    // The XObjects removed or replaced on the page, nested forms included; they go to
    // prune_inherited_xobject_names once every page is done.
    std::vector<cos::ObjectId> released_objects;
    // The page object was stored again.
    bool page_changed = false;
    // Optional-content sections and XObjects removed as hidden.
    std::uint64_t hidden_sections = 0;
    // Type 3 fonts the page and its forms now draw through copies without the
    // procedures of removed glyphs; for strip_undrawn_type3_procedures.
    std::vector<Type3Removal> type3_removals;
};

// What else a rewrite removes besides what lies under the areas: text outside the
// page area or drawn invisibly (with a page area), and the content of hidden
// optional-content groups.
struct PageRewriteOptions {
    std::optional<geom::Rect> page_area;
    std::vector<cos::ObjectId> hidden_groups;
};

// Rewrites the page at the 0-based index without the text, paths and image pixels
// under the areas (page space). Each changed content piece becomes a new Flate stream
// (a stream other pages share is left as it is); the page gets a direct copy of its
// resources. The counters of the summary are raised. Errors: a page that does not
// exist (Edit), unreadable content, vertical-writing text, and object-layer failures
// of the structure clean-up; the document may then be partly changed. An operation
// over several pages hands every call the same structure index, so that the
// structure tree is walked once.
RedactResult<MarkedPageRewrite> rewrite_marked_page(cos::Document& document, std::uint64_t index,
                                                    std::span<const geom::Rect> areas, RedactionSummary& summary,
                                                    StructureIndex* structure = nullptr,
                                                    const PageRewriteOptions& options = {});

// What a page still shows under a set of areas: the glyphs and inline images, and
// the object that draws the first of them (a form, soft-mask group, pattern cell or
// appearance stream), none when the page's own content does.
struct PageHits {
    std::uint64_t count = 0;
    std::optional<cos::ObjectId> object;
};

// The glyphs and inline images that a rewrite of the page would still remove under
// the areas, redaction overlays left out. The document is not changed.
RedactResult<std::uint64_t> count_page_hits(const cos::Document& document, std::uint64_t index,
                                            std::span<const geom::Rect> areas);
// The same, leaving out only the content pieces whose items reference one of the
// overlay streams (the overlays one application just painted): an overlay of an
// earlier application was content like any other and is counted.
RedactResult<std::uint64_t> count_page_hits_without(const cos::Document& document, std::uint64_t index,
                                                    std::span<const geom::Rect> areas,
                                                    std::span<const cos::ObjectId> overlays);

// The same with where the first is drawn.
RedactResult<PageHits> find_page_hits_without(const cos::Document& document, std::uint64_t index,
                                              std::span<const geom::Rect> areas,
                                              std::span<const cos::ObjectId> overlays);

// What the normal appearances of the page's annotations show under the areas, each
// placed on the page as readers place it: the stream object holding the first.
RedactResult<PageHits> find_appearance_hits(const cos::Document& document, std::uint64_t index,
                                            std::span<const geom::Rect> areas);

}  // namespace zantorel::redact
