// Small pieces of interface logic that many views share: the background of a chrome
// control, ordering items by their distance from a point, choosing the form fields a
// form action names, and labels fitted to a width.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/input/types.hpp"

struct ImDrawList;

namespace zantorel::gui::settings {

// The fill of a chrome control for its hover and press progress (each 0 to 1). Not
// selected: from transparent toward the hover colour, then toward the pressed colour;
// selected: from the selection colour toward it mixed 16 % toward the accent, then
// toward the selected-and-pressed colour. Every channel, alpha included, is mixed as
// start × (1 − t) + end × t, rounded and clamped.
Color32 chrome_fill_color(float hover, float press, const ThemePalette& palette, bool selected);
// The light palette's colours that chrome controls use, when no palette is stored yet.
ThemePalette light_chrome_palette();
// Paints the background of a chrome control with the stored palette (the light one
// when none is stored): nothing when the fill is fully transparent, else the
// rectangle filled with the corner radius and no outline.
void paint_chrome_fill(Context& ctx, ImDrawList* painter, const Rect& rect, std::uint8_t radius, float hover, float press,
                       bool selected);

// The squared distance from a point to a rectangle (0 inside or on its edge), infinite
// for a rectangle whose minimum lies beyond its maximum.
float squared_distance_to_rect(Vec2 point, const Rect& rect);
// Orders two rectangles by their distance from the point, nearer first, in the total
// order of floats (every finite value before infinity, infinity before NaN).
std::weak_ordering compare_by_distance_to_point(Vec2 point, const Rect& a, const Rect& b);

// A listed name selects the field of exactly that name and its descendants ("a"
// selects "a" and "a.b", not "ab"), byte for byte.
bool field_in_list(std::string_view full_name, std::span<const std::string> names);
bool field_not_in_list(std::string_view full_name, std::span<const std::string> names);

// The width of a text on one line: the toolkit's measure in the views, a fixed width per
// character in tests/view_rules_test.cpp.
using TextWidth = std::function<float(std::string_view)>;

inline constexpr std::size_t kFitCharacterLimit = 64;
// The text when it has at most 64 characters and fits; otherwise its first characters
// (at most 63) followed by "…", as many as fit, or "…" alone.
std::string fit_to_width(std::string_view text, float max_width, const TextWidth& width);
// `fit_to_width` at 72 points: the page label beside a bookmark.
std::string fit_page_label(std::string_view text, const TextWidth& width);
// The width a right-to-left label breaks its lines at: less the width of "…" when it
// is to be shortened.
float rtl_line_width(bool shorten, float max_width, const TextWidth& width);

// The message shown on a page tile whose rendering failed, laid out by the page view.
struct PageErrorLayout {
    std::string text;
    FontId font{12.5f, "proportional"};
    Color32 colour = Color32::rgb(106, 42, 42);
    float wrap_width = 80;
};
PageErrorLayout page_error_layout(std::string_view error, const Rect& tile);

// Widths measured with the toolkit's fonts (inside a frame).
TextWidth toolkit_text_width(Context& ctx, const FontId& font);

}  // namespace zantorel::gui::settings
