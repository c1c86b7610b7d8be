#include "zantorel/gui/app/hosts/compare_host.hpp"

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/open_documents.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/accessibility.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/app/jobs/compare_jobs.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/compare/views.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/widgets/buttons.hpp"

namespace zantorel::gui::app {
namespace {

using gui::compare::Candidate;
using gui::compare::CompareResult;
using gui::compare::PastResults;

canvas::DocumentTab* active_tab_of(App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return nullptr;
    return &app.tabs[*app.active_tab];
}

// Every other open tab's document that the engine holds, in tab order.
std::vector<Candidate> candidates_of(const App& app, engine::DocId active) {
    std::vector<Candidate> out;
    for (auto& [id, name] : other_open_documents(app.tabs, active, app.engine)) out.push_back({id, std::move(name)});
    return out;
}

void start_job(App& app, CompareWork work, engine::DocId old_doc, engine::DocId new_doc) {
    auto snapshot = engine::compare_snapshot(app.engine, old_doc, new_doc);
    if (!snapshot) return show_error(app, snapshot.error());
    const std::uint64_t old_revision = snapshot->old_doc.revision, new_revision = snapshot->new_doc.revision;
    CompareJob& job = app.compare_jobs.emplace_back(start_compare_job(
        work, std::move(*snapshot), old_doc, new_doc, app.context ? app.context->repainter() : nullptr));
    job.old_revision = old_revision;
    job.new_revision = new_revision;
    app.job_repaint->request_repaint_after(kProgressNoticeDelay);
}

// Whether either document changed since the job took its snapshot: its outcome would
// mark or describe pages that are no longer there as they were.
bool compared_changed_documents(const App& app, const CompareJob& job) {
    const engine::OpenDocument* old_doc = app.engine.document(job.old_doc);
    const engine::OpenDocument* new_doc = app.engine.document(job.new_doc);
    return old_doc && new_doc && (old_doc->revision() != job.old_revision || new_doc->revision() != job.new_revision);
}

// The document's object tree as it is now; none without an editable one.
std::optional<cos::Document> state_of(const engine::OpenDocument& doc) {
    if (!doc.editor()) return std::nullopt;
    return doc.editor()->document;
}

void show_result(App& app, std::size_t tab, CompareResult result) {
    app.tabs[tab].page_marks = gui::compare::compare_marks(result.comparison, result.visual);
    app.compare = std::move(result);
    app.compare_past.old_revision = app.compare->old_revision;
    app.compare_past.new_revision = app.compare->new_revision;
    set_side_panel(app, RightPanel::Compare);
}

void take_run(App& app, const CompareJob& job, CompareOutcome outcome) {
    const std::optional<std::size_t> tab = tab_of(app, job.new_doc);
    const engine::OpenDocument* old_doc = app.engine.document(job.old_doc);
    const engine::OpenDocument* new_doc = app.engine.document(job.new_doc);
    if (!tab || !old_doc || !new_doc) return;
    if (!outcome.comparison) return show_error(app, outcome.comparison.error());
    const std::size_t changes = outcome.comparison->changes.size();
    CompareResult result;
    result.comparison = std::move(*outcome.comparison);
    result.visual = std::move(outcome.visual);
    result.old_doc = job.old_doc;
    result.new_doc = job.new_doc;
    result.unread = std::move(outcome.unread);
    result.old_pages = old_doc->page_object_ids();
    result.new_pages = new_doc->page_object_ids();
    result.new_revision = new_doc->revision();
    result.old_revision = old_doc->revision();
    result.old_state = state_of(*old_doc);
    result.new_state = state_of(*new_doc);
    app.compare_past.results.clear();
    show_result(app, *tab, std::move(result));
    app.show_toast_text(gui::compare::differences_message(changes));
}

void take_marks(App& app, const CompareJob& job, CompareOutcome outcome) {
    if (!app.engine.document(job.old_doc) || !app.engine.document(job.new_doc)) return;
    if (!outcome.comparison) return show_error(app, outcome.comparison.error());
    std::size_t comments = 0;
    std::optional<engine::Edit> edit = engine::differences_edit(*outcome.comparison, &comments);
    if (!edit) return app.show_toast_text(gui::compare::comments_message(0));
    start_edit_on(app, job.new_doc, std::move(*edit),
                  [comments](App& a) { a.show_toast_text(gui::compare::comments_message(comments)); });
}

void take_report(App& app, CompareOutcome outcome) {
    if (!outcome.comparison) return show_error(app, outcome.comparison.error());
    if (!outcome.report) return show_error(app, outcome.report.error());
    auto opened = open_source(app, "Compare Report.pdf", *outcome.report, std::nullopt, true);
    if (!opened) app.show_toast_text(opened.error());
}

void clear_changed_result(App& app) {
    const std::optional<std::size_t> tab = tab_of(app, app.compare->new_doc);
    const bool shown = app.dock.settings.docking_right == RightPanel::Compare;
    app.compare.reset();
    if (tab) app.tabs[*tab].page_marks.clear();
    if (shown) set_side_panel(app, std::nullopt);
    app.show_toast("The document changed, so the comparison was cleared.");
}

// The result brought along with a change of the documents: kept where only comments
// changed, moved with the new document's pages where they were only moved or others
// were inserted or deleted; false where a page draws otherwise or a page that held a
// difference is gone, and wherever the states can't be told apart.
bool follow_changed_documents(CompareResult& result, const engine::OpenDocument& old_doc,
                              const engine::OpenDocument& new_doc, const cos::Document& old_now,
                              const cos::Document& new_now) {
    if (!result.old_state || !result.new_state || result.new_pages.empty()) return false;
    if (gui::compare::page_drawing_changed(*result.old_state, old_now) ||
        gui::compare::page_drawing_changed(*result.new_state, new_now))
        return false;
    if (old_doc.page_object_ids() != result.old_pages) return false;
    if (!gui::compare::follow_new_pages(result, new_doc.page_object_ids(), new_doc.revision())) return false;
    result.old_revision = old_doc.revision();
    result.old_state = old_now;
    result.new_state = new_now;
    return true;
}

// After a change of either compared document, what the panel and the marks show is of
// the documents as they are now: the result followed along where that can be told,
// the result an undo or redo returned to brought back, or else nothing, with a notice,
// so that nothing is shown at a place that no longer matches.
void follow_compared_documents(App& app) {
    if (!app.compare && app.compare_past.results.empty()) return;
    const CompareResult& latest = app.compare ? *app.compare : app.compare_past.results.back();
    const engine::DocId old_id = latest.old_doc, new_id = latest.new_doc;
    const engine::OpenDocument* old_doc = app.engine.document(old_id);
    const engine::OpenDocument* new_doc = app.engine.document(new_id);
    if (!old_doc || !new_doc) return;
    PastResults& past = app.compare_past;
    if (old_doc->revision() == past.old_revision && new_doc->revision() == past.new_revision) return;
    past.old_revision = old_doc->revision();
    past.new_revision = new_doc->revision();
    const std::optional<cos::Document> old_now = state_of(*old_doc), new_now = state_of(*new_doc);
    if (app.compare) gui::compare::remember_result(past, *app.compare);
    const std::optional<std::size_t> tab = tab_of(app, new_id);
    if (old_now && new_now && tab)
        if (const CompareResult* returned = gui::compare::result_of_states(past, *old_now, *new_now)) {
            CompareResult shown = *returned;
            shown.old_revision = old_doc->revision();
            shown.new_revision = new_doc->revision();
            return show_result(app, *tab, std::move(shown));
        }
    if (!app.compare) return;
    if (old_now && new_now && follow_changed_documents(*app.compare, *old_doc, *new_doc, *old_now, *new_now)) {
        if (tab) app.tabs[*tab].page_marks = gui::compare::compare_marks(app.compare->comparison, app.compare->visual);
        return;
    }
    clear_changed_result(app);
}

void show_compare_notice(App& app, CompareJob& job) {
    if (job.notice_shown || std::chrono::steady_clock::now() - job.started < kProgressNoticeDelay) return;
    job.notice_shown = true;
    app.show_toast("Comparing files\u2026");
}

}  // namespace

void draw_compare_dialog_card(App& app, Context& ctx, const DialogRef& open) {
    DialogRequests requests(open);
    const canvas::DocumentTab* tab = active_tab_of(app);
    gui::compare::CompareDialogInput input;
    input.tab_active = tab != nullptr;
    if (tab) {
        input.candidates = candidates_of(app, tab->doc_id);
        if (const engine::OpenDocument* doc = app.engine.document(tab->doc_id)) input.new_name = doc->name();
    }
    gui::compare::CompareDialogAnswer answer;
    const ModalResponse response = show_themed_modal(ctx, "dialog", [&](WidgetId) {
        const DialogStyle style = apply_dialog_style(ctx);
        answer = gui::compare::compare_files_dialog(ctx, palette_or_light(ctx), app.compare_old, input);
    });
    store_card_rect(ctx, response);
    requests.dismissed = prompt_dismissed(ctx, response, "dialog");
    requests.compare = answer.compare;
    requests.close = answer.compare || answer.cancel;
    app.dialog_requests = std::move(requests);
}

void run_compare(App& app) {
    const canvas::DocumentTab* tab = active_tab_of(app);
    if (!tab || !app.compare_old) return;
    start_job(app, CompareWork::Run, *app.compare_old, tab->doc_id);
}

void take_compare_jobs(App& app) {
    follow_compared_documents(app);
    for (std::size_t i = 0; i < app.compare_jobs.size();) {
        CompareJob& job = app.compare_jobs[i];
        if (!compare_job_done(job)) {
            show_compare_notice(app, job);
            ++i;
            continue;
        }
        CompareJob taken = std::move(job);
        app.compare_jobs.erase(app.compare_jobs.begin() + static_cast<std::ptrdiff_t>(i));
        CompareOutcome outcome = taken.outcome.get();
        // A document changed while the job read it: the work is done again on the
        // documents as they are now (the new job is looked at in a later frame).
        if (compared_changed_documents(app, taken)) {
            start_job(app, taken.work, taken.old_doc, taken.new_doc);
            continue;
        }
        switch (taken.work) {
            case CompareWork::Run: take_run(app, taken, std::move(outcome)); break;
            case CompareWork::MarkAsComments: take_marks(app, taken, std::move(outcome)); break;
            case CompareWork::Report: take_report(app, std::move(outcome)); break;
        }
    }
}

void draw_compare_page(App& app, Context& ctx, const ThemePalette& palette) {
    canvas::DocumentTab* tab = active_tab_of(app);
    if (!tab) return;
    const dialogs::CompareAction action = gui::compare::compare_results_panel(ctx, palette, app.compare, tab->doc_id);
    if (action.kind != dialogs::CompareAction::Kind::None) compare_action(app, *app.active_tab, action);
}

void compare_action(App& app, std::size_t tab, const dialogs::CompareAction& action) {
    if (!app.compare || tab >= app.tabs.size()) return;
    CompareResult& result = *app.compare;
    using Kind = dialogs::CompareAction::Kind;
    switch (action.kind) {
        case Kind::None: return;
        case Kind::GoToDifference: {
            result.selected = static_cast<std::size_t>(action.difference);
            if (action.difference >= result.comparison.changes.size()) return;
            const gui::compare::ChangeReveal reveal =
                gui::compare::change_reveal(result.comparison.changes[static_cast<std::size_t>(action.difference)]);
            reveal_region(app, tab, reveal.page, geom::Rect{reveal.rect[0], reveal.rect[1], reveal.rect[2], reveal.rect[3]});
            return;
        }
        case Kind::MarkAsComments: return start_job(app, CompareWork::MarkAsComments, result.old_doc, result.new_doc);
        case Kind::Report: return start_job(app, CompareWork::Report, result.old_doc, result.new_doc);
        case Kind::Clear:
            app.compare.reset();
            app.compare_past.results.clear();
            app.tabs[tab].page_marks.clear();
            set_side_panel(app, std::nullopt);
            return;
    }
}

}  // namespace zantorel::gui::app
