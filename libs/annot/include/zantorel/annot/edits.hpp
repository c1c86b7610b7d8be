// Edits of an existing comment, each named by its page index and its position in
// the page's Annots: moving, resizing, filling, the properties of the panel, turning a
// picture stamp, marking, locking, new text, restyling, the replace-text marks and
// the eraser. Every edit of an existing comment locates it, refuses a locked one
// ("the comment is locked"), writes its keys with one update and redraws where the
// look changed, putting the old dictionary back when the redraw fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/annot/error.hpp"
#include "zantorel/annot/model.hpp"
#include "zantorel/annot/updates.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::annot {

// --- moving, resizing and the properties panel ------------------------------------

// The comment and its pop-up moved by (dx, dy); nothing is redrawn.
AnnotResult<void> move_comment(cos::Document& doc, std::size_t page, std::size_t position, double dx, double dy,
                               const CommentMeta& meta);
// Stamps take any box with an area; drawings scale their strokes and keep their
// insets; rectangles, ovals and text comments get the box (a callout's end point
// follows it); other kinds are refused.
AnnotResult<void> resize_comment(cos::Document& doc, std::size_t page, std::size_t position, const Rect& rect,
                                 const CommentMeta& meta);
// The box of a rectangle, oval or text comment; with `skip_check` the redraw check is
// left out (the text edits draw what they just wrote).
AnnotResult<void> set_comment_rect(cos::Document& doc, cos::ObjectId comment, const Rect& rect, const CommentMeta& meta,
                                   bool skip_check);
// IC of a rectangle, oval or polygon; none removes the fill.
AnnotResult<void> set_fill(cos::Document& doc, std::size_t page, std::size_t position, const std::optional<Rgb>& fill,
                           const CommentMeta& meta);
// Author, subject and (sticky notes only) icon; absent values stay.
AnnotResult<void> set_comment_properties(cos::Document& doc, std::size_t page, std::size_t position,
                                         const std::optional<std::string>& author,
                                         const std::optional<std::string>& subject, std::optional<NoteIcon> icon,
                                         const CommentMeta& meta);
// A picture stamp's appearance turned by 90, 180 or 270 degrees; other angles change
// nothing.
AnnotResult<void> orient_picture_stamp(cos::Document& doc, std::size_t page, std::size_t position,
                                       std::uint32_t degrees);

// --- marks, locks and text -----------------------------------------------------------

// A hidden reply in the Marked model ("Marked set by ..." or "Unmarked set by ...");
// its position.
AnnotResult<std::size_t> mark_comment(cos::Document& doc, std::size_t page, std::size_t position, bool marked,
                                      std::string_view author, const CommentMeta& meta);
// The Locked flag set or cleared; nothing else changes.
AnnotResult<void> set_comment_locked(cos::Document& doc, std::size_t page, std::size_t position, bool locked);
// New Contents; a text box refits its height (and, without a usable width, its width)
// to the text and is redrawn. A locked comment is refused.
AnnotResult<void> set_comment_text(cos::Document& doc, std::size_t page, std::size_t position, std::string_view text,
                                   const CommentMeta& meta);

// --- restyling ---------------------------------------------------------------------------

// Colour, opacity, width and line endings, for comments the generator can draw again.
AnnotResult<void> restyle_comment(cos::Document& doc, std::size_t page, std::size_t position, const StyleChange& change,
                                  const CommentMeta& meta);

// --- replace-text marks ------------------------------------------------------------------

// The caret rectangle after the last quadrilateral of a selection.
Rect caret_rect_after(const Quad& last);
// A strike-out over the quadrilaterals and a caret carrying the replacement text,
// joined as one replacement group; the strike-out's position.
AnnotResult<std::size_t> replace_text(cos::Document& doc, std::size_t page, const std::vector<Quad>& quads,
                                      std::string_view text, std::string_view author, const CommentStyle& strike_style,
                                      const CommentStyle& caret_style, const CommentMeta& meta);

// --- the eraser ----------------------------------------------------------------------------

// Most samples one erasure tests: between two stroke points, and in all.
inline constexpr std::size_t kMaxSamplesPerSegment = 2'000;
inline constexpr std::uint64_t kMaxEraseSamples = 4'000'000;
// Rubs out what of the drawing lies within the radius of the path; a drawing with
// nothing left is deleted with its thread. True when anything was touched.
AnnotResult<bool> erase_ink(cos::Document& doc, std::size_t page, std::size_t position, const PointList& path,
                            double radius, const CommentMeta& meta);

}  // namespace zantorel::annot
