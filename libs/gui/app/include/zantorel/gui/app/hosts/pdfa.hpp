// The App's side of the PDF/A dialog: `standards.pdfa` opens it without the last
// report, the card is drawn while it is the open dialog, Verify checks the active
// document on a job, and Save as PDF/A converts it as one undoable step, checks it
// again and tells the outcome. The level and the report live in the App's record
// (pdfa_state.hpp) for the run of the program.
#pragma once

#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui {
struct DialogRef;
}

namespace zantorel::gui::app {

void open_pdfa_dialog(App& app);
bool draws_pdfa_dialog(settings::Dialog kind);
void draw_pdfa_dialog_card(App& app, Context& ctx, const DialogRef& open);
// What the card answered, carried out after the drawing.
void apply_pdfa_dialog_answer(App& app);
// The check of the active document at the chosen level (nothing without one).
void verify_pdfa(App& app);
// The conversion of the active document, then its check and the outcome's toast.
void save_as_pdfa(App& app);
// Takes a finished check at the start of a frame, or shows its notice.
void take_pdfa_check(App& app);

}  // namespace zantorel::gui::app
