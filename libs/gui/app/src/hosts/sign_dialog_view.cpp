// The signing dialog's card and the signature-rectangle tool on the pages.
#include <imgui.h>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/results.hpp"
#include "zantorel/gui/app/hosts/signing.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/panels/requests.hpp"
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
    const sign::SignDialogFacts facts{app.digital_ids, app.saved_signature ? &*app.saved_signature : nullptr,
                                      app.wants_dark()};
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

void show_certificates(App& app, std::vector<::zantorel::sign::Certificate> certificates) {
    app.signing->certificate_viewer = sign::certificate_viewer_state(std::move(certificates));
    show_dialog(app, "sign.show_certificate", settings::Dialog::CertificateViewer);
}

void draw_certificate_viewer_card(App& app, Context& ctx) {
    DialogRequests requests(DialogRef{settings::Dialog::CertificateViewer, {}});
    if (!app.signing->certificate_viewer) {
        requests.close = true;
        app.dialog_requests = std::move(requests);
        return;
    }
    const engine::TrustedList& trusted = app.engine.trusted_certificates();
    const std::span<const ::zantorel::sign::Certificate> trusted_list =
        trusted ? std::span<const ::zantorel::sign::Certificate>(*trusted) : std::span<const ::zantorel::sign::Certificate>{};
    sign::CertificateViewerResult result;
    const ModalResponse response = show_themed_modal(ctx, "dialog", [&](WidgetId) {
        const DialogStyle style = apply_dialog_style(ctx);
        result = sign::certificate_viewer(ctx, *app.signing->certificate_viewer, trusted_list, palette_or_light(ctx));
    });
    store_card_rect(ctx, response);
    requests.dismissed = prompt_dismissed(ctx, response, "dialog");
    requests.close = result.close;
    app.dialog_requests = std::move(requests);
    if (!result.action) return;
    const ::zantorel::sign::Certificate& chosen = result.action->certificate;
    if (result.action->kind == sign::CertificateViewerAction::Kind::AddToTrusted) {
        trust_certificate(app, chosen);
        return;
    }
    const std::string pem = chosen.to_pem();
    std::vector<NamedFile> files{{panels::certificate_file_name(chosen.subject_name()),
                                  base::SharedBytes::copy_of(std::string_view(pem))}};
    save_files_to_folder(app, std::move(files), std::string(i18n::tr("Export certificate")));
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
