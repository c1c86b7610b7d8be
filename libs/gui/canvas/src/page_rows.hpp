// The rows floating over the page view: the find bar and the text-selection row.
#pragma once

#include <optional>

#include "palette_buttons.hpp"
#include "zantorel/gui/canvas/find_bar.hpp"
#include "zantorel/gui/canvas/page_view.hpp"

namespace zantorel::gui::canvas {

// The find bar in the floating area "find-bar" at the top right of `view`, while it
// shows the tab's find.
FindBarRequests find_bar_area(Context& ui, const ThemePalette& palette, const DocumentTab& tab,
                              bool search_panel_shown, const Rect& view);
// The quick tool bar at the top left of the page view.
QuickBarRequests quick_bar_area(Context& ui, const ThemePalette& palette, const QuickBarState& state, const Rect& view);
// The camera tool's bar at the top right of the page view, with its shadow.
CameraBarRequests camera_bar_area(Context& ui, const ThemePalette& palette, const DocumentTab& tab, const Rect& view,
                                  bool enabled);
// The row of comment and copy actions beside the selected text, when the selection's
// page is on screen.
std::optional<SelectionAction> selection_row_area(Context& ui, const ThemePalette& palette, const DocumentTab& tab,
                                                  bool annotate_allowed, const Rect& view);
// The hover note beside the pointer.
void show_hover_note(const HoverNote& note);

}  // namespace zantorel::gui::canvas
