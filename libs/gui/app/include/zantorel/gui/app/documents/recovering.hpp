// Crash recovery on the App's side: once a minute the documents with unsaved changes
// are written to the recovery folder on a job, their snapshots go when they are saved,
// reloaded or closed and when the program quits with nothing unsaved, and at start the
// snapshots an earlier run left behind are offered in the recovery dialog.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/dialogs/tool_dialog.hpp"
#include "zantorel/gui/recovery/store.hpp"
#include "zantorel/gui/app/documents/recovering_state.hpp"

namespace zantorel::gui::app {

class App;

// Start-up: the snapshots left in the folder are listed and, when there are any, the
// recovery dialog opens; the store replaces any earlier one. No folder: recovery is off.
void open_recovery_store(App& app, std::optional<std::filesystem::path> folder);

// From the frame's logic: an autosave once `interval` seconds of the interface clock
// have passed since the last one (and none is still being written).
void autosave_when_due(App& app, double now);
// Writes a snapshot of every document changed since its last one, on a job.
void autosave_recovery(App& app);

// After a snapshot was reopened into the last tab: the document takes the snapshot's
// file path and key, so that later autosaves overwrite the same files.
void remember_recovery_key(App& app, const recovery::RecoveryMeta& meta);
// The document was saved, reloaded from its file or closed: its snapshot goes.
void discard_recovery_snapshot(App& app, engine::DocId id);
// Every snapshot of this run goes (a clean quit with nothing unsaved, closing.hpp).
void remove_run_snapshots(App& app);

// The recovery dialog's answers, for every listed snapshot at once.
void restore_snapshots(App& app, const std::vector<std::string>& keys);
void discard_recoverable(App& app);
void answer_recovery(App& app, RecoveryAnswer answer);

// The rows the recovery dialog shows.
std::vector<RecoveryRow> recovery_rows_of(const App& app);
// After the open worker answered a restore: a new tab is linked to the snapshot, a
// password prompt raised for it carries the snapshot until it is answered.
void link_restored_snapshot(App& app, recovery::RecoveryMeta meta, std::size_t tabs_before,
                            std::size_t prompts_before);
// The password prompt of a restored snapshot was answered: with a password the new
// request `request_id` carries the snapshot on, without it goes back to the list.
void restore_after_password(App& app, const std::string& key, std::optional<std::uint64_t> request_id);
// The request `request_id` was a restore: the snapshot's meta, taken out of the list.
std::optional<recovery::RecoveryMeta> take_recovery_request(App& app, std::uint64_t request_id);

// The autosave interval a test build takes from ZANTOREL_AUTOSAVE_SECONDS (a positive
// number of seconds), none otherwise.
std::optional<double> autosave_seconds_from(const char* value);

}  // namespace zantorel::gui::app
