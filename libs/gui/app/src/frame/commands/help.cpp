// The rows of the Help group: keyboard shortcuts, About, updates, and one row per help
// link of the catalogue.
#include "rows.hpp"
#include "zantorel/engine/links.hpp"
#include "zantorel/gui/app/hosts/updates_window.hpp"

namespace zantorel::gui::app {

namespace {

using settings::Dialog;
using R = const CommandRun&;

// A help link: its address opens in the browser once the edition supplies it.
void help_link(App& app, const CommandRun& run) {
    const auto link = engine::help_link(run.command.id);
    // The table's addresses stay in the reserved example domain until the edition's own
    // are supplied; such an address is never opened.
    const bool supplied = link && link->address.find(".example/") == std::string_view::npos;
    if (!supplied) return show_not_available(app, run.command);
    app.open_url(link->address);
}

}  // namespace

void add_help_rows(CommandRows& rows) {
    rows.insert(rows.end(), {
        {"help.shortcuts", [](App& a, R r) { open_dialog(a, r, Dialog::Shortcuts); }},
        {"help.about", [](App& a, R r) { open_dialog(a, r, Dialog::About); }},
        {"help.check_updates", [](App& a, R) { start_update_check(a); }},
        {"help.download_update",
         [](App& a, R r) { a.update_download ? start_update_download(a) : show_not_available(a, r.command); }},
        {"help.install_update",
         [](App& a, R r) {
             if (!a.update_install || !a.context) return show_not_available(a, r.command);
             install_update(a, *a.context);
         }},
    });
    add_family_rows(rows, [](std::string_view id) { return bool(engine::help_link(id)); }, help_link);
}

}  // namespace zantorel::gui::app
