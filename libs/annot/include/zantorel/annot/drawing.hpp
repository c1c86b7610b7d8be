// The pieces every appearance stream of a comment is made of: the number format and
// the colour, width and dash operators, how geometry keys are accepted, the standard
// font resource and the form XObject; and the shared drawings: standard stamps, the
// ten line endings, ellipses, the note and attachment icons, clouds and smoothed
// freehand strokes.
//
// Content is built as text; every number in it is written with format_number.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/annot/model.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::annot {

// ---------------------------------------------------------------------------
// Conventions

// Fixed notation with three decimals, trailing zeros and then a trailing point
// removed; magnitudes below 0.0005 and "-0" are written 0; a non-finite value is
// written 0 as well. 12.3456 gives "12.346", 2.10 gives "2.1".
std::string format_number(double value);

// "r g b rg\n".
std::string fill_colour_op(const Rgb& colour);
// "r g b RG\n".
std::string stroke_colour_op(const Rgb& colour);

// BS's W when BS is a direct dictionary with a numeric W; else the third number of a
// Border array of at least three numbers; else 1. Negative and NaN widths read as 0.
double border_width(const cos::Dictionary& dict);
// For a dashed border (BS's S is D): "[d ...] 0 d\n" with BS's D when that is a
// non-empty array of numbers all at least 0, else "[3] 0 d\n". Empty otherwise.
std::string dash_op(const cos::Dictionary& dict);

// The numbers of the direct array under the key when every element is a number.
std::optional<std::vector<double>> number_array(const cos::Dictionary& dict, std::string_view key);
// The direct string under the key, decoded as a PDF text string.
std::optional<std::string> text_value(const cos::Dictionary& dict, std::string_view key);

// Whether the bytes are one of the ten line-ending names (valid UTF-8, exact).
bool is_line_ending_name(std::string_view bytes);
bool all_line_ending_names(const std::vector<std::string>& names);

// << /Type /Font /Subtype /Type1 /BaseFont /name /Encoding /WinAnsiEncoding >>.
cos::Object standard_font_dict(std::string_view base_font);

// The form XObject: Type, Subtype Form, FormType 1, BBox (reals), Resources, with the
// content compressed with Flate. No Matrix.
cos::Stream write_form_xobject(const Rect& box, std::string_view content, cos::Dictionary resources);

// ---------------------------------------------------------------------------
// Drawing pieces

// The whole appearance of a standard, sign-here or dynamic stamp in the box: a plate
// (an arrow pointing left for the sign-here group, a rounded plate in a light tint
// for the others), the label in Helvetica-Bold fitted to the plate and the optional
// by-line under it. The Font entry (HelvB and Helv) is added to the resources,
// which may already hold the ExtGState of a translucent comment.
cos::Stream draw_stamp(StampKind stamp, const Rect& box, Rgb colour, const std::optional<std::string>& by_line,
                       double opacity, cos::Dictionary resources);

// Appends the path of one line ending at `end`, its direction taken from `end`
// toward `toward`, sized 3 times the width plus 6, painted with the caller's colours.
// True for "None", for a drawn ending and for coinciding points (nothing drawn);
// false for a name outside the ten and for non-finite geometry.
bool draw_line_ending(std::string& content, std::string_view ending, Point end, Point toward, double width);

// The closed path of the ellipse inscribed in the rectangle, four Bezier curves
// counter-clockwise from the right-hand point, without a painting operator.
std::string ellipse_path(double x0, double y0, double x1, double y1);

// The sticky-note icon in a 20 by 20 box: a speech bubble for "Comment", a sheet with
// a folded corner for every other name.
std::string note_icon_content(std::string_view icon, const Rgb& colour);
// The file-attachment icon in a 20 by 20 box: Graph, Paperclip, Tag, else the push pin.
std::string attachment_icon_content(std::string_view icon, const Rgb& colour);

// A cubic Bezier segment: first control point, second control point, end point.
struct CubicSegment {
    Point c1;
    Point c2;
    Point end;

    friend bool operator==(const CubicSegment&, const CubicSegment&) = default;
};
// The Catmull-Rom segments through the points: one fewer than the points, none for
// fewer than two.
std::vector<CubicSegment> catmull_rom_segments(const PointList& points);
// The same segments, as the smoothing of freehand strokes and drawn signatures uses them.
std::vector<CubicSegment> smooth_stroke_curves(const PointList& points);
// One "c1 c2 end c\n" line per segment.
std::string curve_ops(const std::vector<CubicSegment>& segments);
// The "c" lines of a smoothed stroke (its "m" is the caller's).
std::string smooth_stroke_path(const PointList& points);

// The closed cloudy path around a polygon: bumps of about the radius along every edge
// (the closing edge included), bulging outward whatever the polygon's orientation;
// at most kMaxBumpsPerEdge per edge. The text stops growing once it is longer than
// kMaxAppearanceContent.
inline constexpr std::size_t kMaxBumpsPerEdge = 10'000;
std::string cloud_path(const PointList& vertices, double radius);

// The interior colour IC as RGB; the default when IC is absent, empty or invalid.
std::optional<Rgb> interior_colour(const cos::Dictionary& dict, std::optional<Rgb> fallback);

// ZTStampRotate and ZTPictureRotate as turns of 0, 90, 180 or 270 degrees: the
// integer modulo 360, made positive, taken down to a multiple of 90; 0 when absent
// or not an integer.
int stamp_rotation(const cos::Dictionary& dict);
int picture_rotation(const cos::Dictionary& dict);

}  // namespace zantorel::annot
