#include <gtest/gtest.h>

#include <cmath>

#include "zantorel/geom/path.hpp"

using namespace zantorel::geom;

namespace {

Path square(double x0, double y0, double x1, double y1, bool clockwise = false) {
    Path p;
    p.move_to({x0, y0});
    if (clockwise) {
        p.line_to({x0, y1});
        p.line_to({x1, y1});
        p.line_to({x1, y0});
    } else {
        p.line_to({x1, y0});
        p.line_to({x1, y1});
        p.line_to({x0, y1});
    }
    p.close();
    return p;
}

TEST(Path, CurveBoundsAreTightNotTheControlPolygon) {
    // A symmetric arch from (0, 0) to (100, 0) with both control points at height 100
    // peaks at 75 (B(0.5) = 3/4 of the control height).
    Path arch;
    arch.move_to({0, 0});
    arch.cubic_to({0, 100}, {100, 100}, {100, 0});
    const auto box = arch.bounds();
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->x0, 0, 1e-9);
    EXPECT_NEAR(box->x1, 100, 1e-9);
    EXPECT_NEAR(box->y0, 0, 1e-9);
    EXPECT_NEAR(box->y1, 75, 1e-9);

    // An S curve bulges past both of its end points sideways.
    Path s;
    s.move_to({0, 0});
    s.cubic_to({100, 30}, {-100, 70}, {0, 100});
    const auto sb = s.bounds();
    ASSERT_TRUE(sb);
    EXPECT_GT(sb->x1, 20);
    EXPECT_LT(sb->x1, 100);
    EXPECT_NEAR(sb->x0, -sb->x1, 1e-9);

    EXPECT_FALSE(Path().bounds());
}

TEST(Path, WindingNumbersFollowDirectionAndRule) {
    EXPECT_EQ(square(0, 0, 10, 10).winding_number({5, 5}), 1);
    EXPECT_EQ(square(0, 0, 10, 10, true).winding_number({5, 5}), -1);
    EXPECT_EQ(square(0, 0, 10, 10).winding_number({15, 5}), 0);
    EXPECT_EQ(square(0, 0, 10, 10).winding_number({5, std::nan("")}), 0);

    // Two nested squares the same way round: nonzero fills the hole, even-odd does not.
    Path twice;
    for (const Path& part : {square(0, 0, 100, 100), square(25, 25, 75, 75)})
        for (const PathElement& e : part.elements()) {
            if (e.kind == PathElement::Kind::Move) twice.move_to(e.points[0]);
            else if (e.kind == PathElement::Kind::Line) twice.line_to(e.points[0]);
            else twice.close();
        }
    EXPECT_TRUE(twice.contains({50, 50}, FillRule::NonZero));
    EXPECT_FALSE(twice.contains({50, 50}, FillRule::EvenOdd));
    EXPECT_TRUE(twice.contains({10, 50}, FillRule::EvenOdd));

    // An open subpath counts as closed: the triangle without its last side.
    Path open;
    open.move_to({0, 0});
    open.line_to({100, 0});
    open.line_to({0, 100});
    EXPECT_EQ(open.winding_number({20, 20}), 1);
    EXPECT_EQ(open.winding_number({80, 80}), 0);
}

TEST(Path, CurvesAreFlattenedCloselyForTheWindingNumber) {
    // A circle of radius 100 from four quarter arcs.
    constexpr double k = 0.5522847498 * 100;
    Path circle;
    circle.move_to({100, 0});
    circle.cubic_to({100, k}, {k, 100}, {0, 100});
    circle.cubic_to({-k, 100}, {-100, k}, {-100, 0});
    circle.cubic_to({-100, -k}, {-k, -100}, {0, -100});
    circle.cubic_to({k, -100}, {100, -k}, {100, 0});
    circle.close();
    const double d = 100 / std::sqrt(2.0);
    EXPECT_TRUE(circle.contains({d - 0.1, d - 0.1}, FillRule::NonZero));
    EXPECT_FALSE(circle.contains({d + 0.1, d + 0.1}, FillRule::NonZero));
    EXPECT_FALSE(circle.contains({90, 90}, FillRule::NonZero));  // inside the control square
}

}  // namespace
