#include "zantorel/gui/theme/palette.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "zantorel/gui/input/animation.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui {

namespace {

constexpr Color32 hex(std::uint32_t rgb) {
    return Color32::rgb(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                        static_cast<std::uint8_t>(rgb));
}

ThemePalette make_palette(bool dark, const std::uint32_t (&rgb)[swatch_count - 1], std::uint8_t shadow_alpha) {
    ThemePalette p;
    for (std::size_t i = 0; i + 1 < swatch_count; ++i) p.colours[i] = hex(rgb[i]);
    p.colours[static_cast<std::size_t>(Swatch::Shadow)] = Color32::black_alpha(shadow_alpha);
    p.extra = control_radius;
    p.dark = dark;
    return p;
}

constexpr std::uint32_t light_rgb[swatch_count - 1] = {
    0xE9E9EB, 0xFFFFFF, 0xFFFFFF, 0xF1F1F3, 0xFFFFFF, 0xDADADE, 0xE8E8EB, 0x222226, 0x5E5E66, 0x6B6B73,
    0x44444B, 0xF0F0F3, 0xE4E4E9, 0xE6EEFD, 0x1B63E0, 0x1755C4, 0xE3ECFD, 0xFFFFFF, 0x1B63E0,
};
constexpr std::uint32_t dark_rgb[swatch_count - 1] = {
    0x1B1B1E, 0x26262A, 0x26262A, 0x19191C, 0x2E2E33, 0x3C3C43, 0x333339, 0xECECEF, 0xAEAEB6, 0x97979E,
    0xD4D4DA, 0x34343A, 0x3E3E45, 0x233A63, 0x4B8BF5, 0x8CB6FA, 0x243657, 0x1E1E22, 0x3D7DEE,
};

std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

float ease_out(float x) { return x * (2 - x); }

// The toolkit's colours derived from the palette.
void write_colours(ImGuiStyle& s, const ThemePalette& p) {
    auto set = [&](ImGuiCol_ slot, Color32 c) { s.Colors[slot] = to_toolkit_vec4(c); };
    const Color32 none{};
    set(ImGuiCol_Text, colour(p, Swatch::Text));
    set(ImGuiCol_TextDisabled, colour(p, Swatch::TextMuted));
    set(ImGuiCol_WindowBg, colour(p, Swatch::Surface));
    set(ImGuiCol_ChildBg, none);
    set(ImGuiCol_PopupBg, colour(p, Swatch::Surface));
    set(ImGuiCol_Border, colour(p, Swatch::Border));
    set(ImGuiCol_BorderShadow, none);
    set(ImGuiCol_FrameBg, colour(p, Swatch::Field));
    set(ImGuiCol_FrameBgHovered, colour(p, Swatch::Hover));
    set(ImGuiCol_FrameBgActive, colour(p, Swatch::Pressed));
    set(ImGuiCol_TitleBg, colour(p, Swatch::Panel));
    set(ImGuiCol_TitleBgActive, colour(p, Swatch::Panel));
    set(ImGuiCol_TitleBgCollapsed, colour(p, Swatch::Panel));
    set(ImGuiCol_MenuBarBg, colour(p, Swatch::Panel));
    set(ImGuiCol_ScrollbarBg, none);
    set(ImGuiCol_ScrollbarGrab, mix(none, colour(p, Swatch::TextMuted), 0.45f));
    set(ImGuiCol_ScrollbarGrabHovered, mix(none, colour(p, Swatch::TextMuted), 0.7f));
    set(ImGuiCol_ScrollbarGrabActive, colour(p, Swatch::TextSecondary));
    set(ImGuiCol_CheckMark, colour(p, Swatch::Accent));
    set(ImGuiCol_SliderGrab, colour(p, Swatch::Accent));
    set(ImGuiCol_SliderGrabActive, colour(p, Swatch::AccentStrong));
    set(ImGuiCol_Button, none);  // the weak fill of idle widgets is transparent
    set(ImGuiCol_ButtonHovered, colour(p, Swatch::Hover));
    set(ImGuiCol_ButtonActive, colour(p, Swatch::Pressed));
    set(ImGuiCol_Header, colour(p, Swatch::Selected));
    set(ImGuiCol_HeaderHovered, colour(p, Swatch::Hover));
    set(ImGuiCol_HeaderActive, colour(p, Swatch::Pressed));
    set(ImGuiCol_Separator, colour(p, Swatch::Separator));
    set(ImGuiCol_SeparatorHovered, colour(p, Swatch::Accent));
    set(ImGuiCol_SeparatorActive, colour(p, Swatch::Accent));
    set(ImGuiCol_ResizeGrip, none);
    set(ImGuiCol_ResizeGripHovered, colour(p, Swatch::Hover));
    set(ImGuiCol_ResizeGripActive, colour(p, Swatch::Pressed));
    set(ImGuiCol_Tab, colour(p, Swatch::Panel));
    set(ImGuiCol_TabHovered, colour(p, Swatch::Hover));
    set(ImGuiCol_TabActive, colour(p, Swatch::Selected));
    set(ImGuiCol_TabUnfocused, colour(p, Swatch::Panel));
    set(ImGuiCol_TabUnfocusedActive, colour(p, Swatch::Selected));
    set(ImGuiCol_TableHeaderBg, colour(p, Swatch::Panel));
    set(ImGuiCol_TableBorderStrong, colour(p, Swatch::Border));
    set(ImGuiCol_TableBorderLight, colour(p, Swatch::Separator));
    set(ImGuiCol_TableRowBg, none);
    set(ImGuiCol_TableRowBgAlt, colour(p, Swatch::Hover));  // the faint striping
    set(ImGuiCol_TextSelectedBg, colour(p, Swatch::Selected));
    set(ImGuiCol_DragDropTarget, colour(p, Swatch::Accent));
    set(ImGuiCol_NavHighlight, colour(p, Swatch::Accent));  // the selection outline and focus ring
    s.Colors[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 100.0f / 255.0f);
}

// The toolkit style of an appearance: the layer's base style of that appearance with
// the palette's colours, corner radii, outlines and shadows.
Style themed_style(const ThemePalette& p) {
    Style s = p.dark ? Style::dark_style() : Style::light();
    write_colours(s.toolkit.get(), p);
    ImGuiStyle& t = s.toolkit.get();
    t.FrameRounding = control_radius;
    t.GrabRounding = control_radius;
    t.TabRounding = control_radius;
    t.ScrollbarRounding = control_radius;
    t.ChildRounding = control_radius;
    t.WindowRounding = 10;
    t.PopupRounding = 8;
    t.WindowBorderSize = 1;
    t.PopupBorderSize = 1;
    t.FrameBorderSize = 0;
    s.window_shadow = {{0, 8}, 28, 0, Color32::black_alpha(p.dark ? 110 : 38)};
    s.popup_shadow = {{0, 4}, 16, 0, Color32::black_alpha(p.dark ? 90 : 30)};
    // Spacing, tooltips and text styles.
    s.item_spacing = {8, 6};
    s.button_padding = {10, 5};
    s.tooltip_delay = 0.35f;
    // Scroll bars are 8 points wide and take their own column (the toolkit has no
    // floating bars); they use the foreground colours above.
    s.scroll.floating = false;
    s.scroll.bar_width = 8;
    s.scroll.floating_width = 3;
    s.scroll.foreground_colour = true;
    s.text_styles[TextStyle::Body] = {13, "proportional"};
    s.text_styles[TextStyle::Button] = {13, "proportional"};
    s.text_styles[TextStyle::Small] = {11, "proportional"};
    s.text_styles[TextStyle::Heading] = {17, "semibold"};
    return s;
}

}  // namespace

ThemePalette light_palette() { return make_palette(false, light_rgb, 34); }
ThemePalette dark_palette() { return make_palette(true, dark_rgb, 120); }
ThemePalette palette_for(bool dark) { return dark ? dark_palette() : light_palette(); }

WidgetId theme_id() {
    static const WidgetId id = id_of("zantorel-theme");
    return id;
}

ThemePalette palette_or_light(Context& ctx) {
    // Asked for by every widget in every frame.
    thread_local KeptLookup<const ThemePalette> found;
    static const ThemePalette light = light_palette();
    const ThemePalette* stored =
        found.get(ctx.memory(), [](IdMemory& memory) { return memory.peek<ThemePalette>(theme_id()); });
    return stored ? *stored : light;
}

Color32 mix(Color32 a, Color32 b, float t) {
    auto m = [t](std::uint8_t x, std::uint8_t y) {
        return channel(static_cast<float>(x) * (1 - t) + static_cast<float>(y) * t);
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

Color32 scale_channels(Color32 c, float factor) {
    return {channel(c.r * factor), channel(c.g * factor), channel(c.b * factor), channel(c.a * factor)};
}

bool effective_dark(ThemePreference choice, SystemTheme system) {
    switch (choice) {
        case ThemePreference::Dark: return true;
        case ThemePreference::Light: return false;
        case ThemePreference::System: return system == SystemTheme::Dark;
    }
    return false;
}

void apply_theme(Context& ctx, bool dark) {
    const ThemePalette palette = palette_for(dark);
    ctx.memory().insert(theme_id(), palette);
    const Style style = themed_style(palette);
    // Both of the layer's styles get the same look, so its own switching between them
    // changes nothing.
    Styles& styles = ctx.styles();
    const ThemePreference preference = styles.preference;
    Style light = style, dark_style = style;
    light.animation_time = styles.light.animation_time;
    light.scroll_animation = styles.light.scroll_animation;
    dark_style.animation_time = styles.dark.animation_time;
    dark_style.scroll_animation = styles.dark.scroll_animation;
    styles.light = light;
    styles.dark = dark_style;
    styles.preference = preference;
    if (ImGui::GetCurrentContext()) apply_to_toolkit(ctx.style());
}

bool refresh_theme(Context& ctx, ThemeState& state, ThemePreference choice, SystemTheme system) {
    bool applied = false;
    if (!state.applied_once) {
        apply_theme(ctx, state.dark);
        state.applied_once = true;
        applied = true;
    }
    const bool dark = effective_dark(choice, system);
    if (dark != state.dark) {
        state.dark = dark;
        apply_theme(ctx, dark);
        applied = true;
    }
    return applied;
}

Color32 chrome_fill_color(float hover, float press, const ThemePalette& palette, bool selected) {
    if (!selected) {
        const Color32 hovered = mix(Color32{}, colour(palette, Swatch::Hover), hover);
        return mix(hovered, colour(palette, Swatch::Pressed), press);
    }
    const Color32 sel = colour(palette, Swatch::Selected);
    const Color32 hovered = mix(sel, mix(sel, colour(palette, Swatch::Accent), 0.16f), hover);
    return mix(hovered, colour(palette, Swatch::SelectedPressed), press);
}

ChromeProgress animate_chrome_button(Context& ctx, const Response& response) {
    const bool motion = ctx.style().animation_time > 0;
    const bool hover_target = response.hovered || response.held;
    const BoolPair p = animate_bool_pair(ctx, response.id, hover_target, motion ? 0.12f : 0, response.held,
                                         motion ? 0.06f : 0);
    return {ease_out(p.first), ease_out(p.second)};
}

void paint_chrome_fill(Context& ctx, ImDrawList* list, ChromeProgress progress, Rect rect, float radius, bool selected) {
    const Color32 fill = chrome_fill_color(progress.hover, progress.press, palette_or_light(ctx), selected);
    if (fill.a == 0) return;
    list->AddRectFilled(to_toolkit(rect.min), to_toolkit(rect.max), to_toolkit(fill), radius);
}

}  // namespace zantorel::gui
