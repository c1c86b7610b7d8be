// A captioned group of options on the card colour, as the tool dialogs show them.
#pragma once

#include <functional>
#include <string_view>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

// The caption (semibold 13 pt, the text colour) over what `body` draws, on the surface
// colour with a 10-point margin inside and corners of radius 6; `outlined` adds a line of
// the separator colour around it.
void framed_section(Context& ctx, std::string_view caption, const std::function<void()>& body, bool outlined);

}  // namespace zantorel::gui
