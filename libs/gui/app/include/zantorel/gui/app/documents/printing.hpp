// The print dialog's "Properties…": the chosen printer's driver settings are read on a
// thread of their own, and the properties panel opens on them when they come (settings
// read for that printer before show at once meanwhile); a failure is the dialog's
// preferences error. The answer is taken by App::take_printing_results.
#pragma once

#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

void open_printer_properties(App& app);

}  // namespace zantorel::gui::app
