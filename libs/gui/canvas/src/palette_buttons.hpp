// The look the page view borrows from the interface's theme: the palette's roles, the
// push buttons and icon buttons of the bars, icons and fonts. Each is one thin call
// site, so that the themed widgets replace these stand-ins in one place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/widgets/icons.hpp"

namespace zantorel::gui::canvas {

// Palette entries by role (indices into ThemePalette::colours).
enum class Role : std::size_t {
    Surface = 4,
    Stroke = 5,
    Text = 7,
    MutedText = 9,
    HoverFill = 11,
    SelectionFill = 13,
    Accent = 14,
    StrongAccent = 15,
    AccentBackground = 16,
    Shadow = 19,
};
inline Color32 role(const ThemePalette& palette, Role r) { return palette.colours[static_cast<std::size_t>(r)]; }

// The light palette the page view uses while no theme stored one.
ThemePalette light_palette();
// The stored palette, else the light one.
ThemePalette palette_or_light(Context& ui);

// Physical pixels per point of the window.
float pixels_per_point(Context& ui);

// A font of the family and size, else the toolkit's default one.
ImFont* font_of(Context& ui, const FontId& font);
float line_height(Context& ui, const FontId& font);

// A push button of the bars: the label (already translated) at 12.5 points, 28 points
// high and 26 points wider than its text; the primary one filled with the accent.
bool action_button(Context& ui, std::string_view label, bool primary, const ThemePalette& palette);
float action_button_width(Context& ui, std::string_view label);
// A square icon button of `size` points with a hover text.
bool icon_button(Context& ui, std::string_view icon, float size, std::string_view tooltip, const ThemePalette& palette);
// The interface's icons, painted centred in a rectangle at a size in points.
using gui::paint_icon;

// The text cut to one line of `width` points with "…", or none when nothing fits.
std::optional<std::string> elide_to_width(Context& ui, const FontId& font, std::string_view text, float width);

}  // namespace zantorel::gui::canvas
