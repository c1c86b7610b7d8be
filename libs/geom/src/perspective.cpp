#include "zantorel/geom/perspective.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zantorel::geom {
namespace {

constexpr double kPivotMin = 1e-12;
constexpr double kHorizon = 1e-12;

// Comparison key giving IEEE 754 total order for doubles.
std::int64_t total_order_key(double v) noexcept {
    std::int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits < 0 ? bits ^ INT64_MAX : bits;
}

bool finite(Point p) noexcept { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

std::optional<Point> Homography::apply(Point p) const noexcept {
    const double w = h[6] * p.x + h[7] * p.y + h[8];
    if (!std::isfinite(w) || std::fabs(w) < kHorizon) return std::nullopt;
    const Point r{(h[0] * p.x + h[1] * p.y + h[2]) / w, (h[3] * p.x + h[4] * p.y + h[5]) / w};
    if (!finite(r)) return std::nullopt;
    return r;
}

std::optional<Quad> order_convex_quad(const Quad& corners) noexcept {
    for (const Point& p : corners)
        if (!finite(p)) return std::nullopt;

    const Point centre{(corners[0].x + corners[1].x + corners[2].x + corners[3].x) / 4,
                       (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4};
    Quad pts = corners;
    std::array<std::int64_t, 4> key;
    for (int i = 0; i < 4; ++i) key[i] = total_order_key(std::atan2(pts[i].y - centre.y, pts[i].x - centre.x));
    // Stable insertion sort by angle.
    for (int i = 1; i < 4; ++i) {
        for (int j = i; j > 0 && key[j - 1] > key[j]; --j) {
            std::swap(key[j - 1], key[j]);
            std::swap(pts[j - 1], pts[j]);
        }
    }
    int first = 0;
    for (int i = 1; i < 4; ++i)
        if (pts[i].x + pts[i].y < pts[first].x + pts[first].y) first = i;
    std::rotate(pts.begin(), pts.begin() + first, pts.end());

    double min_x = pts[0].x, max_x = pts[0].x, min_y = pts[0].y, max_y = pts[0].y;
    for (const Point& p : pts) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    const double s = std::max(max_x - min_x, max_y - min_y);
    const double s2 = s * s;
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const Point& p = pts[i];
        const Point& q = pts[(i + 1) % 4];
        const Point& r = pts[(i + 2) % 4];
        const double t = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        if (!(t > 1e-9 * s2)) return std::nullopt;
        sum += t;
    }
    if (!(sum / 2 > 1e-6 * s2)) return std::nullopt;
    return pts;
}

std::optional<Homography> solve_homography(const Quad& source, const Quad& destination) noexcept {
    for (int i = 0; i < 4; ++i)
        if (!finite(source[i]) || !finite(destination[i])) return std::nullopt;

    double m[8][9];
    for (int i = 0; i < 4; ++i) {
        const double x = source[i].x, y = source[i].y, u = destination[i].x, v = destination[i].y;
        const double r0[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        const double r1[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        std::memcpy(m[2 * i], r0, sizeof r0);
        std::memcpy(m[2 * i + 1], r1, sizeof r1);
    }
    for (int col = 0; col < 8; ++col) {
        int pivot = col;
        double best = std::fabs(m[col][col]);
        for (int r = col + 1; r < 8; ++r) {
            const double v = std::fabs(m[r][col]);
            if (v >= best) {  // the last of several equal ones
                best = v;
                pivot = r;
            }
        }
        if (!(best >= kPivotMin)) return std::nullopt;
        if (pivot != col)
            for (int k = 0; k < 9; ++k) std::swap(m[pivot][k], m[col][k]);
        for (int r = 0; r < 8; ++r) {
            if (r == col) continue;
            const double factor = m[r][col] / m[col][col];
            if (factor == 0) continue;
            for (int k = 0; k < 9; ++k) m[r][k] -= factor * m[col][k];
        }
    }
    Homography hom;
    for (int i = 0; i < 8; ++i) {
        hom.h[i] = m[i][8] / m[i][i];
        if (!std::isfinite(hom.h[i])) return std::nullopt;
    }
    hom.h[8] = 1;

    for (int i = 0; i < 4; ++i) {
        const Point s = source[i];
        const double w = hom.h[6] * s.x + hom.h[7] * s.y + hom.h[8];
        if (!std::isfinite(w) || std::fabs(w) < kHorizon) return std::nullopt;
        const Point mapped{(hom.h[0] * s.x + hom.h[1] * s.y + hom.h[2]) / w,
                           (hom.h[3] * s.x + hom.h[4] * s.y + hom.h[5]) / w};
        if (!finite(mapped)) return std::nullopt;
        const double u = destination[i].x, v = destination[i].y;
        const double tol = (std::max(std::fabs(u), std::fabs(v)) + 1) * 1e-6;
        if (!(std::fabs(mapped.x - u) <= tol) || !(std::fabs(mapped.y - v) <= tol)) return std::nullopt;
    }
    return hom;
}

}  // namespace zantorel::geom
