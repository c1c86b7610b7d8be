// The command rows of each group, and the steps that the rows of several groups share.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/app/frame/commands.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {

using CommandRows = std::vector<CommandRow>;

// The rows of each group, added to `rows`.
void add_file_rows(CommandRows& rows);
void add_view_rows(CommandRows& rows);
void add_edit_rows(CommandRows& rows);
void add_pages_rows(CommandRows& rows);
void add_comments_rows(CommandRows& rows);
void add_forms_rows(CommandRows& rows);
void add_protect_rows(CommandRows& rows);
void add_sign_rows(CommandRows& rows);
void add_convert_rows(CommandRows& rows);
void add_help_rows(CommandRows& rows);
void add_measure_rows(CommandRows& rows);

// One row for every catalogue command whose id `belongs` says is of a family (the comment
// tools, the field tools, ...) and that has no row of its own yet, all running `run`.
void add_family_rows(CommandRows& rows, bool (*belongs)(std::string_view id), void (*run)(App&, const CommandRun&));

// --- steps the rows share -----------------------------------------------------------------

canvas::DocumentTab* active_tab(App& app);
const engine::OpenDocument* active_document(const App& app);

// Opens the dialog with its sub-state, or says the command is not available yet when the
// dialog is not drawn by this build.
void open_dialog(App& app, const CommandRun& run, settings::Dialog dialog, settings::DialogPage page = {});

// Applies the edit when the command has pages to apply it to.
void apply_to_pages(App& app, const CommandRun& run, engine::Edit edit);
engine::PageList page_list(const CommandRun& run);
void scroll_to_current(canvas::DocumentTab& tab);

void choose_tool(App& app, CanvasTool::Kind kind);
void choose_tool_with_hint(App& app, CanvasTool::Kind kind, std::string_view hint);

// The restricted document asks for its permissions password, then runs the command again;
// true when it asked.
bool asked_for_permissions(App& app, const CommandRun& run);
// Asks for the permissions password of the active document; `command` runs once the
// restrictions are lifted.
void request_permissions_password(App& app, std::optional<std::string> command);

// The open dialog of a purpose; with "for a document", only while one is open.
void pick_for(App& app, pickers::PickPurpose purpose);
void pick_for_document(App& app, pickers::PickPurpose purpose);

}  // namespace zantorel::gui::app
