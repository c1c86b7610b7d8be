// The corner finder of photographed pages.
#include "zantorel/engine/camera_edges.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "camera_numbers.hpp"

namespace zantorel::engine {

namespace {

using camera_numbers::rounded_int;
using camera_numbers::saturating_int;

constexpr double kDegree = 0.017453292519943295;
constexpr double kPerRadian = 57.29577951308232;
constexpr float kPi = 3.1415927f;
constexpr std::uint32_t kPlaneSide = 400;
constexpr int kPeakSpread = 6;
constexpr std::size_t kMostLines = 24;

// Whether an edge's gradient runs across a side whose normal points at `normal`:
// the angle between them, folded into 0..pi, near 0 or near pi.
float folded_difference(float angle, float normal) {
    float d = std::fmod(angle - normal, kPi);
    if (d < 0) d += kPi;
    return d;
}

// The direction of the normal of a side with unit direction u.
float side_normal(geom::Point u) { return static_cast<float>(std::atan2(u.x, -u.y)); }

const std::optional<EdgeSample>& edge_at(const EdgeMap& edges, std::int64_t x, std::int64_t y, std::uint32_t pw) {
    static const std::optional<EdgeSample> none;
    const auto index = static_cast<std::size_t>(y) * pw + static_cast<std::size_t>(x);
    return index < edges.size() ? edges[index] : none;
}

// The gradient magnitudes and angles of the plane (Sobel, edges clamped).
void gradient(const GrayPlane& s, std::vector<float>& magnitude, std::vector<float>& angle) {
    const std::size_t n = std::size_t{s.width} * s.height;
    magnitude.resize(n);
    angle.resize(n);
    std::size_t i = 0;
    for (std::int64_t y = 0; y < s.height; ++y)
        for (std::int64_t x = 0; x < s.width; ++x, ++i) {
            const float gx = (s.sample(x + 1, y - 1) + 2 * s.sample(x + 1, y) + s.sample(x + 1, y + 1)) -
                             (s.sample(x - 1, y - 1) + 2 * s.sample(x - 1, y) + s.sample(x - 1, y + 1));
            const float gy = (s.sample(x - 1, y + 1) + 2 * s.sample(x, y + 1) + s.sample(x + 1, y + 1)) -
                             (s.sample(x - 1, y - 1) + 2 * s.sample(x, y - 1) + s.sample(x + 1, y - 1));
            magnitude[i] = std::hypot(gx, gy);
            angle[i] = std::atan2(gy, gx);
        }
}

EdgeMap edges_of(const std::vector<float>& magnitude, const std::vector<float>& angle, std::uint32_t pw,
                 std::uint32_t ph) {
    const float threshold = edge_threshold(magnitude);
    EdgeMap edges(magnitude.size());
    const auto at = [&](std::int64_t x, std::int64_t y) -> float {
        if (x < 0 || y < 0 || x >= pw || y >= ph) return 0;
        return magnitude[static_cast<std::size_t>(y) * pw + static_cast<std::size_t>(x)];
    };
    for (std::int64_t y = 2; y + 2 < ph; ++y)
        for (std::int64_t x = 2; x + 2 < pw; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * pw + static_cast<std::size_t>(x);
            const float m = magnitude[i];
            if (!(m >= threshold)) continue;
            const auto dx = rounded_int<std::int64_t>(std::cos(angle[i]));
            const auto dy = rounded_int<std::int64_t>(std::sin(angle[i]));
            if (m < at(x + dx, y + dy) || m < at(x - dx, y - dy)) continue;
            edges[i] = EdgeSample{m, angle[i]};
        }
    return edges;
}

std::int64_t distance_limit(std::uint32_t pw, std::uint32_t ph) {
    return saturating_int<std::int64_t>(std::ceil(std::sqrt(double(pw) * pw + double(ph) * ph)));
}

std::vector<float> hough_accumulate(const EdgeMap& edges, std::uint32_t pw, std::int64_t d) {
    const std::vector<std::pair<double, double>> table = hough_angle_table(0, 180);
    const std::int64_t columns = 2 * d + 1;
    std::vector<float> cells(static_cast<std::size_t>(180 * columns), 0.0f);
    for (std::size_t index = 0; index < edges.size(); ++index) {
        if (!edges[index]) continue;
        const double x = double(index % pw), y = double(index / pw);
        double r = std::fmod(edges[index]->angle * kPerRadian, 180.0);
        if (r < 0) r += 180;
        const auto k0 = rounded_int<std::int64_t>(r);
        for (std::int64_t k = k0 - kPeakSpread; k <= k0 + kPeakSpread; ++k) {
            const std::int64_t row = ((k % 180) + 180) % 180;
            const auto [c, s] = table[static_cast<std::size_t>(row)];
            const std::int64_t j = rounded_int<std::int64_t>(c * x + s * y) + d;
            const std::int64_t cell = row * columns + j;
            if (j >= 0 && cell < static_cast<std::int64_t>(cells.size()))
                cells[static_cast<std::size_t>(cell)] += edges[index]->magnitude;
        }
    }
    return cells;
}

std::optional<geom::Point> intersect(const HoughLine& a, const HoughLine& b) {
    const double det = std::cos(a.theta) * std::sin(b.theta) - std::sin(a.theta) * std::cos(b.theta);
    if (std::fabs(det) < 1e-6) return std::nullopt;
    const double x = (a.rho * std::sin(b.theta) - b.rho * std::sin(a.theta)) / det;
    const double y = (std::cos(a.theta) * b.rho - std::cos(b.theta) * a.rho) / det;
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return geom::Point{x, y};
}

double quad_area(const PageCorners& q) {
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const geom::Point& a = q[i];
        const geom::Point& b = q[(i + 1) % 4];
        sum += a.x * b.y - b.x * a.y;
    }
    return std::fabs(sum) / 2;
}

// The best-scoring quadrilateral of two lines of each group, or nothing.
std::optional<PageCorners> best_quadrilateral(const std::vector<HoughLine>& lines, const EdgeMap& edges,
                                              std::uint32_t pw, std::uint32_t ph) {
    std::vector<HoughLine> across, down;
    for (const HoughLine& l : lines) (std::fabs(l.theta * kPerRadian - 90) <= 45 ? across : down).push_back(l);
    std::optional<PageCorners> best;
    double best_score = 0;
    for (std::size_t i = 0; i < across.size(); ++i)
        for (std::size_t j = i + 1; j < across.size(); ++j)
            for (std::size_t k = 0; k < down.size(); ++k)
                for (std::size_t m = k + 1; m < down.size(); ++m) {
                    const auto p0 = intersect(across[i], down[k]);
                    const auto p1 = intersect(across[i], down[m]);
                    const auto p2 = intersect(across[j], down[m]);
                    const auto p3 = intersect(across[j], down[k]);
                    if (!p0 || !p1 || !p2 || !p3) continue;
                    const std::optional<PageCorners> q = geom::order_convex_quad({*p0, *p1, *p2, *p3});
                    if (!q) continue;
                    const bool inside = std::all_of(q->begin(), q->end(), [&](const geom::Point& p) {
                        return p.x >= -0.02 * pw && p.x <= 1.02 * pw && p.y >= -0.02 * ph && p.y <= 1.02 * ph;
                    });
                    if (!inside) continue;
                    const double area = quad_area(*q);
                    if (area < 0.12 * pw * ph) continue;
                    const std::array<double, 4> support = quad_side_supports(*q, edges, pw, ph);
                    if (std::any_of(support.begin(), support.end(), [](double s) { return !(s >= 0.55); })) continue;
                    const double s = (support[0] + support[1] + support[2] + support[3]) * 0.25;
                    const double score = area * s * s;
                    if (!best || score > best_score) {
                        best = q;
                        best_score = score;
                    }
                }
    return best;
}

struct FittedLine {
    geom::Point through;
    geom::Point direction;
};

// The total-least-squares line through the edges along side a -> b; none when fewer
// than ten edge positions lie along it.
std::optional<FittedLine> fit_side(geom::Point a, geom::Point b, const EdgeMap& edges, std::uint32_t pw,
                                   std::uint32_t ph) {
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const geom::Point u{(b.x - a.x) / length, (b.y - a.y) / length};
    const float normal = side_normal(u);
    const auto x_first = std::max<std::int64_t>(saturating_int<std::int64_t>(std::floor(std::min(a.x, b.x))) - 3, 0);
    const auto x_last = std::min<std::int64_t>(saturating_int<std::int64_t>(std::ceil(std::max(a.x, b.x))) + 3,
                                               std::int64_t{pw} - 1);
    const auto y_first = std::max<std::int64_t>(saturating_int<std::int64_t>(std::floor(std::min(a.y, b.y))) - 3, 0);
    const auto y_last = std::min<std::int64_t>(saturating_int<std::int64_t>(std::ceil(std::max(a.y, b.y))) + 3,
                                               std::int64_t{ph} - 1);
    std::vector<geom::Point> found;
    for (std::int64_t y = y_first; y <= y_last; ++y)
        for (std::int64_t x = x_first; x <= x_last; ++x) {
            const std::optional<EdgeSample>& e = edge_at(edges, x, y, pw);
            if (!e) continue;
            const float d = folded_difference(e->angle, normal);
            if (!(d <= 0.35f || d >= 2.7915928f)) continue;
            const double across = std::fabs((double(y) - a.y) * u.x - u.y * (double(x) - a.x));
            if (across > 3.0) continue;
            const double along = ((double(y) - a.y) * u.y + (double(x) - a.x) * u.x) / length;
            if (along < 0.05 || along > 0.95) continue;
            found.push_back({double(x), double(y)});
        }
    if (found.size() < 10) return std::nullopt;
    double mx = 0, my = 0;
    for (const geom::Point& p : found) {
        mx += p.x;
        my += p.y;
    }
    mx /= double(found.size());
    my /= double(found.size());
    double sxx = 0, syy = 0, sxy = 0;
    for (const geom::Point& p : found) {
        sxx += (p.x - mx) * (p.x - mx);
        syy += (p.y - my) * (p.y - my);
        sxy += (p.x - mx) * (p.y - my);
    }
    const double psi = 0.5 * std::atan2(2 * sxy, sxx - syy);
    return FittedLine{{mx, my}, {std::cos(psi), std::sin(psi)}};
}

std::optional<geom::Point> meet(const FittedLine& a, const FittedLine& b) {
    const double cross = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
    if (std::fabs(cross) < 1e-6) return std::nullopt;
    const double dx = b.through.x - a.through.x, dy = b.through.y - a.through.y;
    const double t = (dx * b.direction.y - dy * b.direction.x) / cross;
    const geom::Point p{a.through.x + t * a.direction.x, a.through.y + t * a.direction.y};
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    return p;
}

}  // namespace

float GrayPlane::sample(std::int64_t x, std::int64_t y) const noexcept {
    const std::int64_t cx = std::clamp<std::int64_t>(x, 0, std::int64_t{width} - 1);
    const std::int64_t cy = std::clamp<std::int64_t>(y, 0, std::int64_t{height} - 1);
    const auto index = static_cast<std::size_t>(cy) * width + static_cast<std::size_t>(cx);
    return index < samples.size() ? samples[index] : 0.0f;
}

GrayPlane GrayPlane::blur() const {
    static constexpr float kWeight[3] = {1, 2, 1};
    GrayPlane out{width, height, std::vector<float>(std::size_t{width} * height)};
    std::size_t i = 0;
    for (std::int64_t y = 0; y < height; ++y)
        for (std::int64_t x = 0; x < width; ++x, ++i) {
            float sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) sum += kWeight[dy + 1] * kWeight[dx + 1] * sample(x + dx, y + dy);
            out.samples[i] = sum * 0.0625f;
        }
    return out;
}

std::vector<std::pair<double, double>> hough_angle_table(int first, int end) {
    std::vector<std::pair<double, double>> table;
    for (int d = first; d < end; ++d) table.emplace_back(std::cos(d * kDegree), std::sin(d * kDegree));
    return table;
}

double side_support(geom::Point a, geom::Point b, const EdgeMap& edges, std::uint32_t pw, std::uint32_t ph) {
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (!(length >= 1)) return 0;
    const geom::Point u{(b.x - a.x) / length, (b.y - a.y) / length};
    const float normal = side_normal(u);
    const auto n = saturating_int<std::int64_t>(std::min(std::max(length * 0.5, 8.0), 200.0));
    std::int64_t hits = 0;
    for (std::int64_t r = 0; r < n; ++r) {
        const double t = (double(r) + 0.5) * 0.9 / double(n) + 0.05;
        const geom::Point p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        for (int o = -2; o <= 2; ++o) {
            const auto x = rounded_int<std::int64_t>(p.x - u.y * o);
            const auto y = rounded_int<std::int64_t>(p.y + u.x * o);
            if (x < 0 || y < 0 || x >= pw || y >= ph) continue;
            const std::optional<EdgeSample>& e = edge_at(edges, x, y, pw);
            if (!e) continue;
            const float d = folded_difference(e->angle, normal);
            if (d < 0.35f || d > 2.7915928f) {
                ++hits;
                break;
            }
        }
    }
    return double(hits) / double(n);
}

std::array<double, 4> quad_side_supports(const PageCorners& c, const EdgeMap& edges, std::uint32_t pw,
                                         std::uint32_t ph) {
    std::array<double, 4> out{};
    for (int i = 0; i < 4; ++i) out[i] = side_support(c[i], c[(i + 1) % 4], edges, pw, ph);
    return out;
}

std::uint32_t corner_cell_size(std::uint32_t width, std::uint32_t height) noexcept {
    const std::uint64_t longer = std::max(width, height);
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (longer + kPlaneSide - 1) / kPlaneSide));
}

GrayPlane grey_cells(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    const std::uint32_t c = corner_cell_size(width, height);
    const std::uint32_t pw = (width + c - 1) / c, ph = (height + c - 1) / c;
    GrayPlane plane{pw, ph, std::vector<float>(std::size_t{pw} * ph, 0.0f)};
    std::vector<std::uint32_t> counts(plane.samples.size(), 0);
    // Row by row: each cell still sums its pixels rows first, left to right.
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::size_t cell_row = std::size_t{y / c} * pw;
        const std::uint8_t* p = rgba.data() + std::size_t{y} * width * 4;
        for (std::uint32_t x = 0; x < width; ++x, p += 4) {
            const float d = 255.0f - p[3];
            const float g = (p[0] + d) * 0.299f + (p[1] + d) * 0.587f + (p[2] + d) * 0.114f;
            plane.samples[cell_row + x / c] += g;
            ++counts[cell_row + x / c];
        }
    }
    for (std::size_t i = 0; i < plane.samples.size(); ++i)
        plane.samples[i] = counts[i] == 0 ? 255.0f : plane.samples[i] / static_cast<float>(counts[i]);
    return plane;
}

float edge_threshold(std::span<const float> magnitudes) {
    std::vector<float> finite;
    finite.reserve(magnitudes.size());
    for (float m : magnitudes)
        if (std::isfinite(m)) finite.push_back(m);
    const std::size_t index = finite.size() * 98 / 100;
    if (index >= finite.size()) return 24.0f;
    std::nth_element(finite.begin(), finite.begin() + static_cast<std::ptrdiff_t>(index), finite.end());
    return std::max(finite[index] * 0.25f, 24.0f);
}

EdgeMap thin_edges(const GrayPlane& plane) {
    std::vector<float> magnitude, angle;
    gradient(plane, magnitude, angle);
    return edges_of(magnitude, angle, plane.width, plane.height);
}

std::vector<HoughLine> hough_peaks(std::vector<float> cells, std::int64_t d) {
    const std::int64_t columns = 2 * d + 1;
    if (cells.size() != static_cast<std::size_t>(180 * columns)) return {};
    float largest = 0;
    for (float v : cells)
        if (v > largest) largest = v;
    const float floor = 0.08f * largest;
    std::vector<HoughLine> lines;
    while (lines.size() < kMostLines) {
        std::size_t at = 0;
        float top = -std::numeric_limits<float>::infinity();
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (cells[i] >= top) {
                top = cells[i];
                at = i;
            }
        if (!(top > 0) || top < floor) break;
        const std::int64_t k = static_cast<std::int64_t>(at) / columns, j = static_cast<std::int64_t>(at) % columns;
        lines.push_back({double(k) * kDegree, double(j - d)});
        for (std::int64_t dk = -kPeakSpread; dk <= kPeakSpread; ++dk) {
            std::int64_t row = k + dk, col = j;
            if (row < 0) {
                row += 180;
                col = 2 * d - j;
            } else if (row >= 180) {
                row -= 180;
                col = 2 * d - j;
            }
            for (std::int64_t dj = -kPeakSpread; dj <= kPeakSpread; ++dj)
                if (col + dj >= 0 && col + dj <= 2 * d) cells[static_cast<std::size_t>(row * columns + col + dj)] = 0;
        }
    }
    return lines;
}

PageCorners refine_corners(const PageCorners& corners, const EdgeMap& edges, std::uint32_t pw, std::uint32_t ph) {
    std::array<FittedLine, 4> sides;
    for (int i = 0; i < 4; ++i) {
        const geom::Point a = corners[i], b = corners[(i + 1) % 4];
        if (std::hypot(b.x - a.x, b.y - a.y) < 4) return corners;
    }
    for (int i = 0; i < 4; ++i) {
        const std::optional<FittedLine> line = fit_side(corners[i], corners[(i + 1) % 4], edges, pw, ph);
        if (!line) return corners;
        sides[i] = *line;
    }
    PageCorners refined;
    for (int i = 0; i < 4; ++i) {
        const std::optional<geom::Point> p = meet(sides[(i + 3) % 4], sides[i]);
        if (!p) return corners;
        if (std::hypot(p->x - corners[i].x, p->y - corners[i].y) > 6.0) return corners;
        refined[i] = *p;
    }
    return geom::order_convex_quad(refined).value_or(corners);
}

std::optional<PageCorners> detect_page_corners(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                               std::uint32_t height) {
    if (width < 16 || height < 16) return std::nullopt;
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels > std::numeric_limits<std::uint64_t>::max() / 4 || rgba.size() != pixels * 4) return std::nullopt;
    const GrayPlane plane = grey_cells(rgba, width, height).blur().blur();
    const EdgeMap edges = thin_edges(plane);
    const std::int64_t d = distance_limit(plane.width, plane.height);
    const std::vector<HoughLine> lines = hough_peaks(hough_accumulate(edges, plane.width, d), d);
    const std::optional<PageCorners> found = best_quadrilateral(lines, edges, plane.width, plane.height);
    if (!found) return std::nullopt;
    PageCorners corners = refine_corners(*found, edges, plane.width, plane.height);
    const double f = double(std::max(width, height)) / double(std::max(plane.width, plane.height));
    for (geom::Point& p : corners) p = {(p.x + 0.5) * f, (p.y + 0.5) * f};
    return corners;
}

}  // namespace zantorel::engine
