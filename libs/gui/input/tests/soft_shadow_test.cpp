#include <gtest/gtest.h>

#include <imgui.h>

#include "zantorel/gui/input/painter.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace {

using namespace zantorel::gui;

// Vertices the shadow adds to a window's draw list.
int shadow_vertices(float opacity, float fade) {
    zantorel::gui::testing::Harness h;
    ThemePalette palette;
    palette.colours[19] = Color32::black_alpha(34);
    int added = 0;
    h.frame([&](Context&) {
        ImGui::Begin("surface");
        ImDrawList* list = ImGui::GetWindowDrawList();
        int before = list->VtxBuffer.Size;
        paint_soft_shadow(list, palette, Rect{{100, 100}, {300, 200}}, opacity, fade);
        added = list->VtxBuffer.Size - before;
        ImGui::End();
    });
    return added;
}

TEST(SoftShadow, NothingBelowTheThreshold) {
    EXPECT_EQ(shadow_vertices(1, 1), 0);
    EXPECT_EQ(shadow_vertices(0, 0), 0);
    EXPECT_EQ(shadow_vertices(0.04f, 0), 0);
    EXPECT_GT(shadow_vertices(0.05f, 0), 0);
    EXPECT_GT(shadow_vertices(1, 0.5f), 0);
}

}  // namespace
