// A text field drawn by our own code (not the toolkit's) holding the keyboard as the
// toolkit's own text fields do.
#pragma once

#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui {

class Context;

// Called in every frame in which the field is the toolkit's active widget: it holds the
// keyboard focus from that point of the frame on, and in the frames after for as long as
// it stays the active widget, so that the keys it types with reach neither the page nor
// the shortcuts.
void claim_keyboard(Context& ctx, WidgetId id);

}  // namespace zantorel::gui
