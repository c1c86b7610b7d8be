// The colour picker that the comment styles, marks, form fields and signatures share:
// ten named swatches, an editor for any other colour, and the five colours picked last
// through that editor, kept for the whole window.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

// Red, green and blue, each 0 to 1.
using RgbColour = std::array<double, 3>;

struct NamedColour {
    std::string_view name;  // English; translated when shown
    RgbColour colour;
};
// Yellow, Orange, Red, Pink, Purple, Blue, Light blue, Green, Gray, Black.
std::span<const NamedColour> preset_colours();

// Every channel differs by less than 0.02.
bool same_colour(const RgbColour& a, const RgbColour& b);
// "#RRGGBB" of the channels clamped and rounded.
std::string hex_colour(const RgbColour& colour);

inline constexpr std::size_t kRecentColourLimit = 5;
// Puts a colour first in a recent list: colours with a channel that is not finite and
// the presets are not stored, equal ones move up, the list keeps five.
void remember_colour(std::vector<RgbColour>& recent, const RgbColour& colour);

// The window's recent custom colours (kept under "zantorel-recent-custom-colours").
std::vector<RgbColour> recent_custom_colours(Context& ui);
void remember_custom_colour(Context& ui, const RgbColour& colour);

// The picker at the layout's cursor; the colour picked in this frame, or none.
std::optional<RgbColour> custom_colour_picker(Context& ui, std::optional<RgbColour> current);

// A swatch of the colour (an empty one for none) that opens the picker under it; the
// colour picked in this frame, which also closes the picker. `name` is the swatch's
// accessible name and id.
std::optional<RgbColour> colour_picker_button(Context& ui, std::string_view name, std::optional<RgbColour> shown);

}  // namespace zantorel::gui
