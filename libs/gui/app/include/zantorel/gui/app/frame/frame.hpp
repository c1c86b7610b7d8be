// frame/: the frame's steps before the drawing, its keys, the drawing of the window and the
// step right after it that applies what the views asked for (the App's own members
// `app_logic`, `app_ui` and their steps, in app.hpp), with what only the frame asks for.
#pragma once

#include <string>
#include <vector>

#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// The window title for the App's state.
std::string window_title_for(const App& app);
// The commands with a shortcut, most modifiers first, otherwise in table order.
const std::vector<const engine::Command*>& shortcut_order();

}  // namespace zantorel::gui::app
