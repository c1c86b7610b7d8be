// The rows of protection and redaction: password protection, removing security,
// unlocking, security properties, hidden information, and marking, applying and clearing
// redactions.
#include "rows.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"

namespace zantorel::gui::app {

namespace {

using settings::Dialog;
using R = const CommandRun&;
namespace edits = engine::edits;

void remove_security(App& app, const CommandRun& run) {
    if (asked_for_permissions(app, run)) return;
    start_edit(app, edits::RemoveSecurity{}, [](App& a) { a.show_toast("Security will be removed when you save"); });
}

// A fresh state each time: no password and the default choices.
void protect_with_password(App& app, const CommandRun& run) {
    if (asked_for_permissions(app, run)) return;
    reset_protect_dialog(app.tool_dialogs.protect);
    open_dialog(app, run, Dialog::Protect);
}

void redact_apply(App& app, const CommandRun& run) {
    const engine::OpenDocument* doc = active_document(app);
    if (!doc || doc->redaction_mark_count() == 0) return app.show_toast("There are no redaction marks to apply");
    open_dialog(app, run, Dialog::RedactApply);
}

void mark_for_redaction(App& app) {
    choose_tool(app, CanvasTool::Kind::Redact);
    app.open_tool_page("redact");
}

}  // namespace

void add_protect_rows(CommandRows& rows) {
    rows.insert(rows.end(), {
        {"protect.properties", [](App& a, R r) { open_dialog(a, r, Dialog::Properties, settings::PropertiesPage::Security); }},
        {"protect.password", [](App& a, R r) { protect_with_password(a, r); }},
        {"protect.remove", [](App& a, R r) { remove_security(a, r); }},
        {"protect.unlock", [](App& a, R) { request_permissions_password(a, std::nullopt); }},
        {"protect.remove_hidden", not_built_yet},
        {"redact.mark", [](App& a, R) { mark_for_redaction(a); }},
        {"redact.pages", [](App& a, R r) { open_dialog(a, r, Dialog::RedactPages); }},
        {"redact.search", [](App& a, R r) { open_dialog(a, r, Dialog::RedactSearch); }},
        {"redact.properties", [](App& a, R r) { open_dialog(a, r, Dialog::RedactProps); }},
        {"redact.apply", [](App& a, R r) { redact_apply(a, r); }},
        {"redact.sanitize", [](App& a, R r) { open_dialog(a, r, Dialog::Sanitize); }},
        {"redact.clear", [](App& a, R) { start_edit(a, edits::RemoveRedactionMarks{}); }},
    });
}

}  // namespace zantorel::gui::app
