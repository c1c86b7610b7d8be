// The rows of protection and redaction: password protection, removing security,
// unlocking, security properties, hidden information, and marking, applying and clearing
// redactions.
#include "rows.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/redaction.hpp"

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

// The redaction tool; a text selection becomes a mark at once.
void mark_for_redaction(App& app) {
    choose_tool(app, CanvasTool::Kind::Redact);
    app.open_tool_page("redact");
    mark_selection_for_redaction(app);
}

void redact_pages(App& app, const CommandRun& run) {
    prepare_redact_pages(app);
    open_dialog(app, run, Dialog::RedactPages);
}

// The terms, options and list stay from the last time; only the result line goes.
void redact_search(App& app, const CommandRun& run) {
    redaction_state(app).search.result.reset();
    open_dialog(app, run, Dialog::RedactSearch);
}

}  // namespace

void add_protect_rows(CommandRows& rows) {
    rows.insert(rows.end(), {
        {"protect.properties", [](App& a, R r) { open_dialog(a, r, Dialog::Properties, settings::PropertiesPage::Security); }},
        {"protect.password", [](App& a, R r) { protect_with_password(a, r); }},
        {"protect.remove", [](App& a, R r) { remove_security(a, r); }},
        {"protect.unlock", [](App& a, R) { request_permissions_password(a, std::nullopt); }},
        {"protect.remove_hidden", [](App& a, R) { start_hidden_information_scan(a); }},
        {"redact.mark", [](App& a, R) { mark_for_redaction(a); }},
        {"redact.pages", [](App& a, R r) { redact_pages(a, r); }},
        {"redact.search", [](App& a, R r) { redact_search(a, r); }},
        {"redact.properties", [](App& a, R r) { open_dialog(a, r, Dialog::RedactProps); }},
        {"redact.apply", [](App& a, R r) { redact_apply(a, r); }},
        {"redact.sanitize", [](App& a, R r) { open_dialog(a, r, Dialog::Sanitize); }},
        {"redact.clear", [](App& a, R) { start_edit(a, edits::RemoveRedactionMarks{}); }},
    });
}

}  // namespace zantorel::gui::app
