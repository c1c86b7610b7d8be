// Closing tabs and quitting while documents have unsaved changes: the save prompt
// asks about one document at a time, and its answer continues the close or the quit.
#pragma once

#include <cstddef>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/key_commands.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// The save prompt's answers.
using SaveChoice = SavePromptAnswer;

// Closes a tab without asking; a document with a file path joins the closed-tab list.
void close_tab(App& app, std::size_t index);

// Closes the tab, or first asks whether to save its unsaved changes.
void request_close_tab(app::App& app, std::size_t index);

// Continues the pending close or quit with the prompt's answer.
void resume_pending_action(app::App& app, Context& ctx, SaveChoice choice);

// "Close all": closes every tab without unsaved changes, then asks about the first
// unsaved one; each answer continues with the next until none is left.
void close_all_tabs(app::App& app);

// Before the program quits: true when a document has unsaved changes.
bool prepare_quit(app::App& app);

// The last step of every quit: an install asked for hands the verified download to the
// installer, after checking that its file still holds the bytes that were verified. When
// the installer refuses (or the file changed), the window stays and the update dialog
// says why; otherwise the quit is confirmed and the window closes.
void install_pending_update(app::App& app, Context& ctx);

}  // namespace zantorel::gui::app
