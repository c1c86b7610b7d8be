// Where the page tools paint and when they read the pointer: under the dialogs, menus
// and prompts over the page view, and not at all while a menu is open.
#pragma once

#include "zantorel/gui/input/types.hpp"

struct ImDrawList;

namespace zantorel::gui::pagetools {

// A painter clipped to `clip`, on a window of its own that takes no input, kept just
// above the window the page view is drawn in: a dialog, menu or prompt over that window
// covers what the tools paint. Pop the clip rectangle when done.
ImDrawList* tool_layer_painter(const Rect& clip);

// A menu or other popup is open: clicks go to it (or close it), not to the page tools.
bool menu_open();

}  // namespace zantorel::gui::pagetools
