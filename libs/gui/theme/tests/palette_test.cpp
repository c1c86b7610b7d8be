// The palette, choosing and applying the appearance, and the chrome controls' fill.
#include <gtest/gtest.h>

#include <imgui.h>

#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;

constexpr Color32 hex(std::uint32_t v) {
    return Color32::rgb(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v));
}

TEST(Palette, BothAppearancesHoldTheTableValues) {
    struct Row {
        Swatch swatch;
        std::uint32_t light;
        std::uint32_t dark;
    };
    const Row rows[] = {
        {Swatch::TitleBar, 0xE9E9EB, 0x1B1B1E},       {Swatch::Panel, 0xFFFFFF, 0x26262A},
        {Swatch::SidePanel, 0xFFFFFF, 0x26262A},      {Swatch::Canvas, 0xF1F1F3, 0x19191C},
        {Swatch::Surface, 0xFFFFFF, 0x2E2E33},        {Swatch::Border, 0xDADADE, 0x3C3C43},
        {Swatch::Separator, 0xE8E8EB, 0x333339},      {Swatch::Text, 0x222226, 0xECECEF},
        {Swatch::TextSecondary, 0x5E5E66, 0xAEAEB6},  {Swatch::TextMuted, 0x6B6B73, 0x97979E},
        {Swatch::Icon, 0x44444B, 0xD4D4DA},           {Swatch::Hover, 0xF0F0F3, 0x34343A},
        {Swatch::Pressed, 0xE4E4E9, 0x3E3E45},        {Swatch::SelectedPressed, 0xE6EEFD, 0x233A63},
        {Swatch::Accent, 0x1B63E0, 0x4B8BF5},         {Swatch::AccentText, 0x1755C4, 0x8CB6FA},
        {Swatch::Selected, 0xE3ECFD, 0x243657},       {Swatch::Field, 0xFFFFFF, 0x1E1E22},
        {Swatch::AccentStrong, 0x1B63E0, 0x3D7DEE},
    };
    const ThemePalette light = light_palette(), dark = dark_palette();
    for (const Row& r : rows) {
        EXPECT_EQ(colour(light, r.swatch), hex(r.light)) << static_cast<int>(r.swatch);
        EXPECT_EQ(colour(dark, r.swatch), hex(r.dark)) << static_cast<int>(r.swatch);
    }
    EXPECT_EQ(colour(light, Swatch::Shadow), Color32::black_alpha(34));
    EXPECT_EQ(colour(dark, Swatch::Shadow), Color32::black_alpha(120));
    EXPECT_EQ(light.extra, 6);
    EXPECT_EQ(dark.extra, 6);
    EXPECT_FALSE(light.dark);
    EXPECT_TRUE(dark.dark);
}

TEST(Palette, TheEffectiveDarkFlagFollowsTheChoiceThenTheSystem) {
    struct Case {
        ThemePreference choice;
        SystemTheme system;
        bool dark;
    };
    const Case cases[] = {
        {ThemePreference::Dark, SystemTheme::Light, true},     {ThemePreference::Light, SystemTheme::Dark, false},
        {ThemePreference::System, SystemTheme::Dark, true},    {ThemePreference::System, SystemTheme::Light, false},
        {ThemePreference::System, SystemTheme::Unknown, false},
    };
    for (const Case& c : cases) EXPECT_EQ(effective_dark(c.choice, c.system), c.dark);
}

TEST(Palette, ThemeIsAppliedOnTheFirstFrameAndThenOnlyOnAChange) {
    Harness h;
    EXPECT_FALSE(theme_palette(h.ui()).has_value());
    EXPECT_EQ(palette_or_light(h.ui()), light_palette());  // widgets paint light before any theme

    ThemeState state;
    EXPECT_TRUE(refresh_theme(h.ui(), state, ThemePreference::Light, SystemTheme::Dark));
    EXPECT_EQ(theme_palette(h.ui()), light_palette());
    // The system turning dark while the choice is "light" changes nothing.
    EXPECT_FALSE(refresh_theme(h.ui(), state, ThemePreference::Light, SystemTheme::Dark));
    // "System" with no report stays light; a dark report applies the dark palette once.
    EXPECT_FALSE(refresh_theme(h.ui(), state, ThemePreference::System, SystemTheme::Unknown));
    EXPECT_TRUE(refresh_theme(h.ui(), state, ThemePreference::System, SystemTheme::Dark));
    EXPECT_EQ(theme_palette(h.ui()), dark_palette());
    EXPECT_FALSE(refresh_theme(h.ui(), state, ThemePreference::System, SystemTheme::Dark));
    EXPECT_FALSE(refresh_theme(h.ui(), state, ThemePreference::Dark, SystemTheme::Light));
}

TEST(Palette, AppliedThemeWritesTheToolkitStyleForBothAppearances) {
    Harness h;
    apply_theme(h.ui(), true);
    for (const Style* s : {&h.ui().styles().dark, &h.ui().styles().light}) {
        EXPECT_EQ(s->toolkit.get().WindowRounding, 10);
        EXPECT_EQ(s->toolkit.get().PopupRounding, 8);
        EXPECT_EQ(s->toolkit.get().FrameRounding, 6);
        EXPECT_EQ(s->toolkit.get().WindowBorderSize, 1);
        EXPECT_EQ(s->item_spacing, (Vec2{8, 6}));
        EXPECT_EQ(s->button_padding, (Vec2{10, 5}));
        EXPECT_FLOAT_EQ(s->tooltip_delay, 0.35f);
        EXPECT_FALSE(s->scroll.floating);
        EXPECT_EQ(s->scroll.bar_width, 8);
        EXPECT_EQ(s->window_shadow.offset, (Vec2{0, 8}));
        EXPECT_EQ(s->window_shadow.blur, 28);
        EXPECT_EQ(s->window_shadow.color, Color32::black_alpha(110));
        EXPECT_EQ(s->popup_shadow.offset, (Vec2{0, 4}));
        EXPECT_EQ(s->popup_shadow.color, Color32::black_alpha(90));
        EXPECT_EQ(s->text_font(TextStyle::Heading), (FontId{17, "semibold"}));
        EXPECT_EQ(s->text_font(TextStyle::Body), (FontId{13, "proportional"}));
        EXPECT_EQ(s->text_font(TextStyle::Small), (FontId{11, "proportional"}));
    }
    h.frame([](Context&) {
        const ImGuiStyle& s = ImGui::GetStyle();
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_WindowBg]), IM_COL32(0x2E, 0x2E, 0x33, 255));
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_Text]), IM_COL32(0xEC, 0xEC, 0xEF, 255));
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_FrameBg]), IM_COL32(0x1E, 0x1E, 0x22, 255));
        EXPECT_EQ(s.ScrollbarSize, 8);
    });
    apply_theme(h.ui(), false);
    EXPECT_EQ(h.ui().style().window_shadow.color, Color32::black_alpha(38));
    EXPECT_EQ(h.ui().style().popup_shadow.color, Color32::black_alpha(30));
}

TEST(ChromeFill, RestHoverPressAndSelectedColours) {
    const ThemePalette p = light_palette();
    EXPECT_EQ(chrome_fill_color(0, 0, p, false).a, 0);  // invisible at rest
    EXPECT_EQ(chrome_fill_color(1, 0, p, false), colour(p, Swatch::Hover));
    for (float hover : {0.0f, 0.4f, 1.0f}) EXPECT_EQ(chrome_fill_color(hover, 1, p, false), colour(p, Swatch::Pressed));
    EXPECT_EQ(chrome_fill_color(0, 0, p, true), colour(p, Swatch::Selected));
    EXPECT_EQ(chrome_fill_color(1, 0, p, true), hex(0xC3D6F8));
    EXPECT_EQ(chrome_fill_color(0.5f, 1, p, true), colour(p, Swatch::SelectedPressed));
}

TEST(ChromeFill, HalfwayMixesStayPremultipliedAndDrawInTheirOwnHue) {
    // Mixing from transparent keeps the colour premultiplied: drawn, it is the hover
    // colour at half opacity, not a dark grey.
    const Color32 half = chrome_fill_color(0.5f, 0, light_palette(), false);
    EXPECT_EQ(half, (Color32{120, 120, 122, 128}));
    const ImVec4 drawn = ImGui::ColorConvertU32ToFloat4(to_toolkit(half));
    EXPECT_NEAR(drawn.x * 255, 0xF0, 1.0);
    EXPECT_NEAR(drawn.z * 255, 0xF3, 1.0);
    EXPECT_NEAR(drawn.w * 255, 128, 0.5);
    EXPECT_EQ(mix(Color32::rgb(0, 0, 0), Color32::rgb(255, 255, 255), 0.5f), (Color32{128, 128, 128, 255}));
    EXPECT_EQ(scale_channels(Color32::rgb(27, 99, 224), 0.45f), (Color32{12, 45, 101, 115}));
}

TEST(ChromeFill, AnimationRunsOverItsTimesAndJumpsWithMotionOff) {
    Harness h;
    Response r;
    r.id = id_of("chrome-test");
    ChromeProgress p;
    h.frame([&](Context& ctx) { p = animate_chrome_button(ctx, r); });
    EXPECT_EQ(p.hover, 0);
    r.hovered = true;
    h.frame([&](Context& ctx) { p = animate_chrome_button(ctx, r); }, 0.06);
    // Half of 0.12 s, eased out: 0.5 * (2 - 0.5).
    EXPECT_NEAR(p.hover, 0.75f, 0.02f);
    EXPECT_EQ(p.press, 0);
    r.held = true;
    h.frame([&](Context& ctx) { p = animate_chrome_button(ctx, r); }, 0.03);
    EXPECT_NEAR(p.press, 0.75f, 0.02f);

    set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
    r.hovered = r.held = false;
    h.frame([&](Context& ctx) { p = animate_chrome_button(ctx, r); }, 0.001);
    EXPECT_EQ(p.hover, 0);
    EXPECT_EQ(p.press, 0);
    r.hovered = r.held = true;
    h.frame([&](Context& ctx) { p = animate_chrome_button(ctx, r); }, 0.001);
    EXPECT_EQ(p.hover, 1);
    EXPECT_EQ(p.press, 1);
}

}  // namespace
}  // namespace zantorel::gui
