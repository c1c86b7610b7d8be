// The signing dialog's card and the signature-rectangle tool on the pages.
#include <imgui.h>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/hosts/signing.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/dialogs/tool_dialog.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/widgets/buttons.hpp"

namespace zantorel::gui::app {

void draw_sign_dialog_card(App& app, Context& ctx) {
    DialogRequests requests(DialogRef{settings::Dialog::Sign, {}});
    if (!app.signing->dialog) {
        requests.close = true;
        app.dialog_requests = std::move(requests);
        return;
    }
    const sign::SignDialogFacts facts{app.digital_ids, app.saved_signature.has_value(), app.wants_dark()};
    sign::SignDialogActions actions;
    const ModalResponse response = show_themed_modal(ctx, "dialog", [&](WidgetId) {
        const DialogStyle style = apply_dialog_style(ctx);
        actions = sign::sign_dialog_view(ctx, *app.signing->dialog, facts);
    });
    store_card_rect(ctx, response);
    requests.dismissed = prompt_dismissed(ctx, response, "dialog");
    app.signing->actions = actions;
    app.dialog_requests = std::move(requests);
}

void draw_signature_rect_tool(App& app, Context& ctx, canvas::DocumentTab& tab,
                              std::span<const render::PageGeometry> pages, bool input_allowed) {
    if (app.canvas_tool.kind != CanvasTool::Kind::Sign) {
        app.signing->rect_drag.reset();
        return;
    }
    std::optional<sign::DrawnSignatureRect> finished;
    for (const auto& [page, drawn] : tab.pages_on_screen) {
        const render::PageGeometry* geometry = page < pages.size() ? &pages[page] : nullptr;
        if (auto done = sign::signature_rect_view(ctx, app.signing->rect_drag, page, drawn, geometry, input_allowed))
            finished = done;
    }
    if (!finished) return;
    // Each finished area opens the dialog once; the tool hands the pages back.
    const bool certify = app.canvas_tool.certify;
    app.canvas_tool = CanvasTool{CanvasTool::Kind::Select};
    sign::SignOpening opening;
    opening.page_index = finished->page;
    opening.placement = finished->rect;
    opening.certify = certify;
    open_sign_dialog(app, std::move(opening));
}

}  // namespace zantorel::gui::app
