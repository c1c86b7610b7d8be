#include "zantorel/geom/path.hpp"

#include <algorithm>
#include <cmath>

namespace zantorel::geom {

namespace {

Point cubic_at(Point p0, Point p1, Point p2, Point p3, double t) noexcept {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

struct Extent {
    std::optional<Rect> box;
    void add(Point p) {
        if (!box) {
            box = Rect{p.x, p.y, p.x, p.y};
            return;
        }
        box->x0 = std::min(box->x0, p.x);
        box->y0 = std::min(box->y0, p.y);
        box->x1 = std::max(box->x1, p.x);
        box->y1 = std::max(box->y1, p.y);
    }
};

// The parameters in (0, 1) where one coordinate of the cubic has a zero derivative:
// the roots of a t² + b t + c with the coefficients of B'(t) / 3.
int derivative_roots(double p0, double p1, double p2, double p3, double roots[2]) noexcept {
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    int n = 0;
    auto keep = [&](double t) {
        if (t > 0 && t < 1) roots[n++] = t;
    };
    const double scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
    if (scale == 0) return 0;
    if (std::fabs(a) <= 1e-12 * scale) {
        if (b != 0) keep(-c / b);
        return n;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return 0;
    const double root = std::sqrt(disc);
    // The stable form of the two roots.
    const double q = -0.5 * (b + std::copysign(root, b));
    keep(q / a);
    if (q != 0) keep(c / q);
    return n;
}

// The signed crossings of the segment a-b with the ray from p to the right.
int crossing(Point a, Point b, Point p) noexcept {
    if (a.y <= p.y) {
        if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0) return 1;
    } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
        return -1;
    }
    return 0;
}

std::size_t curve_pieces(Point p0, Point p1, Point p2, Point p3) noexcept {
    // The flattening error of n pieces is at most |B''| / (8 n²), with |B''| at most
    // 6 times the larger second difference of the control points.
    const double dx = std::max(std::fabs(p0.x - 2 * p1.x + p2.x), std::fabs(p1.x - 2 * p2.x + p3.x));
    const double dy = std::max(std::fabs(p0.y - 2 * p1.y + p2.y), std::fabs(p1.y - 2 * p2.y + p3.y));
    const double second = 6 * std::hypot(dx, dy);
    const double n = std::ceil(std::sqrt(second / (8 * Path::kFlatness)));
    if (!(n >= 1)) return 1;
    return static_cast<std::size_t>(std::min<double>(n, Path::kMaxCurvePieces));
}

}  // namespace

std::optional<Point> Path::last_point() const noexcept {
    if (elements_.empty()) return std::nullopt;
    const PathElement& e = elements_.back();
    switch (e.kind) {
        case PathElement::Kind::Move:
        case PathElement::Kind::Line: return e.points[0];
        case PathElement::Kind::Cubic: return e.points[2];
        case PathElement::Kind::Close: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Rect> Path::bounds() const {
    Extent extent;
    std::optional<Point> current;
    for (const PathElement& e : elements_) {
        switch (e.kind) {
            case PathElement::Kind::Move:
            case PathElement::Kind::Line:
                extent.add(e.points[0]);
                current = e.points[0];
                break;
            case PathElement::Kind::Cubic: {
                const Point p0 = current.value_or(e.points[0]);
                extent.add(p0);
                extent.add(e.points[2]);
                double roots[2];
                const int nx = derivative_roots(p0.x, e.points[0].x, e.points[1].x, e.points[2].x, roots);
                for (int i = 0; i < nx; ++i) extent.add(cubic_at(p0, e.points[0], e.points[1], e.points[2], roots[i]));
                const int ny = derivative_roots(p0.y, e.points[0].y, e.points[1].y, e.points[2].y, roots);
                for (int i = 0; i < ny; ++i) extent.add(cubic_at(p0, e.points[0], e.points[1], e.points[2], roots[i]));
                current = e.points[2];
                break;
            }
            case PathElement::Kind::Close: break;
        }
    }
    return extent.box;
}

int Path::winding_number(Point p) const {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return 0;
    const std::optional<Rect> box = bounds();
    if (!box || p.y < box->y0 || p.y > box->y1 || p.x > box->x1) return 0;
    int winding = 0;
    std::optional<Point> start, current;
    auto close_subpath = [&] {
        if (start && current) winding += crossing(*current, *start, p);
        current = start;
    };
    for (const PathElement& e : elements_) {
        switch (e.kind) {
            case PathElement::Kind::Move:
                close_subpath();
                start = current = e.points[0];
                break;
            case PathElement::Kind::Line:
                if (!current) start = current = e.points[0];
                winding += crossing(*current, e.points[0], p);
                current = e.points[0];
                break;
            case PathElement::Kind::Cubic: {
                if (!current) start = current = e.points[0];
                const Point p0 = *current;
                const std::size_t n = curve_pieces(p0, e.points[0], e.points[1], e.points[2]);
                Point previous = p0;
                for (std::size_t i = 1; i <= n; ++i) {
                    const Point next = i == n ? e.points[2]
                                              : cubic_at(p0, e.points[0], e.points[1], e.points[2],
                                                         static_cast<double>(i) / static_cast<double>(n));
                    winding += crossing(previous, next, p);
                    previous = next;
                }
                current = e.points[2];
                break;
            }
            case PathElement::Kind::Close: close_subpath(); break;
        }
    }
    close_subpath();
    return winding;
}

bool Path::contains(Point p, FillRule rule) const {
    const int w = winding_number(p);
    return rule == FillRule::NonZero ? w != 0 : (w % 2) != 0;
}

}  // namespace zantorel::geom
