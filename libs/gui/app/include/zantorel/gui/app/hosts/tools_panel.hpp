// The Tools panel on the App: what the catalogue and the open tool page read of it, the
// page bodies other areas draw, and the requests carried out right after the drawing.
#pragma once

#include "zantorel/gui/panels/tools_panel.hpp"

namespace zantorel::gui::app {

class App;

// What the panel shows in this frame.
panels::ToolsPanelView tools_panel_view(const App& app);
// The user's requests, in the order of `ToolsPanelActions`.
void apply_tools_panel_actions(App& app, const panels::ToolsPanelActions& actions);
// The Tools panel's body in the workspace dock; its requests are carried out once the
// dock is drawn.
panels::ToolsPanelActions draw_tools_panel(App& app, Context& ctx);

}  // namespace zantorel::gui::app
