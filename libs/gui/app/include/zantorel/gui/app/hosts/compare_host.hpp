// hosts/: the App's side of comparing documents: the "Compare Files" dialog, the
// comparison run (on a job) whose result marks the new document's pages and fills the
// Compare page of the right panel, and what that page asks for: going to a change, the
// differences as comments, the report as a new document, clearing the result.
#pragma once

#include <cstddef>

#include "zantorel/gui/dialogs/output_pieces.hpp"
#include "zantorel/gui/dialogs/tool_dialog.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::app {

class App;

// The dialog's card; Compare runs the comparison once the dialog has closed.
void draw_compare_dialog_card(App& app, Context& ctx, const DialogRef& open);
// Compares the active tab's document with the chosen old one, on a job. Nothing without
// an active tab or a chosen old document.
void run_compare(App& app);
// The frame's step: the marks and rows of the result moved with the new document's page
// edits, a finished job's outcome applied, a result of a document or tab that has closed
// meanwhile dropped.
void take_compare_jobs(App& app);
// The Compare page of the right panel for the active tab, and what it asks for.
void draw_compare_page(App& app, Context& ctx, const ThemePalette& palette);
void compare_action(App& app, std::size_t tab, const dialogs::CompareAction& action);

}  // namespace zantorel::gui::app
