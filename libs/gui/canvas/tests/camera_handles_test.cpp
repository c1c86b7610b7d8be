// Placing, grabbing and dragging the camera tool's corners, and when the bar asks for
// the photo to be processed again.
#include <gtest/gtest.h>

#include "zantorel/gui/canvas/camera_bar.hpp"
#include "zantorel/gui/canvas/camera_corners.hpp"

namespace zantorel::gui::canvas {
namespace {

// A 600 x 800 point page drawn at its own size at (100, 50).
DrawnPage page_at(std::uint16_t rotation = 0, float left = 100) {
    const bool turned = rotation == 90 || rotation == 270;
    const float w = turned ? 800 : 600, h = turned ? 600 : 800;
    return DrawnPage{{{left, 50}, {left + w, 50 + h}}, 600, 800, rotation};
}

struct Handles {
    std::optional<CameraCapture> capture;
    bool has_result = false;
    bool editable = true;
    std::size_t current = 0;

    std::optional<PointerShape> frame(const DrawnPage& drawn, std::size_t page, PageAreaResponse area,
                                      std::optional<Vec2> at, std::optional<Vec2> press = std::nullopt) {
        PagePointer pointer;
        pointer.position = at;
        pointer.press_origin = press;
        return camera_corner_handles(area, pointer, drawn, page, current, capture, has_result, editable);
    }
};

PageAreaResponse drag_start() { return {.hovered = true, .pressed = true, .drag_started = true, .dragged = true}; }
PageAreaResponse dragging() { return {.hovered = true, .dragged = true}; }
PageAreaResponse drag_stop() { return {.hovered = true, .drag_stopped = true}; }
PageAreaResponse hover() { return {.hovered = true}; }

TEST(CameraHandles, DefaultCornersSitFivePercentInside) {
    Handles h;
    h.frame(page_at(), 0, {}, std::nullopt);
    ASSERT_TRUE(h.capture);
    const CameraCorners expected = {Vec2{30, 40}, Vec2{570, 40}, Vec2{570, 760}, Vec2{30, 760}};
    EXPECT_EQ(h.capture->corners, expected);
    EXPECT_EQ(h.capture->dragging, CameraDrag::Placed);
    // Another page than the current one gets none by itself.
    Handles other;
    other.current = 3;
    other.frame(page_at(), 0, hover(), Vec2{400, 400});
    EXPECT_FALSE(other.capture);
}

TEST(CameraHandles, ThePressPicksTheHandleWithinTwelvePoints) {
    const DrawnPage drawn = page_at();
    const Vec2 top_left{100 + 30, 50 + 40};
    struct Case {
        Vec2 press;
        std::optional<std::size_t> grabbed;
    };
    const Case cases[] = {
        {{top_left.x + 11, top_left.y}, 0},
        {{top_left.x, top_left.y + 13}, std::nullopt},
        {{100 + 570 - 13, 50 + 40}, std::nullopt},
        {{100 + 570, 50 + 760 - 11}, 2},
    };
    for (const Case& c : cases) {
        Handles h;
        h.frame(drawn, 0, {}, std::nullopt);
        const auto shape = h.frame(drawn, 0, drag_start(), c.press, c.press);
        EXPECT_EQ(h.capture->dragging == CameraDrag::Dragging, c.grabbed.has_value());
        if (c.grabbed) {
            EXPECT_EQ(h.capture->dragged_corner, *c.grabbed);
            EXPECT_EQ(shape, PointerShape::Grabbing);
        }
    }
}

TEST(CameraHandles, ADraggedCornerStaysOnThePageAndLetsGo) {
    const DrawnPage drawn = page_at();
    Handles h;
    h.frame(drawn, 0, {}, std::nullopt);
    EXPECT_EQ(h.frame(drawn, 0, hover(), Vec2{130, 95}), PointerShape::OpenHand);
    EXPECT_EQ(h.frame(drawn, 0, hover(), Vec2{300, 300}), std::nullopt);
    h.frame(drawn, 0, drag_start(), Vec2{130, 90}, Vec2{130, 90});
    EXPECT_EQ(h.frame(drawn, 0, dragging(), Vec2{20, -70}, Vec2{130, 90}), PointerShape::Grabbing);
    EXPECT_EQ(h.capture->corners[0], (Vec2{0, 0}));
    h.frame(drawn, 0, drag_stop(), Vec2{5000, 5000});
    EXPECT_EQ(h.capture->corners[0], (Vec2{600, 800}));
    EXPECT_EQ(h.capture->dragging, CameraDrag::Placed);
}

TEST(CameraHandles, TurnedViewMovesTheCornerInPagePoints) {
    // Turned by 90, the handle drawn at the top-left is the page's bottom-left corner.
    const DrawnPage drawn = page_at(90);
    Handles h;
    h.frame(drawn, 0, {}, std::nullopt);
    const Vec2 shown = camera_corner_on_screen(drawn, h.capture->corners[3]);
    EXPECT_NEAR(shown.x, 100 + 40, 1e-3);
    EXPECT_NEAR(shown.y, 50 + 30, 1e-3);
    h.frame(drawn, 0, drag_start(), shown, shown);
    ASSERT_EQ(h.capture->dragged_corner, 3u);
    h.frame(drawn, 0, dragging(), Vec2{100 + 10, 50 + 10}, shown);
    EXPECT_NEAR(h.capture->corners[3].x, 10, 1e-3);
    EXPECT_NEAR(h.capture->corners[3].y, 790, 1e-3);
}

TEST(CameraHandles, AClickOnAnotherPageMovesTheCorners) {
    Handles h;
    h.frame(page_at(), 0, {}, std::nullopt);
    const DrawnPage second = page_at(0, 800);
    PageAreaResponse click = hover();
    click.clicked = true;
    h.frame(second, 1, click, Vec2{1000, 300});
    ASSERT_TRUE(h.capture);
    EXPECT_EQ(h.capture->page, 1u);
    EXPECT_EQ(h.capture->corners[0], (Vec2{30, 40}));
}

TEST(CameraHandles, FixedWithAResultAndRefusedWhenNotModifiable) {
    Handles locked;
    locked.editable = false;
    EXPECT_EQ(locked.frame(page_at(), 0, drag_start(), Vec2{130, 90}, Vec2{130, 90}), PointerShape::NotAllowed);
    EXPECT_EQ(locked.frame(page_at(), 0, hover(), Vec2{10, 10}), std::nullopt);
    EXPECT_FALSE(locked.capture);

    Handles done;
    done.frame(page_at(), 0, {}, std::nullopt);
    done.has_result = true;
    const CameraCapture before = *done.capture;
    EXPECT_EQ(done.frame(page_at(), 0, drag_start(), Vec2{130, 90}, Vec2{130, 90}), std::nullopt);
    EXPECT_EQ(*done.capture, before);
}

TEST(CameraBar, ProcessingIsAskedOnlyForANewTreatment) {
    CameraResult result;
    result.applied_mode = result.chosen_mode = 1;
    result.applied_strength = 40;
    result.chosen_strength = 40;  // dragged to 60 and back before the release
    EXPECT_FALSE(camera_redo_wanted({.slider_released = true}, result));
    result.chosen_strength = 60;
    EXPECT_TRUE(camera_redo_wanted({.slider_released = true}, result));
    EXPECT_FALSE(camera_redo_wanted({}, result));  // still dragging
    result.chosen_strength = 40;
    result.chosen_mode = 2;
    EXPECT_TRUE(camera_redo_wanted({.mode_changed = true}, result));
    EXPECT_TRUE(camera_redo_wanted({.slider_moved_by_keys = true}, result));
}

}  // namespace
}  // namespace zantorel::gui::canvas
