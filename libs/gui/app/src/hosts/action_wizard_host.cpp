#include "zantorel/gui/app/hosts/action_wizard_host.hpp"

#include "zantorel/gui/actions/wizard.hpp"
#include "zantorel/gui/app/documents/batch_actions.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/widgets/buttons.hpp"

namespace zantorel::gui::app {

void draw_action_wizard_card(App& app, Context& ctx) {
    BatchActions& b = app.batch_actions;
    gui::actions::WizardRequests requests;
    const ModalResponse response = show_themed_modal(ctx, "dialog", [&](WidgetId) {
        const DialogStyle style = apply_dialog_style(ctx);
        requests = gui::actions::action_wizard(ctx, b.wizard, app.actions);
    });
    store_card_rect(ctx, response);
    // Dismissing the card closes the dialog; an open editor stays for the next opening.
    if (prompt_dismissed(ctx, response, "dialog")) {
        if (b.wizard.action_editor) {
            app.dialog.reset();
            app.dialog_state = {};
        } else {
            requests.close = true;
        }
    }
    b.requests = std::move(requests);
}

}  // namespace zantorel::gui::app
