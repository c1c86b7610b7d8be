// The dimmed bands around the camera tool's corners pair each corner edge with the
// nearest page edge, also for a quadrilateral turned by a quarter.
#include <gtest/gtest.h>

#include "zantorel/gui/canvas/camera_overlay.hpp"

namespace zantorel::gui::canvas {
namespace {

TEST(CameraOverlay, BandsRunFromEachPageEdgeToTheNearestCornerEdge) {
    const DrawnPage drawn{{{100, 100}, {300, 500}}, 200, 400, 0};
    const CameraCorners inset = default_camera_corners(200, 400);  // 5 % inside each edge
    auto bands = camera_dimming_bands(drawn, inset);
    // The top band: the quadrilateral's top edge over the page's top edge.
    EXPECT_NEAR(bands[0][0].x, 110, 1e-3);
    EXPECT_NEAR(bands[0][0].y, 120, 1e-3);
    EXPECT_EQ(bands[0][2], (Vec2{300, 100}));
    EXPECT_EQ(bands[0][3], (Vec2{100, 100}));
    // The same quadrilateral listed from its top-right corner: the first corner pairs
    // with the top-right page corner, so the bands still meet their nearest page edges.
    const CameraCorners turned{inset[1], inset[2], inset[3], inset[0]};
    EXPECT_EQ(nearest_page_corner(drawn.rect, camera_corner_on_screen(drawn, turned[0])), 1u);
    bands = camera_dimming_bands(drawn, turned);
    EXPECT_EQ(bands[0][3], (Vec2{300, 100}));  // the right band runs down the page's right edge
    EXPECT_EQ(bands[0][2], (Vec2{300, 500}));
    // Ties go to the lower index.
    EXPECT_EQ(nearest_page_corner({{0, 0}, {10, 10}}, {5, 5}), 0u);
}

}  // namespace
}  // namespace zantorel::gui::canvas
