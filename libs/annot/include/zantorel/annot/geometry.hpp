// Geometry shared by the comment operations: bounding boxes of the point sets a
// comment is made of, mapping points between rectangles, the strokes of a drawing's
// InkList and the width of a text's widest line. No state, no failure.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zantorel/annot/model.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::annot {

// An empty box (none) or x0 y0 x1 y1; each function extends the box it is given, so
// that the parts of one comment can be chained.
using BoundingBox = std::optional<Rect>;

// An empty box becomes the point; otherwise the bounds take min and max with it,
// where a NaN operand gives way to the other one.
BoundingBox extend_bbox(BoundingBox box, Point p);
BoundingBox bbox_of_points(BoundingBox box, std::span<const Point> points);
// The points of `first`, then of every list of `groups`, then of `last`.
BoundingBox bbox_of_point_groups(BoundingBox box, std::span<const Point> first, std::span<const PointList> groups,
                                 std::span<const Point> last);
// The four corners of every quadrilateral.
BoundingBox bbox_of_quads(BoundingBox box, std::span<const Quad> quads);
// The two control points of every segment of every stroke of more than two points,
// smoothed as the drawing's appearance smooths it (the stroke points themselves are
// the caller's).
BoundingBox bbox_of_smoothed_strokes(BoundingBox box, std::span<const PointList> strokes);
// The points of a line's two ends from position `start` on.
BoundingBox bbox_of_line_ends(BoundingBox box, std::span<const Point> ends, std::size_t start);

// The point moved from one rectangle onto the other; on an axis where `from` has no
// extent (or is reversed) the middle of `to`.
Point map_point_between_rects(Point p, const Rect& from, const Rect& to);
std::vector<PointList> map_strokes_between_rects(std::span<const PointList> strokes, const Rect& from, const Rect& to);

// One stroke per element of InkList: the element and its elements resolved, the
// numbers among them paired into points (an odd last number dropped); an element
// that is not an array gives an empty stroke.
std::vector<PointList> read_ink_strokes(const cos::Document& doc, const cos::Array& ink_list);

// The largest Helvetica width of the text's lines (split at LF, a CR before it
// removed with it) at the size, and at least `start`.
double widest_line_width(std::string_view text, double size, double start);

}  // namespace zantorel::annot
