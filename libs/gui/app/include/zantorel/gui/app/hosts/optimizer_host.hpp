// The App's side of the optimiser's two dialogs in the tool dialog window: the card is
// drawn while the PDF Optimizer or the Space Audit is the open dialog, and its answer
// waits in the App's record for the step after the drawing (optimize_state.hpp).
#pragma once

#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui {
struct DialogRef;
}

namespace zantorel::gui::app {

bool draws_optimize_dialog(settings::Dialog kind);
void draw_optimize_card(App& app, Context& ctx, const DialogRef& open);

}  // namespace zantorel::gui::app
