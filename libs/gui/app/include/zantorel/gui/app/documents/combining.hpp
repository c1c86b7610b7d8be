// The App's side of the Combine Files view: filling its list from files, folders, drops
// and open documents, unlocking protected rows, undo and redo, the combine run and
// closing the view. Converting and checking inputs, unlock tries and the combine open
// whole files, so they run on jobs; their results are stored in the frame that takes
// them, with the view's effects in order (one undo step per add, the sort, the toasts).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/combine/actions.hpp"
#include "zantorel/gui/combine/adding.hpp"

namespace zantorel::gui::app {

// Work of the view off the frame: `work` runs on a job thread and its value comes back
// to `done` in the frame that takes the result. Nothing of the App is touched by `work`.
// Work that throws gives no value: `failed` gets the job's error instead ("{operation}
// failed unexpectedly ({what})"), to report it and free what the work held in the view.
template <class T>
std::expected<engine::JobId, engine::EngineError> start_combine_job(
    App& app, std::string operation, bool cancellable, std::function<T(engine::JobControl&)> work,
    std::function<void(App&, engine::JobResult, T)> done,
    std::function<void(App&, engine::JobResult, const engine::EngineError&)> failed) {
    return start_value_job<T>(app, engine::DocId{}, std::move(operation), cancellable, std::move(work),
                              std::move(done), std::move(failed));
}

// The view is open, selected and no document tab is current.
bool combine_view_showing(const App& app);
// Opens the view (as it was) and brings it to the front.
void show_combine_view(App& app);

// Converts and checks the inputs on a job, then appends them as rows behind one undo
// step; a source refused for its password shows "Couldn't add {name}: {e}".
void add_combine_inputs(App& app, std::vector<combine::CombineSource> sources);
// Reads the files (regular files of at most 1 GiB; "Couldn't read {name}: {e}" for one
// that can't be) with their times, on the same job.
void add_combine_paths(App& app, std::vector<std::filesystem::path> paths);
// The documents of these tabs, each at most once in the list.
void add_open_documents_to_combine(App& app, const std::vector<std::size_t>& tabs);
// The accepted files of a folder (its subfolders too when asked), listed on the job.
void add_folder_files(App& app, std::filesystem::path folder, bool with_subfolders);
// "Add folder" / "Add folder and subfolders": the folder dialog, whose answer adds.
void choose_combine_folder(App& app, bool with_subfolders);
// "Add files…": the several-files dialog, whose answer adds.
void pick_combine_files(App& app);
// Files dropped on the window while the view shows: folders with their subfolders,
// files read by path.
void drop_paths_on_combine(App& app, const std::vector<std::string>& paths);

// Tries the password on the locked sources of the rows on a job; the prompt closes when
// a source took it and shows "Wrong password" otherwise.
void unlock_combine_files(App& app, std::vector<std::uint64_t> ids, std::string_view password);

// One action of the view, applied after drawing; none while the combine runs.
void apply_combine_action(App& app, const combine::CombineAction& action);
// Undo or redo of the list while the view shows.
void step_combine_history(App& app, combine::HistoryStep step);

// Combines the rows on a job and opens "Combined.pdf" with "Combined {n} files", or
// shows "Couldn't combine files: {e}". A second press while it runs is refused.
void run_combine(App& app);
bool combine_running(const App& app);
// Closes and resets the view (cancelling a run); the last document tab becomes current
// when the view was showing.
void close_combine(App& app);

// Frame steps: the prompt's submitted password, and the command context's undo state.
void take_unlock_prompt(App& app);

}  // namespace zantorel::gui::app
