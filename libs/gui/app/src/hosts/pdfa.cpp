#include "zantorel/gui/app/hosts/pdfa.hpp"

#include "zantorel/engine/pdfa.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/pdfa_state.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/widgets/buttons.hpp"

namespace zantorel::gui::app {

namespace {

const canvas::DocumentTab* active_tab(const App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return nullptr;
    return &app.tabs[*app.active_tab];
}

// Starts the check of the document; a check already running is left to finish.
void start_check(App& app, engine::DocId id, AfterPdfaCheck after) {
    PdfaState& state = pdfa_state(app);
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc) {
        state.report.reset();
        return;
    }
    if (state.check) return app.show_toast("The PDF/A check is still running");
    const std::optional<engine::TextEditSnapshot> snapshot = doc->text_edit_snapshot();
    if (!snapshot) return app.show_toast("This document can't be checked: it couldn't be read for editing");
    state.check = start_pdfa_check(id, snapshot->tree, state.level, after);
    app.job_repaint->request_repaint_after(kProgressNoticeDelay);
}

void show_check_notice(App& app, PdfaCheckRun& run) {
    if (run.notice_shown || std::chrono::steady_clock::now() - run.started < kProgressNoticeDelay) return;
    run.notice_shown = true;
    app.show_toast("Checking PDF/A conformance\u2026");
}

}  // namespace

PdfaState& pdfa_state(App& app) {
    if (!app.pdfa) app.pdfa = std::make_shared<PdfaState>();
    return *app.pdfa;
}

const preflight::ConformanceClaims& active_pdfa_claims(App& app) {
    static const preflight::ConformanceClaims kNone;
    PdfaState& state = pdfa_state(app);
    const canvas::DocumentTab* tab = active_tab(app);
    const engine::OpenDocument* doc = tab ? app.engine.document(tab->doc_id) : nullptr;
    if (!doc) return kNone;
    if (!state.claims || state.claims->doc != tab->doc_id || state.claims->revision != doc->revision())
        state.claims = PdfaClaimsRead{tab->doc_id, doc->revision(), engine::conformance_claims(*doc)};
    return state.claims->claims;
}

void open_pdfa_dialog(App& app) {
    if (!show_dialog(app, "standards.pdfa", settings::Dialog::PdfA)) return;
    pdfa_state(app).report.reset();
}

bool draws_pdfa_dialog(settings::Dialog kind) { return kind == settings::Dialog::PdfA; }

void draw_pdfa_dialog_card(App& app, Context& ctx, const DialogRef&) {
    PdfaState& state = pdfa_state(app);
    const preflight::ConformanceClaims& claims = active_pdfa_claims(app);
    dialogs::PdfaDialogAnswer answer;
    const ModalResponse response = show_themed_modal(ctx, "dialog", [&](WidgetId) {
        const DialogStyle style = apply_dialog_style(ctx);
        answer = dialogs::pdfa_dialog_ui(ctx, palette_or_light(ctx), state.level, claims, state.report,
                                         state.check.has_value());
    });
    store_card_rect(ctx, response);
    state.dismissed = prompt_dismissed(ctx, response, "dialog");
    state.answer = answer;
}

void apply_pdfa_dialog_answer(App& app) {
    if (!app.pdfa) return;
    PdfaState& state = *app.pdfa;
    const std::optional<dialogs::PdfaDialogAnswer> answer = std::exchange(state.answer, std::nullopt);
    if (!answer) return;
    if (answer->level_changed) state.report.reset();
    if (answer->verify) verify_pdfa(app);
    if (answer->save_as_pdfa) save_as_pdfa(app);
    if (answer->close || std::exchange(state.dismissed, false)) {
        app.dialog.reset();
        app.dialog_state = {};
    }
}

void verify_pdfa(App& app) {
    const canvas::DocumentTab* tab = active_tab(app);
    if (!tab) return;
    start_check(app, tab->doc_id, AfterPdfaCheck::Report);
}

void save_as_pdfa(App& app) {
    const canvas::DocumentTab* tab = active_tab(app);
    if (!tab) return;
    const engine::DocId id = tab->doc_id;
    const engine::PdfaLevel level = pdfa_state(app).level;
    start_edit_settled(app, id, engine::edits::ConvertToPdfa{level}, [id](App& a, bool accepted) {
        if (accepted) start_check(a, id, AfterPdfaCheck::ConversionOutcome);
    });
}

void take_pdfa_check(App& app) {
    if (!app.pdfa || !app.pdfa->check) return;
    PdfaState& state = *app.pdfa;
    if (!pdfa_check_done(*state.check)) return show_check_notice(app, *state.check);
    PdfaCheckRun run = std::move(*state.check);
    state.check.reset();
    std::optional<std::vector<preflight::PdfaFinding>> findings = run.findings.get();
    if (!app.engine.document(run.doc)) return;
    if (!findings) return app.show_toast("This document can't be checked: it couldn't be read for editing");
    // A level chosen while the check ran asks for another report.
    if (run.level != state.level) return;
    state.report = std::move(*findings);
    if (run.after == AfterPdfaCheck::ConversionOutcome) {
        app.show_toast_text(dialogs::conversion_outcome(state.report->size(), run.level));
        app.toast_start = 0;
    }
}

}  // namespace zantorel::gui::app
