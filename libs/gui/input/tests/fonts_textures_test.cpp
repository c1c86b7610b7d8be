// Fonts by family and size, characters noted as missing, font atlas jobs between frames,
// and the zoom factor's points and pixels.
#include <gtest/gtest.h>

#include <imgui.h>

#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;

TEST(Fonts, ExactSizesNearestStandInsAndMisses) {
    Harness h;
    Context& ctx = h.ui();
    EXPECT_EQ(ctx.font_for({13, "proportional"}), nullptr);  // nothing registered: the toolkit's default
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ImFont* default_font = atlas.Fonts[0];
    ImFont fake12, fake16;
    ctx.register_font({12, "proportional"}, &fake12);
    ctx.register_font({16, "proportional"}, &fake16);
    EXPECT_EQ(ctx.font_for({12, "proportional"}), &fake12);
    EXPECT_EQ(ctx.font_for({15, "proportional"}), &fake16);  // the nearest, noted as missed
    EXPECT_EQ(ctx.font_for({13, "semibold"}), &fake12);      // an unknown family: proportional, also missed
    const std::vector<FontId> misses = ctx.take_font_misses();
    EXPECT_EQ(misses, (std::vector<FontId>{{15, "proportional"}, {13, "semibold"}, {13, "proportional"}}));
    EXPECT_TRUE(ctx.take_font_misses().empty());
    ctx.register_font_family("monospace", default_font);  // a family for every size
    EXPECT_EQ(ctx.font_for({40, "monospace"}), default_font);
    EXPECT_TRUE(ctx.take_font_misses().empty());
    ctx.clear_fonts();
    EXPECT_EQ(ctx.font_for({12, "proportional"}), nullptr);
}

TEST(Fonts, CharactersNotInTheFontsAreNotedOnce) {
    Harness h;
    Context& ctx = h.ui();
    ctx.note_text("\xE4\xB8\xAD");
    EXPECT_TRUE(ctx.take_missing_glyphs().empty());  // nothing of ours baked: nothing noted
    ctx.register_font({13, "proportional"}, ImGui::GetIO().Fonts->Fonts[0]);  // ASCII only
    ctx.note_text("plain ascii");
    ctx.note_text("\xC3\xA9 \xC4\x81 \xE4\xB8\xAD \xE4\xB8\xAD \xF0\x9F\x98\x80");  // é (baked), ā, 中 twice, an emoji
    EXPECT_EQ(ctx.take_missing_glyphs(), (std::vector<char32_t>{0x101, 0x4E2D}));
    ctx.note_text("\xE4\xB8\xAD");
    EXPECT_TRUE(ctx.take_missing_glyphs().empty());
    ctx.forget_missing_glyphs();
    ctx.note_text("\xE4\xB8\xAD");
    EXPECT_EQ(ctx.take_missing_glyphs().size(), 1u);
}

TEST(Fonts, AtlasJobsRunBeforeTheNextFrame) {
    Harness h;
    int ran = 0;
    h.frame([&](Context& ctx) {
        ctx.request_font_atlas_job({.apply = [&](ImFontAtlas*& atlas) {
            ++ran;
            EXPECT_FALSE(atlas->Locked);  // between frames the atlas may change
        }});
        EXPECT_TRUE(ctx.font_atlas_job_pending());
        EXPECT_EQ(ran, 0);
    });
    h.frame();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(h.font_atlas_rebuilds(), 1);
    h.frame();
    EXPECT_EQ(ran, 1);
}

TEST(Zoom, PointsShrinkAndPixelsGrowWithTheZoomFactor) {
    Harness h;
    h.ui().zoom_factor = 2;
    h.ui().native_pixels_per_point = 1.25f;
    h.ui().font_bake_scale = 2.5f;
    h.frame([](Context& ctx) {
        EXPECT_EQ(ctx.input().screen_rect.max, (Vec2{720, 460}));
        EXPECT_FLOAT_EQ(ImGui::GetIO().DisplayFramebufferScale.x, 2.5f);
        EXPECT_FLOAT_EQ(ImGui::GetIO().FontGlobalScale, 1 / 2.5f);
        EXPECT_FLOAT_EQ(ctx.pixels_per_point(), 2.5f);
    });
}

TEST(Textures, TheFakeHostKeepsWhatItMade) {
    Harness h;
    const std::vector<std::uint8_t> pixels(2 * 3 * 4, 255);
    const std::optional<ImTextureID> t = h.textures().create_rgba(2, 3, pixels);
    ASSERT_TRUE(t);
    EXPECT_EQ(h.textures().find(*t)->height, 3);
    EXPECT_FALSE(h.textures().create_rgba(0, 3, {}));
    EXPECT_FALSE(h.textures().create_rgba(2, 3, std::vector<std::uint8_t>(5)));
    h.textures().destroy(*t);
    EXPECT_EQ(h.textures().live(), 0u);
}

}  // namespace
}  // namespace zantorel::gui
