// Paths in the plane: subpaths of straight and cubic segments, their tight bounding
// box (curves bounded by their extremes, not their control points) and the winding
// number of the path about a point (curves flattened within kFlatness first). Every
// subpath counts as closed for the winding number, as filling and clipping treat it.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "zantorel/geom/matrix.hpp"

namespace zantorel::geom {

struct PathElement {
    enum class Kind : unsigned char { Move, Line, Cubic, Close };
    Kind kind = Kind::Move;
    // Move and Line: points[0]; Cubic: two control points and the end point.
    Point points[3]{};
};

enum class FillRule : unsigned char { NonZero, EvenOdd };

class Path {
public:
    // Most distance between a flattened curve and the curve, in the path's units.
    static constexpr double kFlatness = 0.01;
    // Most straight pieces one curve is flattened into.
    static constexpr std::size_t kMaxCurvePieces = 256;

    void move_to(Point p) { elements_.push_back({PathElement::Kind::Move, {p}}); }
    void line_to(Point p) { elements_.push_back({PathElement::Kind::Line, {p}}); }
    void cubic_to(Point c1, Point c2, Point p) { elements_.push_back({PathElement::Kind::Cubic, {c1, c2, p}}); }
    void close() { elements_.push_back({PathElement::Kind::Close, {}}); }
    void clear() noexcept { elements_.clear(); }

    bool empty() const noexcept { return elements_.empty(); }
    std::size_t size() const noexcept { return elements_.size(); }
    const std::vector<PathElement>& elements() const noexcept { return elements_; }
    // The point where the last element ends; none on an empty path or after a close.
    std::optional<Point> last_point() const noexcept;

    // The smallest rectangle holding every point the path passes through (move points
    // included); none for an empty path.
    std::optional<Rect> bounds() const;
    // The sum of the turns the closed subpaths make about the point, counter-clockwise
    // positive. A point on an edge may count either way.
    int winding_number(Point p) const;
    // Whether the rule fills the point.
    bool contains(Point p, FillRule rule) const;

private:
    std::vector<PathElement> elements_;
};

}  // namespace zantorel::geom
