// Reopening the documents of the last session at start: the record read with the
// settings is used once, when the setting asks for it, leaving out the files the command
// line names, the documents that come back from a recovery snapshot, files that are gone
// and files already open.
#pragma once

#include <string>
#include <vector>

#include "zantorel/gui/settings/records.hpp"

namespace zantorel::gui::app {

class App;

// The resolved absolute path when the file system can resolve it, else the path as given.
std::string canonical_path(const std::string& path);

// Called once by start-up, after the recovery snapshots were listed, with the paths
// given on the command line. Only the first password prompt it raises stays; a tab opened
// at once shows its recorded page, and the active document's tab is shown last.
void restore_last_session(App& app, const std::vector<std::string>& start_paths);

// The open tabs' documents with their shown pages (at most 64), and the active one.
settings::LastSession capture_last_session(const App& app);

}  // namespace zantorel::gui::app
