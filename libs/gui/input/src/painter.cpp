#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "zantorel/gui/input/painter.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui {

namespace {

void paint_shadow_layers(ImDrawList* list, Rect rect, float rounding, const Shadow& shadow) {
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

bool whole(float v) { return std::isfinite(v) && v == std::floor(v); }

}  // namespace

void paint_soft_shadow(ImDrawList* list, Rect rect, float rounding, const Shadow& shadow) {
    if (shadow.color.a == 0) return;
    paint_shadow_layers(list, rect, rounding, shadow);
}

std::optional<Rect> shadow_hole(Rect box, Rect clip, Vec2 framebuffer_scale) {
    // The renderer's scissor boxes are whole pixels: the bands meet exactly only where
    // the clip and the hole fall on whole pixels too.
    if (!whole(framebuffer_scale.x) || !whole(framebuffer_scale.y)) return std::nullopt;
    for (float v : {clip.min.x, clip.min.y, clip.max.x, clip.max.y})
        if (!whole(v)) return std::nullopt;
    // A pixel inside the hole lies a whole pixel inside the box, so the box's fill
    // covers it however the box's edges fall on the pixel grid.
    Rect hole{{std::ceil(box.min.x) + 1, std::ceil(box.min.y) + 1}, {std::floor(box.max.x) - 1, std::floor(box.max.y) - 1}};
    hole.min = {std::max(hole.min.x, clip.min.x), std::max(hole.min.y, clip.min.y)};
    hole.max = {std::min(hole.max.x, clip.max.x), std::min(hole.max.y, clip.max.y)};
    if (hole.width() <= 0 || hole.height() <= 0) return std::nullopt;
    return hole;
}

std::vector<Rect> bands_around(Rect clip, Rect hole) {
    std::vector<Rect> bands{Rect{clip.min, {clip.max.x, hole.min.y}},
                            Rect{{clip.min.x, hole.max.y}, clip.max},
                            Rect{{clip.min.x, hole.min.y}, {hole.min.x, hole.max.y}},
                            Rect{{hole.max.x, hole.min.y}, {clip.max.x, hole.max.y}}};
    std::erase_if(bands, [](const Rect& b) { return b.width() <= 0 || b.height() <= 0; });
    return bands;
}

void paint_soft_shadow_around(ImDrawList* list, Rect box, const Shadow& shadow) {
    if (shadow.color.a == 0) return;
    const Rect clip = rect_from_toolkit(list->GetClipRectMin(), list->GetClipRectMax());
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    const std::optional<Rect> hole = shadow_hole(box, clip, {scale.x, scale.y});
    if (!hole) {
        paint_shadow_layers(list, box, 0, shadow);
        return;
    }
    // The bands do not overlap, so every pixel outside the hole takes the layers in the
    // same order as one unclipped pass would give it.
    for (const Rect& band : bands_around(clip, *hole)) {
        list->PushClipRect(to_toolkit(band.min), to_toolkit(band.max), false);
        paint_shadow_layers(list, box, 0, shadow);
        list->PopClipRect();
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
