// Where the sheet of paper lies in a photographed page: a pure corner finder over an
// RGBA raster. It works on a grey copy of at most 400 samples a side: gradient edges,
// straight lines by a Hough transform, the best-supported convex quadrilateral of two
// roughly horizontal and two roughly vertical lines, and a least-squares refit of
// each side. Everything runs on the caller's thread with buffers of its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zantorel/geom/perspective.hpp"

namespace zantorel::engine {

// Four corners in raster pixels (x right, y down): top-left (smallest x + y) first,
// then clockwise on screen.
using PageCorners = geom::Quad;

// A row-major plane of grey samples.
struct GrayPlane {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<float> samples;

    // The sample at (x, y) clamped into the plane; 0 past the stored samples.
    float sample(std::int64_t x, std::int64_t y) const noexcept;
    // One pass of the 1-2-1 by 1-2-1 smoothing, edges clamped.
    GrayPlane blur() const;
};

// A thinned gradient edge of the plane: its magnitude and angle (radians, -pi..pi).
struct EdgeSample {
    float magnitude = 0;
    float angle = 0;
};
// Every sample of a plane, row-major: an edge or nothing.
using EdgeMap = std::vector<std::optional<EdgeSample>>;

// The line x cos(theta) + y sin(theta) = rho in plane samples; theta a whole degree.
struct HoughLine {
    double theta = 0;
    double rho = 0;
    friend bool operator==(const HoughLine&, const HoughLine&) = default;
};

// The paper's corners in a premultiplied RGBA raster, or nothing when no convincing
// sheet outline is found (or the buffer does not hold width x height pixels).
std::optional<PageCorners> detect_page_corners(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                               std::uint32_t height);

// (cos, sin) of every whole degree d with first <= d < end.
std::vector<std::pair<double, double>> hough_angle_table(int first, int end);

// The share (0..1) of sample points along the side a -> b that meet an edge whose
// gradient runs across the side.
double side_support(geom::Point a, geom::Point b, const EdgeMap& edges, std::uint32_t plane_width,
                    std::uint32_t plane_height);
// side_support of sides 0, 1, 2, 3 (corner i to corner i + 1).
std::array<double, 4> quad_side_supports(const PageCorners& corners, const EdgeMap& edges, std::uint32_t plane_width,
                                         std::uint32_t plane_height);

// --- the finder's steps, for their tests ------------------------------------------

// The side of the square cells the raster is averaged over.
std::uint32_t corner_cell_size(std::uint32_t width, std::uint32_t height) noexcept;
// The raster averaged over cells into grey samples, composited over white.
GrayPlane grey_cells(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
// The magnitude an edge needs: a quarter of the 98th percentile, at least 24.
float edge_threshold(std::span<const float> magnitudes);
// The thinned edges of a (smoothed) plane.
EdgeMap thin_edges(const GrayPlane& plane);
// Up to 24 lines taken from the strongest cells of a Hough accumulator of 180 rows of
// 2 * distance_limit + 1 cells, strongest first; each clears its neighbourhood.
std::vector<HoughLine> hough_peaks(std::vector<float> accumulator, std::int64_t distance_limit);
// The corners refitted to the edges along their sides; the corners unchanged when a
// side is too short or has fewer than ten edge positions, or the refit moves too far.
PageCorners refine_corners(const PageCorners& corners, const EdgeMap& edges, std::uint32_t plane_width,
                           std::uint32_t plane_height);

}  // namespace zantorel::engine
