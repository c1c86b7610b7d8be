// The command runner: `App::run_command` looks the id up in the catalogue, refuses it with
// the condition's message when it may not run now, and otherwise runs its branch.
#pragma once

#include <string_view>

#include "zantorel/gui/commands/availability.hpp"
#include "zantorel/gui/app/delegated.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// Sets the App's command hook (and the immediate open of images and text) to this
// runner, with the operations other libraries carry out.
void install_commands(app::App& app, DelegatedOperations delegated = {});

// The dispatcher without the guard: false for an id outside the catalogue, a refused
// command or one without a branch; true when its branch ran.
bool dispatch_command(app::App& app, std::string_view id, const DelegatedOperations& delegated);

// The availability context of the App as it stands.
commands::CommandContext command_context(const app::App& app, const DelegatedOperations& delegated);

// Whether the command may run now, without any message (the control channel asks so).
bool command_enabled_now(const app::App& app, const engine::Command& command, const DelegatedOperations& delegated);

// Whether the runner has a branch for the id.
bool has_branch(std::string_view id);

// The toast "{label} is not available yet" with the command's translated label, without
// a trailing "…".
void show_not_available(app::App& app, const engine::Command& command);

}  // namespace zantorel::gui::app
