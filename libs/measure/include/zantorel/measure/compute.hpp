// Checking the geometry of a measurement and computing its result under a scale:
// the length or area in real units, the text shown for it and the direction of the
// measured line. Vertices are in drawing order; an area's polygon closes itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zantorel/measure/model.hpp"

namespace zantorel::measure {

inline constexpr std::size_t kMaxVertices = 2048;
inline constexpr double kMaxCoordinate = 1e9;

// Whether the coordinate is finite with magnitude at most 1e9.
bool coordinate_ok(double v) noexcept;
bool point_ok(Point p) noexcept;

struct Measurement {
    std::string unit;   // area unit for an area, distance unit otherwise
    std::string text;   // value with exactly `precision` decimals, a space and the unit
    double value = 0;   // area for an area, length otherwise
    double dx = 0;      // (last - first).x times the scale's x
    double dy = 0;
    double angle = 0;   // direction of (dx, dy) in degrees, -180..180
    double length = 0;  // the open path through the vertices, in distance units
    double area = 0;    // in area units; 0 with fewer than three vertices
    MeasureKind kind = MeasureKind::Distance;

    friend bool operator==(const Measurement&, const Measurement&) = default;
};

// The shape rules: limits, vertex counts, distinct neighbours and, for an area, a
// boundary that does not touch or cross itself (a last vertex repeating the first
// is allowed).
MeasureResult<void> check_measurement_geometry(MeasureKind kind, std::span<const Point> vertices);

// The measurement under the scale, with only the vertex limits and the scale's own
// checks, so that a shape can be shown while it is still being drawn.
MeasureResult<Measurement> compute_measurement(MeasureKind kind, std::span<const Point> vertices,
                                               const MeasureScale& scale);

double point_distance(Point a, Point b) noexcept;
// start + the signed area of the closed polygon (positive counter-clockwise),
// computed relative to the first vertex.
double signed_polygon_area(std::span<const Point> vertices, double start) noexcept;

// The value in fixed-point notation with exactly `precision` decimals, rounded from
// the exact stored value (ties to the even digit), a space and the unit.
std::string format_measurement_value(double value, std::uint8_t precision, std::string_view unit);

namespace detail {

// The edge pairs the crossing test of an area with this many vertices (after a
// repeated closing vertex is left out) examines.
std::uint64_t crossing_pairs(std::size_t vertices) noexcept;

// check_measurement_geometry drawing the crossing test's pairs from a budget: false
// when the area would need more pairs than are left (nothing is checked then).
struct PairBudget {
    std::uint64_t left = 0;
};
enum class GeometryVerdict : std::uint8_t { Checked, OutOfBudget };
MeasureResult<GeometryVerdict> check_geometry_within(MeasureKind kind, std::span<const Point> vertices,
                                                     PairBudget& budget);

}  // namespace detail

}  // namespace zantorel::measure
