#include <algorithm>
#include <cmath>

#include "zantorel/gui/input/painter.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui {

void paint_soft_shadow(ImDrawList* list, Rect rect, float rounding, const Shadow& shadow) {
    if (shadow.color.a == 0) return;
    const Rect base = rect.expanded(shadow.spread).translated(shadow.offset);
    if (shadow.blur <= 0) {
        list->AddRectFilled(to_toolkit(base.min), to_toolkit(base.max), to_toolkit(shadow.color), rounding);
        return;
    }
    // The toolkit has no blur: stack rounded rectangles from the outer edge of the
    // blur inwards, each adding a share of the colour, so the shadow fades outwards.
    const int layers = std::clamp(static_cast<int>(std::ceil(shadow.blur / 1.5f)), 2, 24);
    const Color32 share = shadow.color.scaled_alpha(1.0f / static_cast<float>(layers));
    for (int i = 0; i < layers; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(layers - 1);  // 0 outermost .. 1 innermost
        const float grow = shadow.blur * (0.5f - t);
        const Rect r = base.expanded(grow);
        if (r.width() <= 0 || r.height() <= 0) continue;
        list->AddRectFilled(to_toolkit(r.min), to_toolkit(r.max), to_toolkit(share), std::max(0.0f, rounding + grow));
    }
}

void paint_soft_shadow(ImDrawList* list, const ThemePalette& palette, Rect rect, float opacity, float fade) {
    const float strength = (1 - fade) * opacity;
    if (!(strength > 0.04f)) return;
    constexpr std::size_t shadow_index = 19;
    const Color32 base = palette.colours[shadow_index];
    auto channel = [k = 0.85f * strength](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v * k + 0.5f), 0, 255));
    };
    Shadow shadow;
    shadow.offset = {0, 3};
    shadow.blur = std::clamp(strength * 14, 0.0f, 255.0f);
    shadow.color = {channel(base.r), channel(base.g), channel(base.b), channel(base.a)};
    paint_soft_shadow(list, rect, 10, shadow);
}

void paint_frame(ImDrawList* list, Rect rect, const Frame& frame) {
    paint_soft_shadow(list, rect, frame.rounding, frame.shadow);
    list->AddRectFilled(to_toolkit(rect.min), to_toolkit(rect.max), to_toolkit(frame.fill), frame.rounding);
    if (frame.border_width > 0 && frame.border.a > 0) {
        const float inset = frame.border_width / 2;
        list->AddRect(to_toolkit(rect.min + Vec2{inset, inset}), to_toolkit(rect.max - Vec2{inset, inset}),
                      to_toolkit(frame.border), frame.rounding, 0, frame.border_width);
    }
}

}  // namespace zantorel::gui
