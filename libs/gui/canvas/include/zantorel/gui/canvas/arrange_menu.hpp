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
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::canvas {

// `operation`: align left, right, top, bottom, centre horizontally, centre vertically (0
// to 5), distribute horizontally, vertically (6, 7), same width, height, size (8 to 10).
struct ArrangeMenuEntry {
    std::string_view submenu;
    std::string_view label;
    std::uint8_t operation = 0;
};
inline constexpr std::array<ArrangeMenuEntry, 11> kArrangeMenu{{
    {i18n::tr_noop("Align"), i18n::tr_noop("Left"), 0},
    {i18n::tr_noop("Align"), i18n::tr_noop("Right"), 1},
    {i18n::tr_noop("Align"), i18n::tr_noop("Top"), 2},
    {i18n::tr_noop("Align"), i18n::tr_noop("Bottom"), 3},
    {i18n::tr_noop("Align"), i18n::tr_noop("Center vertically"), 5},
    {i18n::tr_noop("Align"), i18n::tr_noop("Center horizontally"), 4},
    {i18n::tr_noop("Distribute"), i18n::tr_noop("Horizontally"), 6},
    {i18n::tr_noop("Distribute"), i18n::tr_noop("Vertically"), 7},
    {i18n::tr_noop("Set Fields to Same Size"), i18n::tr_noop("Height"), 9},
    {i18n::tr_noop("Set Fields to Same Size"), i18n::tr_noop("Width"), 8},
    {i18n::tr_noop("Set Fields to Same Size"), i18n::tr_noop("Both"), 10},
}};

void request_arrangement(Context& ui, engine::DocId doc, std::uint8_t operation);
std::optional<std::uint8_t> take_arrangement_request(Context& ui, engine::DocId doc);

}  // namespace zantorel::gui::canvas
