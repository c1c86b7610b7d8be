// Stand-ins for the themed widgets: plain toolkit buttons in the palette's colours; the
// icons are the interface's own.
#include "palette_buttons.hpp"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::canvas {

namespace {

const FontId kButtonFont{12.5f, "medium"};
constexpr float kButtonHeight = 28;
constexpr float kButtonPadding = 26;

}  // namespace

ThemePalette light_palette() {
    ThemePalette p;
    p.colours = {Color32::rgb(233, 233, 235), Color32::rgb(255, 255, 255), Color32::rgb(255, 255, 255),
                 Color32::rgb(241, 241, 243), Color32::rgb(255, 255, 255), Color32::rgb(218, 218, 222),
                 Color32::rgb(232, 232, 235), Color32::rgb(34, 34, 38),    Color32::rgb(94, 94, 102),
                 Color32::rgb(107, 107, 115), Color32::rgb(68, 68, 75),    Color32::rgb(240, 240, 243),
                 Color32::rgb(228, 228, 233), Color32::rgb(230, 238, 253), Color32::rgb(27, 99, 224),
                 Color32::rgb(23, 85, 196),   Color32::rgb(227, 236, 253), Color32::rgb(255, 255, 255),
                 Color32::rgb(27, 99, 224),   Color32::black_alpha(34)};
    p.dark = false;
    return p;
}

ThemePalette palette_or_light(Context& ui) { return theme_palette(ui).value_or(light_palette()); }

float pixels_per_point(Context&) {
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    return scale > 0 && std::isfinite(scale) ? scale : 1.0f;
}

ImFont* font_of(Context& ui, const FontId& font) {
    if (ImFont* f = ui.font_for(font)) return f;
    return ImGui::GetFont();
}

float line_height(Context&, const FontId& font) { return font.size; }

float action_button_width(Context& ui, std::string_view label) {
    return text_size(ui, kButtonFont, label).x + kButtonPadding;
}

bool action_button(Context& ui, std::string_view label, bool primary, const ThemePalette& palette) {
    const std::string text(label);
    const Color32 fill = primary ? role(palette, Role::Accent) : role(palette, Role::Surface);
    const Color32 ink = primary ? Color32::rgb(255, 255, 255) : role(palette, Role::Text);
    ImGui::PushStyleColor(ImGuiCol_Button, to_toolkit(fill));
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit(ink));
    ImGui::PushStyleColor(ImGuiCol_Border, to_toolkit(role(palette, Role::Stroke)));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, kButtonHeight / 2);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, primary ? 0.0f : 1.0f);
    const bool clicked = ImGui::Button(text.c_str(), ImVec2(action_button_width(ui, label), kButtonHeight));
    report_last_item(ui, WidgetRole::Button, label);
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(3);
    return clicked;
}

bool icon_button(Context& ui, std::string_view icon, float size, std::string_view tooltip, const ThemePalette& palette) {
    ImGui::PushID(icon.data(), icon.data() + icon.size());
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("icon-button", ImVec2(size, size));
    const bool hovered = ImGui::IsItemHovered();
    report_last_item(ui, WidgetRole::Button, tooltip.empty() ? icon : tooltip);
    ImGui::PopID();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const Rect r{from_toolkit(at), from_toolkit(at) + Vec2{size, size}};
    if (hovered) painter->AddRectFilled(to_toolkit(r.min), to_toolkit(r.max), to_toolkit(palette.colours[11]), 4);
    paint_icon(ui, painter, r, icon, size * 0.6f, role(palette, Role::Text));
    if (hovered && !tooltip.empty() && tooltip_due(ui)) ImGui::SetTooltip("%s", std::string(tooltip).c_str());
    return clicked;
}

std::optional<std::string> elide_to_width(Context& ui, const FontId& font, std::string_view text, float width) {
    if (!(width > 0) || !std::isfinite(width)) return std::nullopt;
    if (text_size(ui, font, text).x <= width) return std::string(text);
    constexpr std::string_view ellipsis = "\xE2\x80\xA6";
    const std::u32string chars = base::decode_utf8(text);
    auto prefix = [&](std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) base::append_utf8(out, chars[i]);
        return out + std::string(ellipsis);
    };
    // The longest prefix that fits with the ellipsis: widths grow with the prefix.
    std::size_t lo = 0, hi = chars.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (text_size(ui, font, prefix(mid)).x <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    std::string best = prefix(lo);
    if (text_size(ui, font, best).x <= width) return best;
    return std::nullopt;
}

}  // namespace zantorel::gui::canvas
