// The update check, download and install, and the updates window over the interface while
// its flag is set, with what its answers do.
#include "zantorel/gui/app/hosts/updates_window.hpp"

#include <memory>
#include <variant>

#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/engine/links.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/updates/dialog.hpp"

namespace zantorel::gui::app {

void show_no_update_service(App& app) { app.show_toast("This edition has no update service."); }

void start_update_check(App& app) {
    if (!app.update_check) {
        // A build without an update service opens the edition's page of releases, when
        // it has one.
        const std::string_view releases = engine::edition_addresses().releases;
        if (releases.empty()) return show_no_update_service(app);
        app.open_url(std::string(releases));
        return;
    }
    app.update.dialog_open = true;
    std::shared_ptr<Repainter> repainter = app.context ? app.context->repainter() : nullptr;
    updates::start_check(app.update, app.update_check, std::move(repainter), false);
}

void start_update_download(App& app) {
    if (!app.update_download) return show_no_update_service(app);
    std::shared_ptr<Repainter> repainter = app.context ? app.context->repainter() : nullptr;
    updates::start_download(app.update, app.update_download, std::move(repainter));
}

void install_update(App& app, Context& ctx) {
    if (!app.update_install) return show_no_update_service(app);
    if (!std::holds_alternative<updates::InstallReady>(app.update.install)) return;
    for (std::size_t i = 0; i < app.tabs.size(); ++i)
        if (tab_has_unsaved_changes(app, i)) return app.show_toast_text(std::string(updates::kInstallRefused));
    // The recovery snapshots go only once the installer has taken over (the quit that
    // follows it removes them): a refused install leaves the program running with them.
    app.update.install_on_quit = true;
    app.update.dialog_open = false;
    install_pending_update(app, ctx);
}

void offer_update_address(App& app, const std::string& address) {
    if (app.update_download) return start_update_download(app);
    // An address the update service sent is copied only when it is a plain https one.
    const std::expected<std::string, engine::LinkProblem> checked = engine::check_web_address(address);
    if (!checked || !checked->starts_with("https://")) {
        app.show_toast("The update's address is not a safe web address, so it was not copied.");
        return;
    }
    copy_to_clipboard(*checked);
}

void show_updates_window(App& app, Context& ctx) {
    if (!app.update.dialog_open) return;
    const bool can_download = static_cast<bool>(app.update_download);
    const auto [modal, report] = show_themed_modal_with(ctx, "updates", [&](WidgetId) {
        return updates::update_dialog(ctx, app.update, can_download, app.edition_version,
                                      engine::edition_addresses().releases);
    });
    const bool escape = key_pressed(ctx.input(), Key::Escape);
    if (!report) return;
    if (report->close || modal.backdrop_clicked || escape) app.update.dialog_open = false;
    if (report->install) install_update(app, ctx);
    if (report->download_address) offer_update_address(app, *report->download_address);
}

}  // namespace zantorel::gui::app
