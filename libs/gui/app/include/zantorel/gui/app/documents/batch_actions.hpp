// Running the Action Wizard's actions over files: Start asks for the files, reads them on
// a job, asks for the results folder, and starts the "zantorel-action" worker; every
// frame follows the run in the toast until its final message. One run at a time.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "zantorel/gui/actions/run.hpp"
#include "zantorel/gui/actions/wizard.hpp"
#include "zantorel/gui/app/documents/batch_actions_state.hpp"

namespace zantorel::gui::app {

class App;

// The wizard's clicks of this frame; Start closes the dialog, then asks for the files.
void apply_action_wizard_requests(App& app);

// Start: the open-several dialog "Files for {name}" for the selected action.
void start_selected_action(App& app);
// The files chosen for the action: read on a job, all of them or none ("Couldn't read
// {name}: {e}"), then the results folder is asked for.
void on_action_files_chosen(App& app, engine::Action action, std::vector<std::filesystem::path> paths);
// "An action is already running", or the folder dialog for the results.
void choose_results_folder(App& app, engine::Action action, std::vector<gui::actions::ActionFile> files);
// Creates the run and starts its worker with the interface's language and JavaScript switch.
void launch_action_run(App& app, engine::Action action, std::vector<gui::actions::ActionFile> files,
                       std::filesystem::path folder);
// The frame's look at the run: the progress in the toast while it goes on (the frame asks
// for another after 200 ms: true), its final message as the toast at the end.
bool poll_action_run(App& app);

// The commands that open the wizard on a built-in action select it first; a run going on
// and an open editor stay as they are.
void preselect_action(App& app, std::string_view name);

}  // namespace zantorel::gui::app
