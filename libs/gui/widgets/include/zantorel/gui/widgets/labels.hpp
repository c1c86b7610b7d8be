// Two small pieces of the views' text: a label that wraps at the available width in one
// colour, and the hover text of a custom widget.
#pragma once

#include <string_view>

#include "zantorel/gui/theme/response.hpp"

namespace zantorel::gui {

// The text as a label wrapping at the right edge of the available width.
void wrapped_label(std::string_view text, Color32 colour);
// Shows `text` as the hover text once the pointer has rested on the widget; none when empty.
void tooltip_on_hover(Context& ctx, const Response& response, std::string_view text);

}  // namespace zantorel::gui
