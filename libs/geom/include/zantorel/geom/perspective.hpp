// The four-point perspective transform used to straighten photographed pages.
//
// Points are in whatever coordinate system the caller uses (image pixels for
// photos); the caller decides which side is the source. Every operation answers
// nothing instead of producing infinite or meaningless coordinates.
#pragma once

#include <array>
#include <optional>

#include "zantorel/geom/matrix.hpp"

namespace zantorel::geom {

using Quad = std::array<Point, 4>;

// A projective transform h0..h8, row by row. (x, y) maps to
// ((h0 x + h1 y + h2) / w, (h3 x + h4 y + h5) / w) with w = h6 x + h7 y + h8.
struct Homography {
    std::array<double, 9> h{1, 0, 0, 0, 1, 0, 0, 0, 1};

    // The mapped point, or nothing when the point lies on or near the horizon
    // (|w| < 1e-12 or w not finite) or a result coordinate is not finite.
    std::optional<Point> apply(Point p) const noexcept;

    friend bool operator==(const Homography&, const Homography&) = default;
};

// The corners sorted by angle around their centre and rotated to start at the
// corner with the smallest x + y (top-left in image coordinates, then top-right,
// bottom-right, bottom-left). Nothing when a coordinate is not finite or the points
// are not a convex quadrilateral of usable size. The input order does not matter.
std::optional<Quad> order_convex_quad(const Quad& corners) noexcept;

// The homography (with h8 = 1) that maps each source point onto its destination
// point, verified on the four pairs; nothing for a singular system, non-finite
// input or a result that does not reproduce the destinations.
std::optional<Homography> solve_homography(const Quad& source, const Quad& destination) noexcept;

}  // namespace zantorel::geom
