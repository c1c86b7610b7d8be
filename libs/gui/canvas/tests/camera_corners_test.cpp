// Where the paper corners of a photographed page are drawn and which one the pointer grabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "zantorel/gui/canvas/camera_corners.hpp"

namespace zantorel::gui::canvas {
namespace {

DrawnPage drawn(std::uint16_t rotation) {
    // A 200 x 100 point page drawn at twice its size (turned pages keep the drawn box).
    return DrawnPage{{{10, 20}, {410, 220}}, 200, 100, rotation};
}

TEST(CameraCorners, ScreenPlaceFollowsTheViewRotation) {
    struct Case {
        std::uint16_t rotation;
        Vec2 corner;
        Vec2 screen;
    };
    const Case cases[] = {
        {0, {0, 0}, {10, 20}},      {0, {200, 100}, {410, 220}}, {0, {50, 25}, {110, 70}},
        {90, {0, 0}, {410, 20}},    // the page's top-left is drawn at the top-right
        {90, {200, 100}, {10, 220}}, {180, {0, 0}, {410, 220}}, {270, {0, 0}, {10, 220}},
    };
    for (const Case& c : cases) {
        const Vec2 got = camera_corner_on_screen(drawn(c.rotation), c.corner);
        EXPECT_NEAR(got.x, c.screen.x, 1e-3) << c.rotation;
        EXPECT_NEAR(got.y, c.screen.y, 1e-3) << c.rotation;
    }
}

TEST(CameraCorners, APageWithoutSizeDoesNotDivideByZero) {
    const DrawnPage flat{{{0, 0}, {100, 100}}, 0, 0, 0};
    const Vec2 got = camera_corner_on_screen(flat, {0.001f, 0.0005f});
    EXPECT_TRUE(std::isfinite(got.x) && std::isfinite(got.y));
    EXPECT_NEAR(got.x, 100, 1e-2);
    EXPECT_NEAR(got.y, 50, 1e-2);
}

TEST(CameraCorners, GrabRadiusAndTies) {
    const DrawnPage page{{{0, 0}, {200, 100}}, 200, 100, 0};
    const CameraCorners corners{{{20, 20}, {180, 20}, {180, 80}, {20, 80}}};
    EXPECT_EQ(pick_camera_corner(page, corners, {32, 20}), 0u);           // exactly 12 points away
    EXPECT_EQ(pick_camera_corner(page, corners, {32.01f, 20}), std::nullopt);
    EXPECT_EQ(pick_camera_corner(page, corners, {178, 78}), 2u);
    // Two corners 6 points from the pointer: the lower index wins, also when the range
    // starts later.
    const CameraCorners close{{{100, 44}, {100, 56}, {0, 0}, {200, 100}}};
    EXPECT_EQ(pick_camera_corner(page, close, {100, 50}), 0u);
    EXPECT_EQ(pick_camera_corner(page, close, {100, 50}, 1), 1u);
    // The first within reach is not always the nearest.
    const CameraCorners spread{{{100, 40}, {100, 52}, {0, 0}, {200, 100}}};
    EXPECT_EQ(first_camera_corner_within(page, spread, {100, 50}), 0u);
    EXPECT_EQ(pick_camera_corner(page, spread, {100, 50}), 1u);
    EXPECT_EQ(pick_camera_corner(page, spread, {100, 50}, 0, 1), 0u);
}

TEST(CameraCorners, NearestCornerByTotalOrder) {
    const CameraCorners corners{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
    const Vec2 point{90, 80};
    const auto nearest = std::min_element(corners.begin(), corners.end(), [&](Vec2 a, Vec2 b) {
        return corner_distance_order(a, b, point) < 0;
    });
    EXPECT_EQ(nearest - corners.begin(), 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(corner_distance_order({nan, 0}, {0, 0}, point), std::strong_ordering::equal);
    EXPECT_EQ(corner_distance_order({1, 0}, {0, 1}, {0, 0}), std::strong_ordering::equal);
}

}  // namespace
}  // namespace zantorel::gui::canvas
