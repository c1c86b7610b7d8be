// Creating comments: the one place where comments of every kind are born. A request
// is checked, the annotation's rectangle worked out, its dictionary written with the
// keys of its kind, its normal appearance generated, and it is appended (a sticky
// note with its pop-up) to the page's Annots, which is written last: a refusal or a
// failure leaves the page as it was.
#pragma once

#include <cstddef>
#include <span>

#include "zantorel/annot/error.hpp"
#include "zantorel/annot/model.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::annot {

// The new comment's position in the page's Annots. Refusals: "invalid style",
// "invalid position", "invalid line (too short)", "invalid drawing (no points)",
// "invalid rectangle (too small)", "invalid rectangle (empty)", "invalid text area (no
// quadrilaterals)", "invalid polygon (it needs three points)", "invalid connected lines
// (they need two points)", "invalid callout", "invalid caret", "the attached file needs
// a name"; a redaction text the standard fonts can't draw.
AnnotResult<std::size_t> create_annotation(cos::Document& doc, const NewComment& request, const CommentMeta& meta);
// The same with the document's pages as annot_page_ids reads them, read once for many
// comments (the page tree must not have changed since).
AnnotResult<std::size_t> create_annotation(cos::Document& doc, const NewComment& request, const CommentMeta& meta,
                                           std::span<const cos::ObjectId> page_ids);

// BS << /W max(width, 0) /S /S >>.
void write_border_style(const CommentStyle& style, cos::Dictionary& dict);

}  // namespace zantorel::annot
