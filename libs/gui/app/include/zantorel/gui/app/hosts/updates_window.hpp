// The update check, download and install as the App carries them out, and the updates
// window that shows them.
#pragma once

#include <string>

#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// "This edition has no update service.": a build without an update service says so when
// asked to check, download or install.
void show_no_update_service(app::App& app);
// Opens the update dialog and starts the update check on a worker thread, unless a
// check runs or a download runs or is staged. Without an update check the edition's
// page of releases opens, or, when it has none, the program says it has no service.
void start_update_check(app::App& app);
// Downloads and verifies the release the check found, when start-up gave a download.
void start_update_download(app::App& app);
// Installs the verified download: refused while a tab has unsaved changes; otherwise
// the quit's last step hands it to the installer. Without an installer: no service.
void install_update(app::App& app, Context& ctx);
// "Download" in the update dialog: the download when there is one, else the release's
// address to the clipboard, only when it is an https address.
void offer_update_address(app::App& app, const std::string& address);
// The updates window, while its flag is set.
void show_updates_window(app::App& app, Context& ctx);

}  // namespace zantorel::gui::app
