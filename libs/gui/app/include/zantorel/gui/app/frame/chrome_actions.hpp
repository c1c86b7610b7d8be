// The chrome on the App: what the bars show of it, and what the user asked for in them,
// carried out after the frame is drawn.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/gui/chrome/actions.hpp"
#include "zantorel/gui/chrome/views.hpp"
#include "zantorel/gui/commands/availability.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

using chrome::CaptionLayout;
using chrome::ChromeActions;
using chrome::ChromeView;
using chrome::TabAction;

// What the chrome shows of the App.
ChromeView chrome_view(const app::App& app);
// Carries out what the user asked for in the chrome, in order.
void apply_chrome_actions(app::App& app, std::span<const chrome::ChromeAction> actions);

// The mode bar's tabs: stores the mode, selects the mode's tool page and, with
// `reveal`, shows the Tools panel and leaves the page organiser of the active tab.
void apply_mode_tab(app::App& app, Mode mode, bool reveal);

// Carries out a tab's close button or context-menu request. Closing a tab with unsaved
// changes asks first (the save prompt); nothing is discarded here.
void apply_tab_action(app::App& app, const TabAction& action);

// The most recently closed document again: its tab when one shows the file, else the
// file opened anew. The path leaves the closed-tab list once a tab shows it.
void reopen_closed_tab(app::App& app);

// Shows the file in the desktop's file manager on a job; what went wrong reaches the
// App's job notices ("The file no longer exists" for a file that is gone).
void reveal_in_file_manager(app::App& app, const std::string& path);

// The Combine tab's close button: close_combine (documents/combining.hpp).

// The next (forward) or previous place among the document tabs and, while it is open,
// the Combine view; nothing happens without a place.
void cycle_tab(app::App& app, bool forward);

}  // namespace zantorel::gui::app
