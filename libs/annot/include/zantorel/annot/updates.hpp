// The updates every comment edit ends in: each takes one annotation (or, for
// write_annots_key, one page), writes a fixed set of keys into a copy of its
// dictionary and stores the copy once. They trust their values (callers check them
// first) and redraw nothing. The only failure is a target that is not a dictionary.
//
// Numbers are written as Reals, colours as three Reals clamped to 0..1, texts as
// literal strings of encode_text_string; the members that stamp M take it from the
// CommentMeta's date and leave M alone without one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "zantorel/annot/error.hpp"
#include "zantorel/annot/model.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::annot {

// A colour as an array of three Reals, each clamped to 0..1.
cos::Object colour_array(const Rgb& colour);
// A rectangle as four Reals x0 y0 x1 y1, in the order given.
cos::Object rect_array(const Rect& rect);
// Points as an array of Reals x1 y1 x2 y2 ...
cos::Object point_array(const PointList& points);
// A literal string holding encode_text_string of the text.
cos::Object text_string(std::string_view text);
// When the meta carries a date, M becomes a literal string of its bytes.
void touch_modified(cos::Dictionary& dict, const CommentMeta& meta);

// InkList (one array per stroke) and Rect; M.
AnnotResult<void> write_ink_strokes(cos::Document& doc, cos::ObjectId target, const std::vector<PointList>& strokes,
                                    const Rect& rect, const CommentMeta& meta);
// The page's Annots, removed for an empty list.
AnnotResult<void> write_annots_key(cos::Document& doc, cos::ObjectId page, cos::Array items);
AnnotResult<void> write_flags(cos::Document& doc, cos::ObjectId target, std::int64_t flags);
// Contents; a text comment's rich text rebuilt, any other comment's RC removed; M.
AnnotResult<void> write_contents(cos::Document& doc, cos::ObjectId target, std::string_view text, bool text_comment,
                                 const CommentMeta& meta);
AnnotResult<void> write_popup_link(cos::Document& doc, cos::ObjectId target, cos::ObjectId popup);
// Rect; with a callout CL and then RD (the insets of the inner box), without one RD
// removed (CL stays); M.
AnnotResult<void> write_box_geometry(cos::Document& doc, cos::ObjectId target, const Rect& rect,
                                     const std::optional<std::array<double, 6>>& callout, const Rect& inner,
                                     const CommentMeta& meta);
// Rect moved (positions 0 to 3 of a direct array); no M.
AnnotResult<void> shift_rect(cos::Document& doc, cos::ObjectId target, double dx, double dy);
// Rect, QuadPoints, L, CL, Vertices and InkList moved where they are direct arrays; M.
AnnotResult<void> shift_comment(cos::Document& doc, cos::ObjectId target, double dx, double dy,
                                const CommentMeta& meta);
// AP, AS removed, ZTUndrawn recorded (or removed without a character).
AnnotResult<void> install_appearance(cos::Document& doc, cos::ObjectId target, cos::Dictionary appearance,
                                     std::optional<char32_t> undrawn);
// IRT to the strike-out, RT /Group, Subj "Replace Text".
AnnotResult<void> join_replace_group(cos::Document& doc, cos::ObjectId target, cos::ObjectId parent);
// IT /StrikeOutTextEdit.
AnnotResult<void> mark_text_edit_strikeout(cos::Document& doc, cos::ObjectId target);
// IC clamped, or removed without a colour; M.
AnnotResult<void> write_fill_colour(cos::Document& doc, cos::ObjectId target, const std::optional<Rgb>& fill,
                                    const CommentMeta& meta);
// T, Subj and Name, each only when given; M.
AnnotResult<void> write_note_fields(cos::Document& doc, cos::ObjectId target, const std::optional<std::string>& author,
                                    const std::optional<std::string>& subject, std::optional<NoteIcon> icon,
                                    const CommentMeta& meta);
AnnotResult<void> write_rect(cos::Document& doc, cos::ObjectId target, const Rect& rect, const CommentMeta& meta);

// What a restyle changes; an absent value stays. One ending is a callout's, two are a
// line's ends; an empty list leaves LE alone.
struct StyleChange {
    std::optional<Rgb> colour;
    std::optional<double> opacity;
    std::optional<double> width;
    std::optional<std::vector<LineEnding>> line_endings;

    friend bool operator==(const StyleChange&, const StyleChange&) = default;
};
// A text comment's colour goes into DA (Helv at the size it had) and its rich text;
// others get C. CA removed at full opacity; BS's W (and Border removed); LE; a line's
// Rect grown for its endings; M.
AnnotResult<void> write_style(cos::Document& doc, cos::ObjectId target, const StyleChange& change, bool text_comment,
                              const CommentMeta& meta);

// BS's W taken directly, clamped at 0; 1 without one (Border is not looked at).
double line_width(const cos::Dictionary& dict);
// A line's or connected line's Rect grown to hold the line and its endings (never
// shrunk), when one of its endings is not None.
void widen_for_line_endings(cos::Dictionary& dict);

}  // namespace zantorel::annot
