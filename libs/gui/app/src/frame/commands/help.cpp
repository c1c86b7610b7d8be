// The rows of the Help group: keyboard shortcuts, About, updates, and one row per help
// link of the catalogue.
#include "rows.hpp"
#include "zantorel/engine/links.hpp"
#include "zantorel/gui/app/hosts/updates_window.hpp"

namespace zantorel::gui::app {

namespace {

using settings::Dialog;
using R = const CommandRun&;

// A help link opens the edition's address in the browser. Without one the link is not
// offered in any menu, and a run from elsewhere opens nothing.
void help_link(App& app, const CommandRun& run) {
    if (const auto link = engine::help_link(run.command.id)) app.open_url(link->address);
}

}  // namespace

void add_help_rows(CommandRows& rows) {
    rows.insert(rows.end(), {
        {"help.shortcuts", [](App& a, R r) { open_dialog(a, r, Dialog::Shortcuts); }},
        {"help.about", [](App& a, R r) { open_dialog(a, r, Dialog::About); }},
        {"help.check_updates", [](App& a, R) { start_update_check(a); }},
        {"help.download_update", [](App& a, R) { start_update_download(a); }},
        {"help.install_update",
         [](App& a, R) {
             if (!a.update_install) return show_no_update_service(a);
             if (a.context) install_update(a, *a.context);
         }},
    });
    add_family_rows(rows, engine::is_help_link_command, help_link);
}

}  // namespace zantorel::gui::app
