// The chrome's buttons keep their drawing between frames: after any change of what they
// show (hover, selection, theme, display scale, text) the replayed drawing must be
// exactly what drawing the widget afresh gives.
#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "window.hpp"
#include "zantorel/gui/testing/drawn_triangles.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/pieces.hpp"

namespace zantorel::gui {
namespace {

// What the widgets show, changed by the cases.
struct Shown {
    bool dark = false;
    bool selected = false;
    bool enabled = true;
    std::string label = "Menu";
};

void draw_widgets(Context& ctx, const Shown& s) {
    apply_theme(ctx, s.dark);
    ImGui::SetCursorScreenPos(ImVec2(20, 20));
    icon_button(ctx, "printer", 32, s.selected, "Print", s.enabled);
    ImGui::SetCursorScreenPos(ImVec2(20, 70));
    icon_label_button(ctx, "panel-left", s.label, 30);
    ImGui::SetCursorScreenPos(ImVec2(20, 120));
    selectable_tab(ctx, s.label, s.selected);
    ImGui::SetCursorScreenPos(ImVec2(20, 180));
    palette_search_field(ctx, s.label, 260, "Ctrl+K");
}

gui::testing::Drawing drawn(gui::testing::Harness& h) {
    return gui::testing::drawn_triangles(h, [](std::string_view name) { return name == "test"; });
}

// The drawing of `s` by widgets under ids never drawn before, where nothing was kept.
gui::testing::Drawing drawn_afresh(gui::testing::Harness& h, const Shown& s, int scope) {
    auto frame = testwin::in_window([&](Context& ctx) {
        ImGui::PushID(scope);
        draw_widgets(ctx, s);
        ImGui::PopID();
    });
    for (int i = 0; i < 30; ++i) h.frame(frame);  // animations finished
    return drawn(h);
}

TEST(KeptWidgetDrawing, ChangesShowAndUnchangedFramesReplayTheSameTriangles) {
    struct Case {
        const char* name;
        std::function<void(Shown&, Vec2&, float&)> change;
    };
    const Case cases[] = {
        {"hover on the icon button", [](Shown&, Vec2& p, float&) { p = {30, 30}; }},
        {"hover on the search field", [](Shown&, Vec2& p, float&) { p = {100, 195}; }},
        {"hover leaves", [](Shown&, Vec2& p, float&) { p = {800, 500}; }},
        {"selected", [](Shown& s, Vec2&, float&) { s.selected = true; }},
        {"disabled", [](Shown& s, Vec2&, float&) { s.enabled = false; }},
        {"theme", [](Shown& s, Vec2&, float&) { s.dark = true; }},
        {"text", [](Shown& s, Vec2&, float&) { s.label = "Menu and more"; }},
        {"display scale", [](Shown&, Vec2&, float& ppp) { ppp = 2; }},
    };
    gui::testing::Harness h;
    Shown shown;
    Vec2 pointer{800, 500};
    float ppp = 1;
    int fresh_scope = 0;
    auto frame = testwin::in_window([&](Context& ctx) { draw_widgets(ctx, shown); });
    for (int i = 0; i < 4; ++i) h.frame(frame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gui::testing::Drawing before = drawn(h);
        ASSERT_FALSE(before.corners.empty());
        c.change(shown, pointer, ppp);
        h.ui().native_pixels_per_point = ppp;
        h.move_to(pointer);
        for (int i = 0; i < 30; ++i) h.frame(frame);  // animations finished
        const gui::testing::Drawing kept = drawn(h);
        EXPECT_FALSE(kept == before) << "the change shows";
        h.frame(frame);
        EXPECT_TRUE(drawn(h) == kept) << "an unchanged frame replays the same drawing";
        EXPECT_TRUE(drawn_afresh(h, shown, ++fresh_scope) == kept);
        for (int i = 0; i < 30; ++i) h.frame(frame);
    }
}

TEST(KeptWidgetDrawing, ReplayedButtonsStillAnswerClicks) {
    gui::testing::Harness h;
    int clicks = 0;
    auto frame = testwin::in_window([&](Context& ctx) {
        ImGui::SetCursorScreenPos(ImVec2(20, 20));
        if (icon_button(ctx, "printer", 32, false, "Print").clicked) ++clicks;
    });
    for (int i = 0; i < 5; ++i) h.frame(frame);
    h.click({30, 30});
    for (int i = 0; i < 3; ++i) h.frame(frame);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace zantorel::gui
