// Snapping measuring points to the vector drawing of a page. The page's content and
// its form XObjects are read once into straight segments (curves flattened) in the
// page's default user space, with the end points and midpoints of the painted
// paths; a pointer position then snaps to the nearest end point, midpoint, crossing
// of two segments or point on a path within a tolerance. Every input-driven list
// has a fixed cap whose reaching sets `truncated`; streams that fail to decode are
// counted and passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/measure/model.hpp"

namespace zantorel::measure {

inline constexpr std::size_t kMaxSnapSegments = 20'000;
inline constexpr std::size_t kMaxSnapPoints = 40'000;  // vertices and midpoints together
inline constexpr std::size_t kMaxGraphicsStates = 256;
inline constexpr std::size_t kMaxClosingSegments = 20'000;
inline constexpr std::uint32_t kMaxFormDepth = 31;     // the page's content is depth 0
inline constexpr std::uint64_t kMaxContentRuns = 4'096;
inline constexpr std::uint64_t kMaxSnapContentBytes = 16 * 1024 * 1024;
inline constexpr double kCurveFlatness = 0.2;
inline constexpr int kMaxCurveHalvings = 12;
inline constexpr double kMinSegmentLength = 1e-9;
inline constexpr double kMaxSnapTolerance = 10'000;
inline constexpr std::size_t kMaxIntersectionSegments = 256;

struct SnapSegment {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const SnapSegment&, const SnapSegment&) = default;
};

struct SnapOptions {
    bool endpoints = true;
    bool midpoints = true;
    bool intersections = true;
    bool path = true;
};

enum class SnapKind : std::uint8_t { Endpoint, Midpoint, Intersection, Path };
// "Endpoint", "Midpoint", "Intersection", "Path".
std::string_view snap_kind_name(SnapKind kind) noexcept;

struct SnapHit {
    Point point;
    double distance = 0;
    SnapKind kind = SnapKind::Endpoint;
    friend bool operator==(const SnapHit&, const SnapHit&) = default;
};

struct SnapIndex;

struct SnapGeometry {
    std::vector<SnapSegment> segments;
    // Both ends of every line segment (shared corners more than once) and both ends
    // of every curve that gave a segment.
    std::vector<Point> vertices;
    // The middle of every line segment and the point at t = 0.5 of every such curve.
    std::vector<Point> midpoints;
    std::uint64_t unreadable_streams = 0;  // saturating
    bool truncated = false;
    // A grid over the geometry that the searches look through instead of every point
    // and segment; build_index makes it once the geometry is complete, and a search
    // over a geometry changed since then (or never indexed) looks at everything.
    std::shared_ptr<const SnapIndex> index;

    std::size_t point_count() const noexcept { return vertices.size() + midpoints.size(); }

    // The nearest candidate within the tolerance, end points before midpoints before
    // intersections (a later one wins only when nearer by more than 1e-9), and the
    // nearest point on any segment only when none of those is taken.
    MeasureResult<std::optional<SnapHit>> snap(Point point, double tolerance, const SnapOptions& options) const;
    // Whether more than 256 segments lie within the tolerance of the point, so that
    // the intersection search leaves some out.
    bool is_crowded(Point point, double tolerance) const;

    // Building blocks of the page walk.
    bool add_segment(Point p0, Point p1);
    void add_line(Point p0, Point p1);
    void add_curve(Point p0, Point p1, Point p2, Point p3, int halvings);
    // The first `at_most` segments within the tolerance, in geometry order.
    std::vector<const SnapSegment*> segments_near(Point point, double tolerance, std::size_t at_most) const;
    // Indexes the geometry as it is now, for the searches above; their answers are
    // those of looking at everything, in the same order.
    void build_index();
};

// The geometry of the page at the 0-based index; "measurement page does not exist"
// past the last page. Reading problems never fail the call.
MeasureResult<SnapGeometry> page_snap_geometry(const cos::Document& doc, std::size_t page);

// The point moved onto the nearest multiple of 45 degrees around the anchor, at the
// same distance from it.
Point constrain_to_45_degrees(Point anchor, Point point) noexcept;

}  // namespace zantorel::measure
