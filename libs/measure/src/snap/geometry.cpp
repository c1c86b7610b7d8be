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

// A uniform grid over the geometry's bounding box. Each cell lists, in geometry order,
// the end points, midpoints and segments whose boxes touch it; a segment whose box
// spans many cells is kept in `wide`, which every search looks at.
struct SnapIndex {
    std::size_t segment_count = 0, vertex_count = 0, midpoint_count = 0;
    double x0 = 0, y0 = 0, cell = 1;
    std::size_t columns = 1, rows = 1;
    std::vector<std::vector<std::uint32_t>> vertices, midpoints, segments;
    std::vector<std::uint32_t> wide;

    struct CellRange {
        std::size_t c0, c1, r0, r1;
        std::size_t count() const { return (c1 - c0 + 1) * (r1 - r0 + 1); }
    };
    std::size_t column_of(double x) const {
        const double c = std::floor((x - x0) / cell);
        return c <= 0 ? 0 : std::min(columns - 1, static_cast<std::size_t>(c));
    }
    std::size_t row_of(double y) const {
        const double r = std::floor((y - y0) / cell);
        return r <= 0 ? 0 : std::min(rows - 1, static_cast<std::size_t>(r));
    }
    CellRange cells_of(double left, double bottom, double right, double top) const {
        return {column_of(left), column_of(right), row_of(bottom), row_of(top)};
    }
    bool matches(const SnapGeometry& g) const {
        return segment_count == g.segments.size() && vertex_count == g.vertices.size() &&
               midpoint_count == g.midpoints.size();
    }
    // The indices listed in the cells of the range (and `extra`), each once, in order.
    static std::vector<std::uint32_t> gather(const std::vector<std::vector<std::uint32_t>>& lists, std::size_t columns,
                                             const CellRange& range, const std::vector<std::uint32_t>& extra) {
        std::vector<std::uint32_t> found(extra);
        for (std::size_t r = range.r0; r <= range.r1; ++r)
            for (std::size_t c = range.c0; c <= range.c1; ++c) {
                const std::vector<std::uint32_t>& list = lists[r * columns + c];
                found.insert(found.end(), list.begin(), list.end());
            }
        std::ranges::sort(found);
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }
};

namespace {

// Cells of about this many items on average, and no segment listed in more cells.
constexpr double kItemsPerCell = 4;
constexpr std::size_t kMaxCellsOfASegment = 64;
constexpr std::size_t kMaxGridSide = 1024;

// The cells a search around the point covers, or none when looking at everything is
// as quick (a tolerance that covers much of the grid).
std::optional<SnapIndex::CellRange> search_cells(const SnapIndex& index, Point point, double tolerance) {
    const SnapIndex::CellRange range =
        index.cells_of(point.x - tolerance, point.y - tolerance, point.x + tolerance, point.y + tolerance);
    if (range.count() * 4 > index.columns * index.rows) return std::nullopt;
    return range;
}

}  // namespace

void SnapGeometry::build_index() {
    auto built = std::make_shared<SnapIndex>();
    SnapIndex& grid = *built;
    grid.segment_count = segments.size();
    grid.vertex_count = vertices.size();
    grid.midpoint_count = midpoints.size();
    double left = INFINITY, bottom = INFINITY, right = -INFINITY, top = -INFINITY;
    const auto extend = [&](double x, double y) {
        left = std::min(left, x), right = std::max(right, x);
        bottom = std::min(bottom, y), top = std::max(top, y);
    };
    for (const SnapSegment& s : segments) extend(s.x0, s.y0), extend(s.x1, s.y1);
    for (const Point& p : vertices) extend(p.x, p.y);
    for (const Point& p : midpoints) extend(p.x, p.y);
    const double items = static_cast<double>(segments.size() + vertices.size() + midpoints.size());
    if (items == 0) {
        index.reset();
        return;
    }
    const double width = std::max(right - left, 1e-6), height = std::max(top - bottom, 1e-6);
    grid.cell = std::max(std::sqrt(width * height * kItemsPerCell / items), 1e-6);
    grid.columns = std::clamp<std::size_t>(static_cast<std::size_t>(width / grid.cell) + 1, 1, kMaxGridSide);
    grid.rows = std::clamp<std::size_t>(static_cast<std::size_t>(height / grid.cell) + 1, 1, kMaxGridSide);
    grid.cell = std::max({grid.cell, width / static_cast<double>(grid.columns), height / static_cast<double>(grid.rows)});
    grid.x0 = left;
    grid.y0 = bottom;
    const std::size_t cells = grid.columns * grid.rows;
    grid.vertices.resize(cells);
    grid.midpoints.resize(cells);
    grid.segments.resize(cells);
    const auto place_points = [&](const std::vector<Point>& points, std::vector<std::vector<std::uint32_t>>& lists) {
        for (std::size_t i = 0; i < points.size(); ++i)
            lists[grid.row_of(points[i].y) * grid.columns + grid.column_of(points[i].x)].push_back(
                static_cast<std::uint32_t>(i));
    };
    place_points(vertices, grid.vertices);
    place_points(midpoints, grid.midpoints);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const SnapSegment& s = segments[i];
        const SnapIndex::CellRange range =
            grid.cells_of(std::min(s.x0, s.x1), std::min(s.y0, s.y1), std::max(s.x0, s.x1), std::max(s.y0, s.y1));
        if (range.count() > kMaxCellsOfASegment) {
            grid.wide.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        for (std::size_t r = range.r0; r <= range.r1; ++r)
            for (std::size_t c = range.c0; c <= range.c1; ++c)
                grid.segments[r * grid.columns + c].push_back(static_cast<std::uint32_t>(i));
    }
    index = std::move(built);
}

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
    const auto consider = [&](const SnapSegment& s) {
        if (near.size() >= at_most) return false;
        if (nearest_on_segment(point, s).distance <= tolerance) near.push_back(&s);
        return true;
    };
    const std::optional<SnapIndex::CellRange> cells =
        index && index->matches(*this) ? search_cells(*index, point, tolerance) : std::nullopt;
    if (!cells) {
        for (const SnapSegment& s : segments)
            if (!consider(s)) break;
        return near;
    }
    for (std::uint32_t i : SnapIndex::gather(index->segments, index->columns, *cells, index->wide))
        if (!consider(segments[i])) break;
    return near;
}

MeasureResult<std::optional<SnapHit>> SnapGeometry::snap(Point point, double tolerance,
                                                         const SnapOptions& options) const {
    if (!point_ok(point)) return std::unexpected(MeasureError::message_text(std::string(messages::kGeometry)));
    if (!std::isfinite(tolerance) || !(tolerance >= 0 && tolerance <= kMaxSnapTolerance))
        return std::unexpected(MeasureError::message_text(std::string(messages::kSnapTolerance)));
    Best best{tolerance, std::nullopt};
    const std::optional<SnapIndex::CellRange> cells =
        index && index->matches(*this) ? search_cells(*index, point, tolerance) : std::nullopt;
    const auto offer_points = [&](const std::vector<Point>& points, const std::vector<std::vector<std::uint32_t>>* lists,
                                  SnapKind kind) {
        if (!cells) return best.offer_points(points, point, kind);
        for (std::uint32_t i : SnapIndex::gather(*lists, index->columns, *cells, {}))
            best.offer(points[i], point_distance(point, points[i]), kind);
    };
    if (options.endpoints) offer_points(vertices, cells ? &index->vertices : nullptr, SnapKind::Endpoint);
    if (options.midpoints) offer_points(midpoints, cells ? &index->midpoints : nullptr, SnapKind::Midpoint);
    if (options.intersections) {
        const auto near = segments_near(point, tolerance, kMaxIntersectionSegments);
        for (std::size_t i = 0; i < near.size(); ++i)
            for (std::size_t j = i + 1; j < near.size(); ++j)
                if (const auto x = crossing(*near[i], *near[j]))
                    best.offer(*x, point_distance(point, *x), SnapKind::Intersection);
    }
    if (options.path && !best.hit) {
        const auto offer_foot = [&](const SnapSegment& s) {
            const Foot foot = nearest_on_segment(point, s);
            best.offer(foot.point, foot.distance, SnapKind::Path);
        };
        if (!cells)
            for (const SnapSegment& s : segments) offer_foot(s);
        else
            for (std::uint32_t i : SnapIndex::gather(index->segments, index->columns, *cells, index->wide))
                offer_foot(segments[i]);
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
