// Affine matrices and rectangles in PDF user space.
//
// A `Matrix` holds the six numbers a b c d e f in PDF order and maps (x, y) to
// (a*x + c*y + e, b*x + d*y + f). `Matrix::multiply(m, n)` applies m first, then n
// (in PDF terms m x n); the `cm` operator turns the current matrix C into
// multiply(operand, C).
//
// A `Rect` is x0 y0 x1 y1; rectangles made here are normalised (x0 <= x1, y0 <= y1)
// and the comparison functions assume normalised input.
#pragma once

#include <optional>

namespace zantorel::geom {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // Smallest determinant magnitude that inverse() accepts.
    static constexpr double kMinDeterminant = 1e-12;

    static constexpr Matrix identity() noexcept { return {}; }
    static constexpr Matrix translate(double tx, double ty) noexcept { return {1, 0, 0, 1, tx, ty}; }
    static constexpr Matrix scale(double sx, double sy) noexcept { return {sx, 0, 0, sy, 0, 0}; }

    // The matrix that applies `first`, then `second`.
    static constexpr Matrix multiply(const Matrix& m, const Matrix& n) noexcept {
        return {m.a * n.a + m.b * n.c,       m.a * n.b + m.b * n.d,       m.c * n.a + m.d * n.c,
                m.c * n.b + m.d * n.d,       m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
    }

    constexpr Point transform_point(double x, double y) const noexcept {
        return {a * x + c * y + e, b * x + d * y + f};
    }
    constexpr Point transform_point(Point p) const noexcept { return transform_point(p.x, p.y); }

    // The inverse, or nothing when the determinant is not finite or its magnitude is
    // below kMinDeterminant.
    std::optional<Matrix> inverse() const noexcept;

    friend bool operator==(const Matrix&, const Matrix&) = default;
};

struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    // A normalised rectangle from two opposite corners.
    static Rect from_corners(double xa, double ya, double xb, double yb) noexcept;

    constexpr double width() const noexcept { return x1 - x0; }
    constexpr double height() const noexcept { return y1 - y0; }

    // The bounding box of the four corners after the matrix. NaN coordinates are
    // passed over; an axis on which every mapped coordinate is NaN reads as 0..0.
    Rect transform(const Matrix& m) const noexcept;

    // Whether `other` lies inside this rectangle grown by `tolerance` on every side.
    constexpr bool contains(const Rect& other, double tolerance) const noexcept {
        return other.x0 >= x0 - tolerance && other.y0 >= y0 - tolerance && other.x1 <= x1 + tolerance &&
               other.y1 <= y1 + tolerance;
    }

    // Whether the two rectangles overlap by more than `margin` in both directions.
    bool overlaps(const Rect& other, double margin) const noexcept;

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace zantorel::geom
