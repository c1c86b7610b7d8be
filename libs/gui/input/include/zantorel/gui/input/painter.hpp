// Drawing helpers the toolkit lacks: a soft shadow (the toolkit has no blur) and a
// framed box with fill, border, rounding and shadow.
#pragma once

#include <optional>
#include <vector>

#include <imgui.h>

#include "zantorel/gui/input/style.hpp"

namespace zantorel::gui {

// Paints `shadow` for a box `rect` with corner radius `rounding` as layered,
// fading rounded rectangles. Paint the box itself afterwards.
void paint_soft_shadow(ImDrawList* list, Rect rect, float rounding, const Shadow& shadow);

// The same shadow for an opaque, square-cornered box painted right after it: the part
// the box will cover is left out, so the renderer shades only the ring that shows.
// The pixels are those of paint_soft_shadow followed by the box.
void paint_soft_shadow_around(ImDrawList* list, Rect box, const Shadow& shadow);
// The region left out: a whole pixel inside `box` and within `clip`, on whole
// coordinates; none where the clip or the framebuffer scale is fractional, or the box
// too small.
std::optional<Rect> shadow_hole(Rect box, Rect clip, Vec2 framebuffer_scale);
// `clip` less `hole` as up to four bands that do not overlap.
std::vector<Rect> bands_around(Rect clip, Rect hole);

// The shadow under a raised surface (menus, popups) that fades in or out: strength
// (1 - fade) x opacity; nothing below 0.04. Drawn 3 points down with corner radius 10 in the
// palette's shadow colour.
void paint_soft_shadow(ImDrawList* list, const ThemePalette& palette, Rect rect, float opacity, float fade);

struct Frame {
    Color32 fill;
    Color32 border;
    float border_width = 0;
    float rounding = 0;
    Shadow shadow;
};
// Shadow, fill, then border.
void paint_frame(ImDrawList* list, Rect rect, const Frame& frame);

}  // namespace zantorel::gui
