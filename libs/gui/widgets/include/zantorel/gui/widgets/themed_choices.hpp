// The radio buttons and check boxes of the dialogs and panels: the toolkit's own widgets
// drawn with colours taken from the palette. Their style changes stay inside the call.
#pragma once

#include <optional>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

// Before drawing, inside a scope of their own: an optional corner radius for every state
// of the widget; in the light look a field-white fill becomes the control fill; a frame
// without an outline gets 1 point in the palette's border colour, and, while hovered, in
// its secondary text colour. `label` takes the toolkit's "##" id suffixes.
// True when clicked.
bool themed_radio(Context& ctx, const char* label, bool selected, std::optional<float> radius = std::nullopt);
// True when the user toggled `value`.
bool themed_checkbox(Context& ctx, const char* label, bool& value, std::optional<float> radius = std::nullopt);

}  // namespace zantorel::gui
