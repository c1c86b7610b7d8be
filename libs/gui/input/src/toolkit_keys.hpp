// The toolkit binding's side of key consumption, for the queries that consume keys.
#pragma once

#include "zantorel/gui/input/events.hpp"

namespace zantorel::gui {

// Tells the toolkit that a key press was taken by interface code, so that its widgets
// do not see it as pressed in this frame. The key stays down.
void hide_key_press_from_toolkit(Key key);

}  // namespace zantorel::gui
