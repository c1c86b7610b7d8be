// Where the tools on the pages paint and when they read the pointer: under the dialogs,
// menus and prompts over the page view, and not at all while a menu is open.
#pragma once

struct ImDrawList;

namespace zantorel::gui {

// A painter on a window of its own that takes no input, kept just above the window
// being drawn (the page view's): a dialog, menu or prompt over that window covers what is
// painted here, where the toolkit's foreground layer would paint over it. A window drawn
// over the pages (the text editor's field) paints its own marks on a layer of another
// name, asked for while that window is being drawn.
ImDrawList* page_layer_painter(const char* layer = "page-tools-layer");

// A menu or other popup is open: clicks go to it (or close it), not to the page tools.
bool menu_open();

}  // namespace zantorel::gui
