#include "zantorel/gui/input/style.hpp"

#include <imgui.h>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

ToolkitStyle::ToolkitStyle() : style_(std::make_unique<ImGuiStyle>()) {}
ToolkitStyle::ToolkitStyle(const ToolkitStyle& other) : style_(std::make_unique<ImGuiStyle>(*other.style_)) {}
ToolkitStyle& ToolkitStyle::operator=(const ToolkitStyle& other) {
    *style_ = *other.style_;
    return *this;
}
ToolkitStyle::~ToolkitStyle() = default;

namespace {

std::map<TextStyle, FontId> default_text_styles() {
    return {
        {TextStyle::Small, {9, "proportional"}},      {TextStyle::Body, {12.5f, "proportional"}},
        {TextStyle::Monospace, {12, "monospace"}},    {TextStyle::Button, {12.5f, "proportional"}},
        {TextStyle::Heading, {18, "proportional"}},
    };
}

Style base_style(bool dark) {
    Style s;
    s.dark = dark;
    if (dark)
        ImGui::StyleColorsDark(&s.toolkit.get());
    else
        ImGui::StyleColorsLight(&s.toolkit.get());
    s.text_styles = default_text_styles();
    const std::uint8_t shadow_alpha = dark ? 96 : 25;
    s.window_shadow = {{10, 20}, 15, 0, Color32::black_alpha(shadow_alpha)};
    s.popup_shadow = {{6, 10}, 8, 0, Color32::black_alpha(shadow_alpha)};
    return s;
}

}  // namespace

Style Style::light() { return base_style(false); }
Style Style::dark_style() { return base_style(true); }

FontId Style::text_font(TextStyle s) const {
    auto it = text_styles.find(s);
    return it == text_styles.end() ? FontId{} : it->second;
}

bool Styles::dark_in_use() const {
    switch (preference) {
        case ThemePreference::Dark: return true;
        case ThemePreference::Light: return false;
        case ThemePreference::System: break;
    }
    switch (system) {
        case SystemTheme::Dark: return true;
        case SystemTheme::Light: return false;
        case SystemTheme::Unknown: break;
    }
    return fallback_dark;
}

std::optional<ThemePalette> theme_palette(Context& ctx) {
    return ctx.memory().get<ThemePalette>(id_of("zantorel-theme"));
}

void apply_chrome_style(Context& ctx) {
    Style& s = ctx.styles().in_use();
    s.item_spacing = {8, 6};
    s.button_padding = {10, 5};
    s.menu_margin = 6;
    s.scroll.floating = true;
    s.scroll.bar_width = 8;
    s.scroll.floating_width = 3;
    s.scroll.foreground_colour = true;
    s.tooltip_delay = 0.35f;
    s.text_styles[TextStyle::Body] = {13, "proportional"};
    s.text_styles[TextStyle::Button] = {13, "proportional"};
    s.text_styles[TextStyle::Small] = {11, "proportional"};
    s.text_styles[TextStyle::Heading] = {17, "semibold"};
}

void set_motion_style(Context& ctx, float animation_time, float scroll_min, float scroll_max, float points_per_second) {
    for (Style* s : {&ctx.styles().dark, &ctx.styles().light}) {
        s->animation_time = animation_time;
        s->scroll_animation = {scroll_min, scroll_max, points_per_second};
    }
}

void set_line_scroll_speed(Context& ctx, float points_per_line) { ctx.input().line_scroll_speed = points_per_line; }

void disable_keyboard_zoom(Context& ctx) { ctx.keyboard_zoom = false; }

void apply_to_toolkit(const Style& style) {
    ImGuiStyle& s = ImGui::GetStyle();
    s = style.toolkit.get();
    s.ItemSpacing = {style.item_spacing.x, style.item_spacing.y};
    s.FramePadding = {style.button_padding.x, style.button_padding.y};
    s.ScrollbarSize = style.scroll.bar_width;
    s.Colors[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 100.0f / 255.0f);  // the modal backdrop
}

}  // namespace zantorel::gui
