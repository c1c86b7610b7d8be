// The App's side of the Action Wizard in the tool dialog window: the card is drawn while
// the wizard is the open dialog, and its clicks wait in the App for the step after the
// drawing (documents/batch_actions.hpp). Escape or a click outside closes it, as Close does.
#pragma once

#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

void draw_action_wizard_card(App& app, Context& ctx);

}  // namespace zantorel::gui::app
