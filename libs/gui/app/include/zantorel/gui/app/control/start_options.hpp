// Start options: a name and a value that set one piece of interface state from outside the
// interface, from the command line at start and from the control channel while running.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// Applies one option. Any name and value are taken; a failure is a plain English text and
// changes nothing.
std::expected<void, std::string> apply_start_options(App& app, std::string_view name, std::string_view value);

// The interface scale of the option "ui-scale": "auto" or a percentage from 50 to 300.
std::expected<UiScale, std::string> parse_ui_scale(std::string_view text);

// Dock commands on the application's workspace ("ui.dock", and "ui.dock.reset" with `reset`).
std::expected<tavrin::ui::Json, std::string> apply_dock_command(App& app, bool reset, const tavrin::ui::Json& command);

}  // namespace zantorel::gui::app
