// The view rules that draw or measure with the toolkit: a chrome control's fill painted
// into a draw list and text measured with the interface fonts.
#include <imgui.h>

#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/settings/view_rules.hpp"

namespace zantorel::gui::settings {

void paint_chrome_fill(Context& ctx, ImDrawList* painter, const Rect& rect, std::uint8_t radius, float hover, float press,
                       bool selected) {
    const ThemePalette palette = theme_palette(ctx).value_or(light_chrome_palette());
    const Color32 fill = chrome_fill_color(hover, press, palette, selected);
    if (fill.a == 0 || !painter) return;
    painter->AddRectFilled(to_toolkit(rect.min), to_toolkit(rect.max), to_toolkit(fill), static_cast<float>(radius));
}

TextWidth toolkit_text_width(Context& ctx, const FontId& font) {
    return [&ctx, font](std::string_view text) { return text_size(ctx, font, text).x; };
}

}  // namespace zantorel::gui::settings
