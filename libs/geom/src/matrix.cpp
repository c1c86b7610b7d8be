#include "zantorel/geom/matrix.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zantorel::geom {

std::optional<Matrix> Matrix::inverse() const noexcept {
    const double det = a * d - b * c;
    if (!std::isfinite(det) || std::fabs(det) < kMinDeterminant) return std::nullopt;
    Matrix r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    r.e = -(e * r.a + f * r.c);
    r.f = -(e * r.b + f * r.d);
    return r;
}

Rect Rect::from_corners(double xa, double ya, double xb, double yb) noexcept {
    return {std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
}

Rect Rect::transform(const Matrix& m) const noexcept {
    const Point corners[4] = {m.transform_point(x0, y0), m.transform_point(x1, y0), m.transform_point(x0, y1),
                              m.transform_point(x1, y1)};
    constexpr double inf = std::numeric_limits<double>::infinity();
    double lx = inf, ly = inf, hx = -inf, hy = -inf;
    for (const Point& p : corners) {
        if (!std::isnan(p.x)) {
            lx = std::min(lx, p.x);
            hx = std::max(hx, p.x);
        }
        if (!std::isnan(p.y)) {
            ly = std::min(ly, p.y);
            hy = std::max(hy, p.y);
        }
    }
    // An axis without a single usable coordinate would otherwise come out as the
    // inverted rectangle +inf..-inf.
    if (lx > hx) lx = hx = 0;
    if (ly > hy) ly = hy = 0;
    return {lx, ly, hx, hy};
}

bool Rect::overlaps(const Rect& other, double margin) const noexcept {
    return std::min(x1, other.x1) - std::max(x0, other.x0) > margin &&
           std::min(y1, other.y1) - std::max(y0, other.y0) > margin;
}

}  // namespace zantorel::geom
