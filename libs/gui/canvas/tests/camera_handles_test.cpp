// Placing, grabbing and dragging the camera tool's corners, and when the bar asks for
// the photo to be processed again.
#include <gtest/gtest.h>

#include "zantorel/gui/canvas/camera_bar.hpp"
#include "zantorel/gui/canvas/camera_corners.hpp"

#include <imgui.h>

#include <string>

#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"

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

// The bar body drawn in a window of its own over the tab's records.
struct BarBody {
    gui::testing::Harness h;
    std::optional<CameraCapture> capture;
    std::optional<CameraResult> result;
    PageCommand command;
    bool enabled = true;
    BarBody() { set_access_output(h.ui(), true); }
    void frame() {
        h.frame([&](Context& ui) {
            ImGui::SetNextWindowPos(ImVec2(10, 10));
            ImGui::Begin("bar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                             ImGuiWindowFlags_NoSavedSettings);
            camera_bar_body(ui, capture, result, command, enabled, light_palette());
            ImGui::End();
        });
    }
    std::optional<std::pair<WidgetDescription, Rect>> widget(std::string_view label) {
        const AccessTree* tree = access_tree(h.ui());
        for (const auto& [id, w] : tree->nodes)
            if (w.label == label && tree->places.at(id).bounds) return std::pair{w, *tree->places.at(id).bounds};
        return std::nullopt;
    }
    PageCommand click(std::string_view label) {
        const auto w = widget(label);
        EXPECT_TRUE(w) << label;
        if (!w) return {};
        command = PageCommand{};
        h.click({(w->second.min.x + w->second.max.x) / 2, (w->second.min.y + w->second.max.y) / 2});
        for (int i = 0; i < 3; ++i) frame();
        return command;
    }
};

TEST(CameraBar, BeforeAResultEnhanceNeedsCornersAndCancelCloses) {
    BarBody bar;
    bar.frame();
    bar.frame();
    ASSERT_TRUE(bar.widget("Enhance page"));
    EXPECT_FALSE(bar.widget("Enhance page")->first.enabled) << "no corners yet";
    EXPECT_EQ(bar.click("Cancel").command, PageCommandCode::CancelOperation);
    bar.capture = CameraCapture{};
    bar.frame();
    EXPECT_EQ(bar.click("Enhance page").command, PageCommandCode::EnhancePhoto);
    bar.enabled = false;
    bar.frame();
    EXPECT_FALSE(bar.widget("Enhance page")->first.enabled);
    EXPECT_TRUE(bar.widget("Cancel")->first.enabled);
}

TEST(CameraBar, WithAResultTheTreatmentsRotationsAndWaysOn) {
    BarBody bar;
    bar.result = CameraResult{};
    bar.result->applied_mode = bar.result->chosen_mode = 1;
    bar.result->applied_strength = bar.result->chosen_strength = 40;
    bar.frame();
    bar.frame();
    ASSERT_TRUE(bar.widget("Colour"));
    EXPECT_EQ(bar.widget("Colour")->first.selected, true);
    EXPECT_EQ(bar.widget("Greyscale")->first.selected, false);
    ASSERT_TRUE(bar.widget("Clean-up"));
    EXPECT_TRUE(bar.widget("Clean-up")->first.enabled);
    EXPECT_EQ(bar.widget("Clean-up")->first.value, 40);
    // Choosing another treatment asks for processing once, and records the choice.
    EXPECT_EQ(bar.click("Greyscale").command, PageCommandCode::RedoPhoto);
    EXPECT_EQ(bar.result->chosen_mode, 2);
    EXPECT_EQ(bar.click("Original").command, PageCommandCode::RedoPhoto);
    EXPECT_FALSE(bar.widget("Clean-up")->first.enabled) << "Original has no clean-up";
    const PageCommand clockwise = bar.click("Rotate clockwise");
    EXPECT_EQ(clockwise.command, PageCommandCode::RotatePhoto);
    EXPECT_TRUE(clockwise.cut);
    EXPECT_FALSE(bar.click("Rotate counterclockwise").cut);
    const PageCommand crop = bar.click("Crop pages");
    EXPECT_EQ(crop.command, PageCommandCode::CloseCameraAndRun);
    EXPECT_EQ(crop.command_id, "page.crop");
    EXPECT_EQ(bar.click("Organize pages").command_id, "page.organize");
    EXPECT_EQ(bar.click("Done").command, PageCommandCode::CancelOperation);
    bar.enabled = false;
    bar.frame();
    EXPECT_FALSE(bar.widget("Greyscale")->first.enabled);
    EXPECT_FALSE(bar.widget("Rotate clockwise")->first.enabled);
    EXPECT_TRUE(bar.widget("Done")->first.enabled);
}

}  // namespace
}  // namespace zantorel::gui::canvas
