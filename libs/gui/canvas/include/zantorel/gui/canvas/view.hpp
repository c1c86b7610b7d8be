// The canvas's toolkit side: painting rasters onto drawn pages, the organise grid's
// gap marker, reading the middle-button drag and the page view's keys from the toolkit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "zantorel/gui/canvas/gestures.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"

struct ImDrawList;

namespace zantorel::gui::canvas {

// The toolkit's id of a texture.
ToolkitTexture toolkit_texture(std::uint64_t id);

// Paints the whole texture into the part (l, t, r, b) of the page, in page fractions.
void paint_rotated_texture(const DrawnPage& page, ImDrawList* painter, std::uint64_t texture, float l, float t,
                           float r, float b);
// Paints an image placed at the PDF rectangle `rect` turned by `rotation`, tinted.
void paint_placed_image(const DrawnPage& page, ImDrawList* painter, std::uint64_t texture,
                        const PageGeometry& geometry, std::array<double, 4> rect, int rotation, Color32 tint);

// The "+" between page cards of the organise grid, at `point`; `label` is its
// accessible label and tooltip. Whether it was clicked.
bool organise_gap_marker(Context& ui, std::uint64_t salt, Vec2 point, float gap_height, const std::string& label,
                         const ThemePalette& palette);

// The middle-button drag of the page view in the current toolkit window, whose page
// area is `area`: the distance to scroll in this frame.
Vec2 middle_button_pan(GestureState& state, Context& ui, const Rect& area);
// The grabbing hand while a drag runs.
void show_pan_pointer(const GestureState& state, Context& ui, const Rect& area);

// The page view's keys, with the keyboard focus read from the toolkit.
void handle_view_keys(DocumentTab& tab, Context& ui);

}  // namespace zantorel::gui::canvas
