// The document tab's button: which rectangles it takes, its fill through the animation,
// and the keyboard focus outline inside it.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>

#include "zantorel/gui/chrome/tab_button.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/drawn_triangles.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::chrome {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(TabButton, UsableRectanglesAndFocusOutlines) {
    const struct {
        Rect rect;
        bool usable;
    } rects[] = {
        {{{10, 10}, {110, 40}}, true},
        {{{10, 10}, {10, 40}}, false},  // no width
        {{{10, 10}, {5, 40}}, false},
        {{{nan, 10}, {110, 40}}, false},
        {{{10, 10}, {110, inf}}, false},
        {{{0, 0}, {1'000'000, 30}}, true},
        {{{0, 0}, {1'000'001, 30}}, false},
    };
    for (const auto& c : rects) EXPECT_EQ(usable_tab_rect(c.rect), c.usable) << c.rect.min.x << " " << c.rect.max.x;

    const struct {
        Rect rect;
        float width;
        std::optional<FocusOutline> outline;
    } outlines[] = {
        {{{10, 10}, {110, 40}}, 1, FocusOutline{{{12, 12}, {108, 38}}, 1}},
        {{{10, 10}, {110, 40}}, 40, FocusOutline{{{12, 12}, {108, 38}}, 13}},  // half the inset height
        {{{0, 0}, {4, 4}}, 1, std::nullopt},                                  // 4 by 4: no outline
        {{{0, 0}, {5, 4}}, 1, std::nullopt},
        {{{0, 0}, {5, 5}}, 1, FocusOutline{{{2, 2}, {3, 3}}, 0.5f}},
        {{{10, 10}, {110, 40}}, 0, std::nullopt},
        {{{10, 10}, {110, 40}}, nan, std::nullopt},
        {{{10, 10}, {110, 40}}, -1, std::nullopt},
    };
    for (const auto& c : outlines) EXPECT_EQ(tab_focus_outline(c.rect, c.width), c.outline) << c.width;
}

TEST(TabButton, DocumentTabFillFollowsHoverAndPress) {
    const ThemePalette p = light_palette();
    const Color32 panel = colour(p, Swatch::Panel), hover = colour(p, Swatch::Hover);
    EXPECT_EQ(document_tab_fill(p, true, {0, 0}), panel);
    EXPECT_EQ(document_tab_fill(p, true, {1, 0}), mix(panel, hover, 0.65f));
    EXPECT_EQ(document_tab_fill(p, true, {1, 1}), hover);
    EXPECT_EQ(document_tab_fill(p, false, {0, 0}).a, 0) << "an unselected tab at rest has no background";
    EXPECT_EQ(document_tab_fill(p, false, {1, 0}), hover);
    EXPECT_EQ(document_tab_fill(p, false, {1, 1}), colour(p, Swatch::Pressed));
}

// Draws one tab in a window of its own and returns its response.
struct TabWindow {
    Rect rect;
    bool focus = false;
    Response last;
    WidgetId id = 0;
    void draw(Context& ctx) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 100));
        ImGui::Begin("tabs", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        id = ImGui::GetID("tab");
        last = document_tab_button(ctx, id, rect, light_palette(), "file-text", "report.pdf", "report.pdf", true);
        if (focus) {
            ImGui::FocusWindow(ImGui::GetCurrentWindow());
            request_focus(ctx, id);
            focus = false;
        }
        ImGui::End();
    }
};

// The corners drawn in the accent colour (the focus outline's).
std::size_t accent_corners(testing::Harness& h) {
    const ImU32 accent = to_toolkit(colour(light_palette(), Swatch::Accent));
    std::size_t n = 0;
    for (const testing::Corner& c : testing::drawn_triangles(h, [](std::string_view w) { return w == "tabs"; }).corners)
        if (c.colour == accent) ++n;
    return n;
}

TEST(TabButton, UnusableTabNeitherDrawsNorReacts) {
    testing::Harness h;
    set_access_output(h.ui(), true);
    TabWindow tab;
    tab.rect = {{20, 20}, {20, 50}};
    h.frame([&](Context& ctx) { tab.draw(ctx); });
    EXPECT_EQ(testing::drawn_triangles(h, [](std::string_view w) { return w == "tabs"; }).corners.size(), 0u);
    h.click({20, 30});
    bool clicked = false;
    h.frames_until_idle([&](Context& ctx) {
        tab.draw(ctx);
        clicked = clicked || tab.last.clicked || tab.last.hovered;
    });
    EXPECT_FALSE(clicked);

    tab.rect = {{20, 20}, {160, 50}};
    h.click({60, 30});
    clicked = false;
    h.frames_until_idle([&](Context& ctx) {
        tab.draw(ctx);
        clicked = clicked || tab.last.clicked;
    });
    EXPECT_TRUE(clicked);
    const WidgetDescription* node = access_node(h.ui(), tab.id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role, WidgetRole::SelectableLabel);
    EXPECT_EQ(node->label, "report.pdf");
    EXPECT_EQ(node->selected, true);
}

TEST(TabButton, FocusedTabShowsItsOutlineUnlessTiny) {
    testing::Harness h;
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;  // keyboard focus exists with keyboard navigation
    TabWindow tab;
    tab.rect = {{20, 20}, {160, 50}};
    h.frame([&](Context& ctx) { tab.draw(ctx); });
    const std::size_t at_rest = accent_corners(h);  // the selected tab's icon
    tab.focus = true;
    h.frame([&](Context& ctx) { tab.draw(ctx); });
    h.frame([&](Context& ctx) { tab.draw(ctx); });
    ASSERT_TRUE(has_focus(h.ui(), tab.id));
    EXPECT_GT(accent_corners(h), at_rest);

    tab.rect = {{20, 20}, {24, 24}};
    h.frame([&](Context& ctx) { tab.draw(ctx); });
    EXPECT_EQ(accent_corners(h), at_rest);
}

}  // namespace
}  // namespace zantorel::gui::chrome
