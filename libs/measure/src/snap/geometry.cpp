// The snapping geometry of a page: adding segments, lines and flattened curves, and
// the searches a pointer move runs over it.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "zantorel/measure/compute.hpp"
#include "zantorel/measure/messages.hpp"
#include "zantorel/measure/snap.hpp"

namespace zantorel::measure {

namespace {

constexpr double kTieMargin = 1e-9;
constexpr double kMinDenominator = 1e-12;
constexpr double kDegenerate = 1e-18;

Point midpoint(Point a, Point b) noexcept { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The nearest point of the segment to p, and its distance.
struct Foot {
    Point point;
    double distance = 0;
};
Foot nearest_on_segment(Point p, Point a, Point b) noexcept {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    Point foot = a;
    if (!(length2 < kDegenerate)) {
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
        foot = {a.x + t * dx, a.y + t * dy};
    }
    return {foot, std::hypot(p.x - foot.x, p.y - foot.y)};
}
Foot nearest_on_segment(Point p, const SnapSegment& s) noexcept {
    return nearest_on_segment(p, {s.x0, s.y0}, {s.x1, s.y1});
}

// The best candidate so far: a later one wins only when nearer by more than 1e-9.
struct Best {
    double tolerance = 0;
    std::optional<SnapHit> hit;

    bool offer(Point candidate, double distance, SnapKind kind) {
        if (!(distance <= tolerance)) return false;
        if (hit && !(distance < hit->distance - kTieMargin)) return false;
        hit = SnapHit{candidate, distance, kind};
        return true;
    }
    void offer_points(const std::vector<Point>& points, Point p, SnapKind kind) {
        for (const Point& q : points) offer(q, point_distance(p, q), kind);
    }
};

std::optional<Point> crossing(const SnapSegment& a, const SnapSegment& b) noexcept {
    const double ax = a.x1 - a.x0, ay = a.y1 - a.y0, bx = b.x1 - b.x0, by = b.y1 - b.y0;
    const double den = ax * by - ay * bx;
    if (!std::isfinite(den) || std::fabs(den) < kMinDenominator) return std::nullopt;
    const double ox = b.x0 - a.x0, oy = b.y0 - a.y0;
    const double t = (ox * by - oy * bx) / den;
    const double u = (ox * ay - oy * ax) / den;
    if (!(t >= 0 && t <= 1 && u >= 0 && u <= 1)) return std::nullopt;
    return Point{a.x0 + t * ax, a.y0 + t * ay};
}

}  // namespace

std::string_view snap_kind_name(SnapKind kind) noexcept {
    switch (kind) {
        case SnapKind::Midpoint: return "Midpoint";
        case SnapKind::Intersection: return "Intersection";
        case SnapKind::Path: return "Path";
        case SnapKind::Endpoint: break;
    }
    return "Endpoint";
}

bool SnapGeometry::add_segment(Point p0, Point p1) {
    if (segments.size() >= kMaxSnapSegments) {
        truncated = true;
        return false;
    }
    if (!point_ok(p0) || !point_ok(p1)) return false;
    if (!(point_distance(p0, p1) > kMinSegmentLength)) return false;
    segments.push_back({p0.x, p0.y, p1.x, p1.y});
    return true;
}

void SnapGeometry::add_line(Point p0, Point p1) {
    if (!add_segment(p0, p1)) return;
    if (point_count() >= kMaxSnapPoints) {
        truncated = true;
        return;
    }
    vertices.push_back(p0);
    vertices.push_back(p1);
    midpoints.push_back(midpoint(p0, p1));
}

void SnapGeometry::add_curve(Point p0, Point p1, Point p2, Point p3, int halvings) {
    if (segments.size() >= kMaxSnapSegments) {
        truncated = true;
        return;
    }
    if (halvings >= kMaxCurveHalvings) {
        add_segment(p0, p3);
        return;
    }
    double flatness = nearest_on_segment(p1, p0, p3).distance;
    if (const double second = nearest_on_segment(p2, p0, p3).distance; second > flatness) flatness = second;
    if (flatness <= kCurveFlatness) {
        add_segment(p0, p3);
        return;
    }
    const Point q0 = midpoint(p0, p1), q1 = midpoint(p1, p2), q2 = midpoint(p2, p3);
    const Point r0 = midpoint(q0, q1), r1 = midpoint(q1, q2);
    const Point s = midpoint(r0, r1);
    add_curve(p0, q0, r0, s, halvings + 1);
    add_curve(s, r1, q2, p3, halvings + 1);
}

std::vector<const SnapSegment*> SnapGeometry::segments_near(Point point, double tolerance,
                                                            std::size_t at_most) const {
    std::vector<const SnapSegment*> near;
    for (const SnapSegment& s : segments) {
        if (near.size() >= at_most) break;
        if (nearest_on_segment(point, s).distance <= tolerance) near.push_back(&s);
    }
    return near;
}

MeasureResult<std::optional<SnapHit>> SnapGeometry::snap(Point point, double tolerance,
                                                         const SnapOptions& options) const {
    if (!point_ok(point)) return std::unexpected(MeasureError::message_text(std::string(messages::kGeometry)));
    if (!std::isfinite(tolerance) || !(tolerance >= 0 && tolerance <= kMaxSnapTolerance))
        return std::unexpected(MeasureError::message_text(std::string(messages::kSnapTolerance)));
    Best best{tolerance, std::nullopt};
    if (options.endpoints) best.offer_points(vertices, point, SnapKind::Endpoint);
    if (options.midpoints) best.offer_points(midpoints, point, SnapKind::Midpoint);
    if (options.intersections) {
        const auto near = segments_near(point, tolerance, kMaxIntersectionSegments);
        for (std::size_t i = 0; i < near.size(); ++i)
            for (std::size_t j = i + 1; j < near.size(); ++j)
                if (const auto x = crossing(*near[i], *near[j]))
                    best.offer(*x, point_distance(point, *x), SnapKind::Intersection);
    }
    if (options.path && !best.hit)
        for (const SnapSegment& s : segments) {
            const Foot foot = nearest_on_segment(point, s);
            best.offer(foot.point, foot.distance, SnapKind::Path);
        }
    return best.hit;
}

bool SnapGeometry::is_crowded(Point point, double tolerance) const {
    return segments_near(point, tolerance, kMaxIntersectionSegments + 1).size() > kMaxIntersectionSegments;
}

Point constrain_to_45_degrees(Point anchor, Point point) noexcept {
    const double dx = point.x - anchor.x, dy = point.y - anchor.y;
    if (dx == 0 && dy == 0) return anchor;
    constexpr double kStep = std::numbers::pi / 4;
    const double r = std::hypot(dx, dy);
    const double a = std::round(std::atan2(dy, dx) / kStep) * kStep;
    return {anchor.x + r * std::cos(a), anchor.y + r * std::sin(a)};
}

}  // namespace zantorel::measure
