#include "zantorel/gui/app/hosts/document_scripts.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "zantorel/engine/button_scripts.hpp"
#include "zantorel/engine/script_permission.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/edits/field_commits.hpp"
#include "zantorel/gui/app/hosts/field_actions.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/jobs/script_runs.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::app {

namespace {

using Kind = engine::HostRequest::Kind;

std::vector<std::string>& console_log(App& app) { return app.tool_dialogs.scripts.console_output; }

// Told once per tab, on the first effects after the document's scripts were stopped.
void tell_scripts_stopped(App& app, engine::DocId id) {
    const std::optional<std::size_t> index = tab_of(app, id);
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!index || !doc || !doc->scripts_stopped()) return;
    std::vector<engine::DocId>& told = app.script_runs.stopped_notice_shown;
    if (std::ranges::find(told, id) != told.end()) return;
    told.push_back(id);
    app.tabs[*index].notices_dismissed = false;
    app.show_toast("This form's scripts are turned off because one ran too long. Reopen the document to run them "
                   "again.");
}

// Printing and saving under a new name act on the script's own document, its tab made
// active; without a tab they are skipped. A script's print opens the print dialog.
void run_on_own_tab(App& app, engine::DocId id, std::string_view command) {
    const std::optional<std::size_t> index = tab_of(app, id);
    if (!index) return;
    app.active_tab = *index;
    app.run_command(command);
}

void carry_out_request(App& app, engine::DocId id, const engine::HostRequest& request) {
    switch (request.kind) {
        case Kind::Print: return run_on_own_tab(app, id, "print.dialog");
        case Kind::SaveAs: return run_on_own_tab(app, id, "file.save_as");
        case Kind::GoToPage:
            if (const std::optional<std::size_t> index = tab_of(app, id)) {
                const engine::OpenDocument* doc = app.engine.document(id);
                const std::uint64_t count = doc ? doc->summary().page_count() : 0;
                if (count > 0) app.tabs[*index].go_to_page(static_cast<std::size_t>(std::min(request.page, count - 1)));
            }
            return;
        case Kind::OpenAddress: return follow_uri(app, app.prompt_cards.prompts, request.text, LinkSource::Script);
        case Kind::Submit:
            return app.show_toast_fmt("The form asks to be submitted to {u}; Zantorel doesn't send form data. Save the "
                                      "document to keep your entries.",
                                      {{"u", document_toast_text(request.text)}});
        case Kind::ResetForm:
        case Kind::SetFocus:
        case Kind::Beep: return;
    }
}

// The run's changes as one step on the document it was made from, unchanged since;
// `next` carries on once the step is in (or was refused), as it would after the run
// applied its changes itself.
void apply_run_changes(App& app, const engine::JavaScriptRunResult& done, std::function<void(App&)> next) {
    std::optional<engine::Edit> batch = done.batch();
    if (!batch) return next(app);
    if (app.document_revision(done.doc) != done.revision) {
        app.show_toast_text(i18n::tr_string(engine::kScriptRunOvertaken));
        return next(app);
    }
    auto once = std::make_shared<std::function<void(App&)>>(std::move(next));
    const auto carry_on = [once](App& a) {
        if (auto n = std::exchange(*once, nullptr)) n(a);
    };
    if (!start_edit_settled(app, done.doc, std::move(*batch), [carry_on](App& a, bool) { carry_on(a); })) carry_on(app);
}

void refresh_if_open(App& app, engine::DocId id) {
    if (app.engine.document(id)) refresh_tab_pages(app, id);
}

void finish_console_run(App& app, FinishedScriptRun run) {
    const engine::JavaScriptRunResult& done = run.result;
    apply_run_changes(app, done, [outcome = done.outcome, id = done.doc](App& a) {
        refresh_if_open(a, id);
        apply_script_effects(a, id, engine::ScriptEffects{outcome.messages, outcome.console_lines, outcome.requests, {}});
        if (outcome.error)
            console_log(a).push_back("Error: " + *outcome.error);
        else if (outcome.result)
            console_log(a).push_back(*outcome.result);
    });
}

void finish_field_run(App& app, FinishedScriptRun run) {
    const engine::JavaScriptRunResult& done = run.result;
    apply_run_changes(app, done, [effects = done.outcome.effects(), id = done.doc](App& a) {
        refresh_if_open(a, id);
        apply_script_effects(a, id, effects);
    });
}

void start_run(App& app, ScriptRunKind kind, engine::JavaScriptRun run) {
    app.script_runs.start(kind, std::move(run), [relay = app.job_repaint] { relay->request_repaint(); });
}

}  // namespace

void apply_script_effects(App& app, engine::DocId id, engine::ScriptEffects effects) {
    tell_scripts_stopped(app, id);
    if (effects.is_empty()) return;
    std::vector<std::string>& log = console_log(app);
    log.insert(log.end(), effects.console_lines.begin(), effects.console_lines.end());
    for (const std::string& error : effects.errors) log.push_back("Error: " + error);
    for (const engine::HostRequest& request : effects.requests) carry_out_request(app, id, request);
    if (!effects.messages.empty()) app.show_toast_text(document_toast_text(effects.messages.back()));
}

namespace {

// The field's own script, run off the frame.
bool run_field_javascript(App& app, engine::DocId id, const std::string& field, const std::string& script) {
    auto run = engine::prepare_javascript_run(app.engine, id, script, field);
    if (!run) {
        app.show_toast_fmt("{field}: {e}", {{"field", field}, {"e", run.error().message()}});
        return false;
    }
    start_run(app, ScriptRunKind::FieldAction, std::move(*run));
    return true;
}

// A click that may reach an XFA form's scripts: which node it clicks is read on a job
// (every field's path, the data and the form's script view); a button whose node has a
// click script then runs the form's scripts as an edit on the edit job, and what they
// leave comes with the document's effects. Any other field runs its own script.
void run_xfa_click(App& app, engine::DocId id, const std::string& field, const std::string& script,
                   engine::XfaClickReading reading) {
    using Click = std::optional<engine::Edit>;
    auto started = start_value_job<Click>(
        app, id, std::string(i18n::tr("Run form script")), false,
        [reading = std::move(reading)](engine::JobControl&) { return reading(); },
        [id, field, script](App& a, engine::JobResult, Click click) {
            if (!click) {
                run_field_javascript(a, id, field, script);
                return;
            }
            start_edit_settled(a, id, std::move(*click), [id](App& b, bool) { refresh_if_open(b, id); });
        },
        [field](App& a, engine::JobResult, const engine::EngineError& error) {
            a.show_toast_fmt("{field}: {e}", {{"field", field}, {"e", error.message()}});
        });
    if (!started) app.show_toast_fmt("{field}: {e}", {{"field", field}, {"e", started.error().message()}});
}

}  // namespace

void run_field_script(App& app, engine::DocId id, const std::string& field, const std::string& script) {
    after_field_commits(app, id, [id, field, script](App& a, bool committed) {
        if (!committed) return false;
        if (std::optional<engine::XfaClickReading> reading = engine::xfa_click_reading(a.engine, id, field)) {
            run_xfa_click(a, id, field, script, std::move(*reading));
            return true;
        }
        return run_field_javascript(a, id, field, script);
    });
}

bool run_whole_button_script(App& app, engine::DocId id, const std::string& field) {
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc || !engine::script_may_run(app.engine)) return false;
    const std::optional<std::string> script = engine::button_script(*doc, field);
    if (!script || !engine::has_several_statements(*script)) return false;
    run_field_script(app, id, field, *script);
    return true;
}

bool refuse_button_script_while_off(App& app, engine::DocId id, const std::string& field) {
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc || !engine::button_script(*doc, field)) return false;
    const auto allowed = engine::script_may_run(app.engine);
    if (allowed) return false;
    app.show_toast_fmt("{field}: {e}", {{"field", field}, {"e", allowed.error().message()}});
    return true;
}

void run_console_script(App& app, const ConsoleRun& input) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    const engine::DocId id = app.tabs[*app.active_tab].doc_id;
    console_log(app).push_back(input.echo);
    auto run = engine::prepare_javascript_run(app.engine, id, input.source, std::nullopt);
    if (!run) {
        console_log(app).push_back("Error: " + run.error().message());
        return;
    }
    start_run(app, ScriptRunKind::Console, std::move(*run));
}

void take_script_runs(App& app) {
    for (FinishedScriptRun& run : app.script_runs.take_finished()) {
        if (run.kind == ScriptRunKind::Console)
            finish_console_run(app, std::move(run));
        else
            finish_field_run(app, std::move(run));
    }
}

void take_document_script_effects(App& app) {
    // Ids first: carrying out a request may change the tabs.
    std::vector<engine::DocId> ids;
    for (const canvas::DocumentTab& tab : app.tabs) ids.push_back(tab.doc_id);
    for (engine::DocId id : ids) apply_script_effects(app, id, engine::take_script_effects(app.engine, id));
}

}  // namespace zantorel::gui::app
