// The print dialog's "Properties…": the chosen printer's driver settings are read on a
// thread of their own, and the properties panel opens on them when they come (settings
// read for that printer before show at once meanwhile); a failure is the dialog's
// preferences error. The answer is taken by take_printing_results.
#pragma once

#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

void open_printer_properties(App& app);


// Printing: the dialog on the active document with the printers; the print-ready file
// made on a job and handed to a printer or, for "Save as PDF", to the save dialog (true
// when that dialog started); the frame's step that takes the printers' answers, and the
// dialog's window.
void open_print_dialog(App& app);
bool print_active_document(App& app);
bool save_print_ready_pdf(App& app, std::string display_name, base::SharedBytes bytes);
void take_printing_results(App& app);
void draw_print_dialog(App& app, Context& ctx);

}  // namespace zantorel::gui::app
