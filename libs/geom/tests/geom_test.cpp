#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "zantorel/geom/matrix.hpp"
#include "zantorel/geom/perspective.hpp"

using namespace zantorel::geom;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void expect_near(Point p, double x, double y, double tol = 1e-9) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
}

// ---------------------------------------------------------------------------
// Matrix

TEST(Matrix, MultiplyAppliesFirstThenSecond) {
    const Matrix scale = Matrix::scale(2, 3);
    const Matrix move = Matrix::translate(10, 20);
    // Scale first, then move: (1, 1) -> (2, 3) -> (12, 23).
    expect_near(Matrix::multiply(scale, move).transform_point(1, 1), 12, 23);
    // Move first, then scale: (1, 1) -> (11, 21) -> (22, 63).
    expect_near(Matrix::multiply(move, scale).transform_point(1, 1), 22, 63);

    // A general pair agrees with applying the two in sequence.
    const Matrix m{0.5, 1.5, -2, 0.25, 7, -3};
    const Matrix n{3, -1, 2, 4, -5, 9};
    const Point via = n.transform_point(m.transform_point(2.5, -1.5));
    expect_near(Matrix::multiply(m, n).transform_point(2.5, -1.5), via.x, via.y);
}

TEST(Matrix, InverseUndoesTheMatrix) {
    const Matrix m{0.5, 1.5, -2, 0.25, 7, -3};
    auto inv = m.inverse();
    ASSERT_TRUE(inv);
    const Matrix id = Matrix::multiply(m, *inv);
    EXPECT_NEAR(id.a, 1, 1e-12);
    EXPECT_NEAR(id.b, 0, 1e-12);
    EXPECT_NEAR(id.c, 0, 1e-12);
    EXPECT_NEAR(id.d, 1, 1e-12);
    EXPECT_NEAR(id.e, 0, 1e-12);
    EXPECT_NEAR(id.f, 0, 1e-12);
    expect_near(inv->transform_point(m.transform_point(4, 5)), 4, 5);
}

TEST(Matrix, InverseRefusesTinyOrNonFiniteDeterminants) {
    const Matrix cases[] = {
        {1e-7, 0, 0, 1e-7, 0, 0},  // determinant 1e-14
        {1, 2, 2, 4, 0, 0},        // singular
        {kNaN, 0, 0, 1, 0, 0},
        {kInf, 0, 0, 1, 0, 0},
        {1e200, 0, 0, 1e200, 0, 0},  // determinant overflows
    };
    for (const Matrix& m : cases) EXPECT_FALSE(m.inverse()) << m.a << " " << m.d;
    // Just above the threshold is accepted.
    EXPECT_TRUE((Matrix{1e-6, 0, 0, 1e-6 * 1.01, 0, 0}).inverse());
}

// ---------------------------------------------------------------------------
// Rect

TEST(Rect, TransformGivesBoundingBoxOfCorners) {
    const Rect r{0, 0, 100, 50};
    // A quarter turn: (x, y) -> (-y, x).
    EXPECT_EQ(r.transform(Matrix{0, 1, -1, 0, 0, 0}), (Rect{-50, 0, 0, 100}));
    // 45 degrees: the bounding box grows.
    const double s = std::sqrt(0.5);
    const Rect t = Rect{0, 0, 1, 1}.transform(Matrix{s, s, -s, s, 0, 0});
    EXPECT_NEAR(t.x0, -s, 1e-12);
    EXPECT_NEAR(t.x1, s, 1e-12);
    EXPECT_NEAR(t.y0, 0, 1e-12);
    EXPECT_NEAR(t.y1, 2 * s, 1e-12);
}

TEST(Rect, TransformPassesOverNaNAndStaysNormalised) {
    // inf * 0 makes some mapped coordinates NaN; the others still count.
    const Rect r = Rect{0, 1, 2, 3}.transform(Matrix{kInf, 0, 0, 1, 0, 0});
    EXPECT_EQ(r.y0, 1);
    EXPECT_EQ(r.y1, 3);
    EXPECT_LE(r.x0, r.x1);
    // Every coordinate NaN: a degenerate but normalised rectangle, not +inf..-inf.
    const Rect n = Rect{0, 0, 1, 1}.transform(Matrix{kNaN, kNaN, kNaN, kNaN, 0, 0});
    EXPECT_EQ(n, (Rect{0, 0, 0, 0}));
}

TEST(Rect, ContainsAndOverlaps) {
    const Rect page{0, 0, 612, 792};
    struct Case {
        Rect other;
        double tol;
        bool contains;
    };
    const Case cases[] = {
        {{10, 10, 20, 20}, 0, true},    {{0, 0, 612, 792}, 0, true},   {{-1, 0, 10, 10}, 0, false},
        {{-1, 0, 10, 10}, 1, true},     {{0, 0, 613, 10}, 0.5, false}, {{-5, -5, 620, 800}, 10, true},
    };
    for (const Case& c : cases) EXPECT_EQ(page.contains(c.other, c.tol), c.contains) << c.other.x0;

    const Rect a{0, 0, 10, 10};
    EXPECT_TRUE(a.overlaps({5, 5, 15, 15}, 0));
    EXPECT_TRUE(a.overlaps({5, 5, 15, 15}, 4.9));
    EXPECT_FALSE(a.overlaps({5, 5, 15, 15}, 5));     // overlap of exactly the margin is not enough
    EXPECT_FALSE(a.overlaps({10, 0, 20, 10}, 0));    // touching edges
    EXPECT_FALSE(a.overlaps({5, 20, 15, 30}, 0));    // overlap in x only
    EXPECT_TRUE(a.overlaps({10.5, 0, 20, 10}, -1));  // a negative margin admits a gap
}

// ---------------------------------------------------------------------------
// Perspective: corner ordering

TEST(Perspective, OrdersSquareCornersFromAnyInputOrder) {
    const Quad expected{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
    Quad in = expected;
    std::sort(in.begin(), in.end(), [](Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    int permutations = 0;
    do {
        auto out = order_convex_quad(in);
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, expected);
        ++permutations;
    } while (std::next_permutation(in.begin(), in.end(),
                                   [](Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }));
    EXPECT_EQ(permutations, 24);  // all orders were tried
}

TEST(Perspective, OrdersAPhotographedPage) {
    // A skewed page in image coordinates (y down), given in scrambled order.
    const Quad in{{{980, 1400}, {130, 95}, {120, 1350}, {900, 60}}};
    auto out = order_convex_quad(in);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, (Quad{{{130, 95}, {900, 60}, {980, 1400}, {120, 1350}}}));
}

TEST(Perspective, RefusesShapesThatAreNotConvexQuadrilaterals) {
    const Quad cases[] = {
        {{{0, 0}, {50, 0}, {100, 0}, {50, 50}}},           // three corners in a line
        {{{0, 0}, {100, 0}, {0, 100}, {20, 10}}},          // one corner inside the others' triangle
        {{{0, 0}, {0, 0}, {100, 100}, {0, 100}}},          // a repeated corner
        {{{0, 0}, {1e9, 0}, {1e9, 1e-3}, {0, 1e-3}}},      // too thin for its spread
        {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}},                // a single point
        {{{kNaN, 0}, {100, 0}, {100, 100}, {0, 100}}},     // not finite
        {{{0, 0}, {100, kInf}, {100, 100}, {0, 100}}},
    };
    for (const Quad& q : cases) EXPECT_FALSE(order_convex_quad(q)) << q[0].x << "," << q[1].x << "," << q[3].y;
}

TEST(Perspective, AcceptsSquareGivenInCrossingOrder) {
    auto out = order_convex_quad(Quad{{{0, 0}, {100, 100}, {100, 0}, {0, 100}}});
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, (Quad{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}));
}

// ---------------------------------------------------------------------------
// Perspective: solving and applying

const Quad kUnit{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

TEST(Perspective, SolvesAffineCases) {
    auto id = solve_homography(kUnit, kUnit);
    ASSERT_TRUE(id);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(id->h[i], identity[i], 1e-12) << i;

    auto twice = solve_homography(kUnit, Quad{{{0, 0}, {2, 0}, {2, 2}, {0, 2}}});
    ASSERT_TRUE(twice);
    EXPECT_NEAR(twice->h[0], 2, 1e-12);
    EXPECT_NEAR(twice->h[4], 2, 1e-12);
    EXPECT_EQ(twice->h[8], 1);
}

TEST(Perspective, SolvedHomographyMapsEveryPairAndStraightLines) {
    const Quad photo{{{130, 95}, {900, 60}, {980, 1400}, {120, 1350}}};
    const Quad page{{{0, 0}, {850, 0}, {850, 1100}, {0, 1100}}};
    auto hom = solve_homography(page, photo);
    ASSERT_TRUE(hom);
    for (int i = 0; i < 4; ++i) {
        auto p = hom->apply(page[i]);
        ASSERT_TRUE(p);
        expect_near(*p, photo[i].x, photo[i].y, 1e-6);
    }
    // The midpoint of the page's top edge lands on the photo's top edge (projective
    // maps keep lines), though not at its midpoint.
    auto mid = hom->apply({425, 0});
    ASSERT_TRUE(mid);
    const double cross = (photo[1].x - photo[0].x) * (mid->y - photo[0].y) -
                         (photo[1].y - photo[0].y) * (mid->x - photo[0].x);
    EXPECT_NEAR(cross, 0, 1e-6);

    // The reverse direction composes to the identity.
    auto back = solve_homography(photo, page);
    ASSERT_TRUE(back);
    auto there = hom->apply({300, 700});
    ASSERT_TRUE(there);
    auto again = back->apply(*there);
    ASSERT_TRUE(again);
    expect_near(*again, 300, 700, 1e-6);
}

TEST(Perspective, SolveRefusesSingularAndNonFiniteInput) {
    EXPECT_FALSE(solve_homography(Quad{{{0, 0}, {1, 0}, {2, 0}, {0, 1}}}, kUnit));
    EXPECT_FALSE(solve_homography(Quad{{{0, 0}, {1, 0}, {1, kNaN}, {0, 1}}}, kUnit));
    EXPECT_FALSE(solve_homography(kUnit, Quad{{{0, 0}, {1, 0}, {1, 1}, {kInf, 1}}}));
}

TEST(Perspective, ApplyRefusesPointsOnTheHorizon) {
    Homography hom;
    hom.h = {1, 0, 0, 0, 1, 0, 1, 0, 1};  // w = x + 1
    EXPECT_FALSE(hom.apply({-1, 5}));
    EXPECT_FALSE(hom.apply({-1 + 1e-13, 5}));
    auto p = hom.apply({1, 4});
    ASSERT_TRUE(p);
    expect_near(*p, 0.5, 2);
    EXPECT_FALSE(hom.apply({kNaN, 0}));
    Homography huge;
    huge.h = {1e300, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_FALSE(huge.apply({1e10, 0}));  // result overflows
}

}  // namespace
