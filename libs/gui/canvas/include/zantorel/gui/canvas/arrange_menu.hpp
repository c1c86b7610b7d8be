// The form-field section's arrangement submenus ("Align", "Distribute", "Set Fields to
// Same Size"), shown while further widgets are selected besides the focused one. A chosen
// entry waits in the window's memory, one request per document, for the form preparation
// to turn it into an edit after the page view has drawn.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::canvas {

// `operation`: align left, right, top, bottom, centre horizontally, centre vertically (0
// to 5), distribute horizontally, vertically (6, 7), same width, height, size (8 to 10).
struct ArrangeMenuEntry {
    std::string_view submenu;
    std::string_view label;
    std::uint8_t operation = 0;
};
inline constexpr std::array<ArrangeMenuEntry, 11> kArrangeMenu{{
    {"Align", "Left", 0},
    {"Align", "Right", 1},
    {"Align", "Top", 2},
    {"Align", "Bottom", 3},
    {"Align", "Center vertically", 5},
    {"Align", "Center horizontally", 4},
    {"Distribute", "Horizontally", 6},
    {"Distribute", "Vertically", 7},
    {"Set Fields to Same Size", "Height", 9},
    {"Set Fields to Same Size", "Width", 8},
    {"Set Fields to Same Size", "Both", 10},
}};

void request_arrangement(Context& ui, engine::DocId doc, std::uint8_t operation);
std::optional<std::uint8_t> take_arrangement_request(Context& ui, engine::DocId doc);

}  // namespace zantorel::gui::canvas
