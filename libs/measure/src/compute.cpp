// The shape rules of measurements and their values under a scale.
#include "zantorel/measure/compute.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "zantorel/measure/messages.hpp"

namespace zantorel::measure {

namespace {

constexpr double kMinVertexDistance = 1e-6;
constexpr double kMinDenominator = 1e-12;
constexpr double kDegreesPerRadian = 57.29577951308232;

std::unexpected<MeasureError> refuse(std::string_view text) {
    return std::unexpected(MeasureError::message_text(std::string(text)));
}

MeasureResult<void> check_limits(std::span<const Point> vertices) {
    if (vertices.size() > kMaxVertices) return refuse(messages::kGeometry);
    for (const Point& p : vertices)
        if (!point_ok(p)) return refuse(messages::kGeometry);
    return {};
}

// An area may repeat its first vertex at the end; that vertex takes part in nothing.
std::span<const Point> without_closing_vertex(MeasureKind kind, std::span<const Point> vertices) {
    if (kind == MeasureKind::Area && vertices.size() >= 4 &&
        point_distance(vertices.back(), vertices.front()) < kMinVertexDistance)
        return vertices.first(vertices.size() - 1);
    return vertices;
}

MeasureResult<void> check_vertex_count(MeasureKind kind, std::size_t count) {
    switch (kind) {
        case MeasureKind::Distance:
            if (count != 2) return refuse(messages::kDistancePoints);
            break;
        case MeasureKind::Perimeter:
            if (count < 2) return refuse(messages::kPerimeterPoints);
            break;
        case MeasureKind::Area:
            if (count < 3) return refuse(messages::kAreaPoints);
            break;
    }
    return {};
}

double cross(Point p, Point q) noexcept { return p.x * q.y - p.y * q.x; }
Point minus(Point a, Point b) noexcept { return {a.x - b.x, a.y - b.y}; }

// Whether edges a-b and c-d touch or cross; parallel and collinear edges never do.
bool edges_meet(Point a, Point b, Point c, Point d) noexcept {
    const Point ab = minus(b, a), cd = minus(d, c), ac = minus(c, a);
    const double denom = cross(ab, cd);
    if (!std::isfinite(denom) || std::fabs(denom) < kMinDenominator) return false;
    const double t = cross(ac, cd) / denom;
    if (!(t >= 0 && t <= 1)) return false;
    const double u = cross(ac, ab) / denom;
    return u >= 0 && u <= 1;
}

bool boundary_is_simple(std::span<const Point> v) noexcept {
    const std::size_t n = v.size();
    const auto edge_end = [&](std::size_t i) { return v[(i + 1) % n]; };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // they share the first vertex
            if (edges_meet(v[i], edge_end(i), v[j], edge_end(j))) return false;
        }
    return true;
}

}  // namespace

bool coordinate_ok(double v) noexcept { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }
bool point_ok(Point p) noexcept { return coordinate_ok(p.x) && coordinate_ok(p.y); }

double point_distance(Point a, Point b) noexcept { return std::hypot(b.x - a.x, b.y - a.y); }

double signed_polygon_area(std::span<const Point> vertices, double start) noexcept {
    if (vertices.empty()) return start;
    const Point origin = vertices.front();
    double area = start;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Point a = minus(vertices[i], origin);
        const Point b = minus(vertices[(i + 1) % vertices.size()], origin);
        area += 0.5 * (a.x * b.y - a.y * b.x);
    }
    return area;
}

std::string format_measurement_value(double value, std::uint8_t precision, std::string_view unit) {
    // printf rounds the exact binary value, an exact tie to the even digit.
    const int size = std::snprintf(nullptr, 0, "%.*f", static_cast<int>(precision), value);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) std::snprintf(text.data(), text.size() + 1, "%.*f", static_cast<int>(precision), value);
    text += ' ';
    text += unit;
    return text;
}

namespace detail {

std::uint64_t crossing_pairs(std::size_t n) noexcept {
    if (n < 4) return 0;
    const std::uint64_t m = n;
    return (m - 1) * (m - 2) / 2 - 1;
}

MeasureResult<GeometryVerdict> check_geometry_within(MeasureKind kind, std::span<const Point> vertices,
                                                     PairBudget& budget) {
    if (auto limits = check_limits(vertices); !limits) return std::unexpected(limits.error());
    const std::span<const Point> v = without_closing_vertex(kind, vertices);
    if (auto count = check_vertex_count(kind, v.size()); !count) return std::unexpected(count.error());
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        if (!(point_distance(v[i], v[i + 1]) >= kMinVertexDistance)) return refuse(messages::kAdjacentVertices);
    if (kind == MeasureKind::Area) {
        const std::uint64_t pairs = crossing_pairs(v.size());
        if (pairs > budget.left) return GeometryVerdict::OutOfBudget;
        budget.left -= pairs;
        if (!boundary_is_simple(v)) return refuse(messages::kSelfIntersecting);
    }
    return GeometryVerdict::Checked;
}

}  // namespace detail

MeasureResult<void> check_measurement_geometry(MeasureKind kind, std::span<const Point> vertices) {
    detail::PairBudget unlimited{UINT64_MAX};
    auto verdict = detail::check_geometry_within(kind, vertices, unlimited);
    if (!verdict) return std::unexpected(verdict.error());
    return {};
}

MeasureResult<Measurement> compute_measurement(MeasureKind kind, std::span<const Point> vertices,
                                               const MeasureScale& scale) {
    if (auto limits = check_limits(vertices); !limits) return std::unexpected(limits.error());
    if (auto valid = validate_scale(scale); !valid) return std::unexpected(valid.error());
    const double X = scale.x, Y = scale.y;
    Measurement m;
    m.kind = kind;
    double raw_length = 0;
    for (std::size_t i = 0; i + 1 < vertices.size(); ++i)
        raw_length += std::hypot((vertices[i + 1].x - vertices[i].x) * X, (vertices[i + 1].y - vertices[i].y) * Y);
    m.length = raw_length * scale.distance_factor;
    if (vertices.size() >= 3) m.area = std::fabs(signed_polygon_area(vertices, -0.0)) * X * Y * scale.area_factor;
    if (!vertices.empty()) {
        m.dx = (vertices.back().x - vertices.front().x) * X;
        m.dy = (vertices.back().y - vertices.front().y) * Y;
    }
    const bool area = kind == MeasureKind::Area;
    m.value = area ? m.area : m.length;
    m.unit = area ? scale.area_unit : scale.distance_unit;
    if (!std::isfinite(m.value)) return refuse(messages::kOverflow);
    m.text = format_measurement_value(m.value, scale.precision, m.unit);
    m.angle = m.dx == 0 && m.dy == 0 ? 0.0 : std::atan2(m.dy, m.dx) * kDegreesPerRadian;
    return m;
}

}  // namespace zantorel::measure
