// The signature and initials creator's card.
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/hosts/signature_creator.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/dialogs/tool_dialog.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/buttons.hpp"

namespace zantorel::gui::app {

void draw_signature_creator_card(App& app, Context& ctx) {
    if (!app.signature_creator) open_signature_creator(app, "sign.fill.signature", false);
    SignatureCreatorState& state = *app.signature_creator;
    std::shared_ptr<Repainter> repainter = ctx.repainter();
    std::function<void()> repaint;
    if (repainter) repaint = [repainter] { repainter->request_repaint(); };
    fill_sign::CreatorActions actions;
    const ModalResponse response = show_themed_modal(ctx, "dialog", [&](WidgetId) {
        const DialogStyle style = apply_dialog_style(ctx);
        actions = fill_sign::signature_creator(ctx, palette_or_light(ctx), state.draft, state.starter, repaint);
    });
    store_card_rect(ctx, response);
    DialogRequests requests(DialogRef{settings::Dialog::Signature, {}});
    requests.dismissed = prompt_dismissed(ctx, response, "dialog");
    requests.close = actions.close || actions.apply;
    app.dialog_requests = std::move(requests);
    apply_signature_creator_actions(app, actions);
    // A scan running or waiting asks for frames until its answer is in.
    if (state.draft.scan.running) ctx.request_repaint_after(std::chrono::milliseconds(50));
}

}  // namespace zantorel::gui::app
