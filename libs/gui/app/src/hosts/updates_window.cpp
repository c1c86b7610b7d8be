// The updates window over the interface while its flag is set, and what its answers do.
#include "zantorel/gui/app/frame/operations.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/updates/dialog.hpp"

namespace zantorel::gui::app {

void show_updates_window(App& app, Context& ctx) {
    if (!app.update.dialog_open) return;
    const bool can_download = static_cast<bool>(app.update_download);
    const auto [modal, report] = show_themed_modal_with(ctx, "updates", [&](WidgetId) {
        return updates::update_dialog(ctx, app.update, can_download, app.edition_version, updates::kUpdateServicePage);
    });
    const bool escape = key_pressed(ctx.input(), Key::Escape);
    if (!report) return;
    if (report->close || modal.backdrop_clicked || escape) app.update.dialog_open = false;
    if (report->install) install_update(app, ctx);
    if (report->download_address) offer_update_address(app, *report->download_address);
}

}  // namespace zantorel::gui::app
