#include <cmath>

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

namespace {

using zantorel::gui::Rect;

float area(const Rect& r) { return r.width() * r.height(); }

bool overlap(const Rect& a, const Rect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The hole lies a whole pixel inside the box, and the bands with the hole tile the clip
// without overlapping: every pixel outside the hole is shaded once, as without the cut.
TEST(SoftShadowAround, BandsAndHoleTileTheClip) {
    struct Case {
        Rect box, clip;
    };
    const Case cases[] = {
        {{{400.3f, 120.6f}, {1000.7f, 900.2f}}, {{324, 86}, {1106, 920}}},  // page inside the view
        {{{300.5f, 40.5f}, {1200.5f, 1400.5f}}, {{324, 86}, {1106, 920}}},  // page larger than the view
        {{{324, 86}, {700, 400}}, {{324, 86}, {1106, 920}}},                // page in the view's corner
    };
    for (const Case& c : cases) {
        const std::optional<Rect> hole = shadow_hole(c.box, c.clip, {1, 1});
        ASSERT_TRUE(hole);
        EXPECT_GE(hole->min.x, c.box.min.x + 1);
        EXPECT_GE(hole->min.y, c.box.min.y + 1);
        EXPECT_LE(hole->max.x, c.box.max.x - 1);
        EXPECT_LE(hole->max.y, c.box.max.y - 1);
        const std::vector<Rect> bands = bands_around(c.clip, *hole);
        float covered = area(*hole);
        for (std::size_t i = 0; i < bands.size(); ++i) {
            covered += area(bands[i]);
            EXPECT_FALSE(overlap(bands[i], *hole));
            for (std::size_t j = i + 1; j < bands.size(); ++j) EXPECT_FALSE(overlap(bands[i], bands[j]));
            for (float v : {bands[i].min.x, bands[i].min.y, bands[i].max.x, bands[i].max.y}) EXPECT_EQ(v, std::floor(v));
        }
        EXPECT_EQ(covered, area(c.clip));
    }
}

TEST(SoftShadowAround, NoHoleWherePixelsWouldNotMeet) {
    const Rect box{{400, 120}, {1000, 900}};
    EXPECT_FALSE(shadow_hole(box, {{324.5f, 86}, {1106, 920}}, {1, 1}));  // fractional clip
    EXPECT_FALSE(shadow_hole(box, {{324, 86}, {1106, 920}}, {1.5f, 1.5f}));  // fractional scale
    EXPECT_FALSE(shadow_hole({{400, 120}, {401.5f, 900}}, {{324, 86}, {1106, 920}}, {1, 1}));  // too narrow
    EXPECT_FALSE(shadow_hole(box, {{1010, 86}, {1106, 920}}, {1, 1}));  // box outside the clip
    EXPECT_TRUE(shadow_hole(box, {{324, 86}, {1106, 920}}, {2, 2}));
}

// Drawn in the toolkit: the layers go once into each band's clip, and none into the hole.
TEST(SoftShadowAround, LayersAreDrawnOnlyInTheBands) {
    zantorel::gui::testing::Harness h;
    const Shadow shadow{{0, 3}, 14, 0, Color32::black_alpha(60)};
    const Rect box{{200.25f, 150.75f}, {600.5f, 500.5f}};
    int whole_vertices = 0;
    std::vector<Rect> clips;
    int cut_vertices = 0;
    h.frame([&](Context&) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({800, 600});
        ImGui::Begin("surface");
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->PushClipRect({10, 20}, {790, 580}, false);
        const int start = list->VtxBuffer.Size;
        paint_soft_shadow(list, box, 0, shadow);
        whole_vertices = list->VtxBuffer.Size - start;
        const int commands = list->CmdBuffer.Size;
        const int before = list->VtxBuffer.Size;
        paint_soft_shadow_around(list, box, shadow);
        cut_vertices = list->VtxBuffer.Size - before;
        for (int i = commands; i < list->CmdBuffer.Size; ++i) {
            const ImDrawCmd& cmd = list->CmdBuffer[i];
            if (cmd.ElemCount > 0) clips.push_back({{cmd.ClipRect.x, cmd.ClipRect.y}, {cmd.ClipRect.z, cmd.ClipRect.w}});
        }
        list->PopClipRect();
        ImGui::End();
    });
    const std::optional<Rect> hole = shadow_hole(box, {{10, 20}, {790, 580}}, {1, 1});
    ASSERT_TRUE(hole);
    const std::vector<Rect> bands = bands_around({{10, 20}, {790, 580}}, *hole);
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(cut_vertices, whole_vertices * 4);
    ASSERT_EQ(clips.size(), bands.size());
    for (std::size_t i = 0; i < bands.size(); ++i) EXPECT_EQ(clips[i], bands[i]);
}

}  // namespace
