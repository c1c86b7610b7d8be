// The themed radio button and check box: the palette's colours in their draw data in the
// light and dark looks, a theme's own outline kept, and no style change left behind.
#include <gtest/gtest.h>

#include <imgui.h>

#include "draw_probe.hpp"
#include "window.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;

// A window without an outline of its own, so that every outline drawn is a widget's.
std::function<void(Context&)> in_window(std::function<void(Context&)> body) {
    return [body = std::move(body)](Context& ctx) {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        testwin::in_window(body)(ctx);
        ImGui::PopStyleVar();
    };
}

struct Choices {
    Harness h;
    bool ticked = true;
    std::function<void(Context&)> before;  // style pushed around the widgets
    std::function<void(Context&)> after;
    float border_after = -1;
    ImVec4 fill_after{};

    explicit Choices(bool dark) {
        apply_theme(h.ui(), dark);
        set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
    }
    void draw() {
        const auto body = in_window([this](Context& ctx) {
            if (before) before(ctx);
            themed_checkbox(ctx, "Locked", ticked, 3.0f);
            themed_radio(ctx, "Viewing", true);
            if (after) after(ctx);
            border_after = ImGui::GetStyle().FrameBorderSize;
            fill_after = ImGui::GetStyle().Colors[ImGuiCol_FrameBg];
        });
        h.frame(body);
        h.frame(body);
    }
};

TEST(ThemedChoices, TheLightLookFillsWithTheControlColourAndOutlinesInTheBorderColour) {
    Choices c(false);
    c.draw();
    const ThemePalette light = light_palette();
    EXPECT_TRUE(probe::drawn(colour(light, Swatch::Hover))) << "the white fill becomes the control fill";
    EXPECT_TRUE(probe::drawn(colour(light, Swatch::Border))) << "a frame without an outline gets one";
    EXPECT_FALSE(probe::drawn(colour(light, Swatch::TextSecondary))) << "no hover outline while not hovered";
    // The scope is the widget's own: the caller's style is as before.
    EXPECT_EQ(c.border_after, 0);
    const ImVec4 field = to_toolkit_vec4(colour(light, Swatch::Field));
    EXPECT_EQ(c.fill_after.x, field.x);
    EXPECT_EQ(c.fill_after.w, field.w);
}

TEST(ThemedChoices, TheDarkLookLeavesAWhiteFillAlone) {
    Choices c(true);
    const Color32 white = Color32::rgb(255, 255, 255);
    c.before = [&](Context&) { ImGui::PushStyleColor(ImGuiCol_FrameBg, to_toolkit_vec4(white)); };
    c.after = [](Context&) { ImGui::PopStyleColor(); };
    c.draw();
    const ThemePalette dark = dark_palette();
    EXPECT_TRUE(probe::drawn(white));
    EXPECT_FALSE(probe::drawn(colour(dark, Swatch::Hover)));
    EXPECT_TRUE(probe::drawn(colour(dark, Swatch::Border)));
}

TEST(ThemedChoices, AThemesOwnOutlineIsKeptAndTheHoveredOneIsSecondaryText) {
    Choices c(false);
    const Color32 red = Color32::rgb(200, 0, 0);
    c.before = [&](Context&) {
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
        ImGui::PushStyleColor(ImGuiCol_Border, to_toolkit_vec4(red));
    };
    c.after = [](Context&) {
        ImGui::PopStyleColor();
        ImGui::PopStyleVar();
    };
    c.draw();
    const ThemePalette light = light_palette();
    EXPECT_TRUE(probe::drawn(red));
    EXPECT_FALSE(probe::drawn(colour(light, Swatch::Border)));

    // Without a theme outline, the hovered box is outlined in the secondary text colour.
    Choices hovered(false);
    hovered.draw();
    const std::optional<Rect> box = probe::colour_bounds(colour(light, Swatch::Border));
    ASSERT_TRUE(box);
    hovered.h.move_to({box->min.x + 4, box->min.y + 4});
    hovered.draw();
    EXPECT_TRUE(probe::drawn(colour(light, Swatch::TextSecondary)));
}

TEST(ThemedChoices, ClicksToggleAndChoose) {
    Harness h;
    bool ticked = false;
    bool chosen = false;
    const auto body = in_window([&](Context& ctx) {
        themed_checkbox(ctx, "Locked", ticked);
        chosen = themed_radio(ctx, "Viewing", false) || chosen;
    });
    h.frame(body);
    h.frame(body);
    const float row = ImGui::GetFrameHeightWithSpacing();
    const ImVec2 first(ImGui::GetStyle().WindowPadding.x + 6, ImGui::GetStyle().WindowPadding.y + 6);
    h.click({first.x, first.y});
    h.frames_until_idle(body);
    EXPECT_TRUE(ticked);
    h.click({first.x, first.y + row});
    h.frames_until_idle(body);
    EXPECT_TRUE(chosen);
}

}  // namespace
}  // namespace zantorel::gui
