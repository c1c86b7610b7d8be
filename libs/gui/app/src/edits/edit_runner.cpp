#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/edits/content_edits.hpp"
#include "zantorel/gui/content/panels.hpp"

#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/edits/field_commits.hpp"

#include <algorithm>
#include <map>
#include <memory>

#include "zantorel/base/release_beside.hpp"
#include "zantorel/gui/comments/tools.hpp"
#include "zantorel/gui/edits/upkeep.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::app {

using namespace edits;

namespace {

constexpr std::string_view kNotAvailable = " is not available yet";

void select_pages(canvas::DocumentTab& tab, const std::vector<std::size_t>& pages) { tab.select_pages(pages); }

// Where the form model places each widget, before and after an edit.
WidgetPage widget_pages(const FieldList& before, const FieldList& after) {
    using Key = std::pair<std::uint32_t, std::uint16_t>;
    auto pages = std::make_shared<std::map<Key, std::size_t>>();
    for (const FieldList& list : {before, after}) {
        if (!list) continue;
        for (const engine::FormField& field : *list)
            for (const forms::FieldWidget& widget : field.widgets)
                if (widget.page) pages->emplace(Key{widget.id.number, widget.id.generation}, *widget.page);
    }
    return [pages](const cos::ObjectId& widget) -> std::optional<std::size_t> {
        const auto found = pages->find(Key{widget.number, widget.generation});
        if (found == pages->end()) return std::nullopt;
        return found->second;
    };
}

// After a new comment the tab selects the newest top-level comment of its page (but not
// while the Draw tool goes on drawing); after a deletion nothing is selected.
void select_after_comment_edit(const app::App& app, canvas::DocumentTab& tab, const engine::Edit& edit,
                               const engine::OpenDocument& after) {
    if (edit.get_if<engine::edits::DeleteComment>()) {
        tab.comments.selection.reset();
        return;
    }
    std::optional<std::uint64_t> page;
    bool drawing = false;
    bool bare_highlight = false;
    if (const auto* add = edit.get_if<engine::edits::AddComment>()) {
        page = add->comment.page;
        drawing = add->comment.kind.get_if<annot::CommentKind::Pencil>() != nullptr;
        const auto* markup = add->comment.kind.get_if<annot::CommentKind::TextMarkup>();
        bare_highlight = markup && markup->markup == annot::MarkupKind::Highlight && add->comment.contents.empty();
    } else if (const auto* stamp = edit.get_if<engine::edits::AddStamp>()) {
        page = stamp->page;
    }
    if (!page) return;
    const app::CanvasTool& tool = app.canvas_tool;
    if (drawing && tool.kind == app::CanvasTool::Kind::Comment && tool.comment == app::CommentTool::Ink) {
        tab.comments.selection.reset();
        return;
    }
    select_newest_comment(tab, after, *page);
    if (bare_highlight && tab.comments.selection) tab.comments.note_editor_request = tab.comments.selection;
}

// Brings the active tab in step with the document after an accepted edit.
void run_upkeep(app::App& app, std::size_t index, const engine::Edit& edit, const EditSnapshot& before,
                const engine::OpenDocument& after) {
    canvas::DocumentTab& tab = app.tabs[index];
    const DocumentAfter now = document_after(after);
    const RefreshPlan plan = plan_refresh(edit, before, now, widget_pages(before.fields, now.fields));
    switch (plan.scope) {
        case RefreshPlan::Scope::OnePage:
            for (std::size_t page : plan.pages) tab.invalidate_page(page);
            break;
        case RefreshPlan::Scope::ChangedFields:
            for (std::size_t page : plan.pages) tab.invalidate_page(page);
            // The new values are painted over the old images until the pages are drawn anew.
            for (const AwaitingRedraw& mark : plan.awaiting_redraw)
                tab.changed_field_marks.insert({mark.field, mark.page});
            break;
        case RefreshPlan::Scope::Everything:
            // The engine knows which pages it drew differently; only their images go.
            if (const auto& redrawn = after.redrawn_pages())
                tab.refresh_redrawn_pages(app::page_geometries(after.summary()), *redrawn);
            else
                tab.refresh_pages(app::page_geometries(after.summary()));
            break;
    }
    comments::keep_drag_preview(tab.comments, edit, after.revision());
    comments::keep_landing_stroke(tab.comments, edit);
    if (const auto pages = selection_after(edit, after.summary().page_count())) select_pages(tab, *pages);
    select_after_comment_edit(app, tab, edit, after);
}

// A character the edit left that its font can't draw is told at once.
void warn_of_undrawn_character(app::App& app, const engine::OpenDocument& after) {
    if (after.last_changes().empty()) return;
    app.show_toast_text(content_ui::undrawable_report_message(after.last_changes().front()));
}

// Brings the tab showing `id`, if any, in step with the document after an accepted edit.
void keep_tab_in_step(app::App& app, engine::DocId id, const engine::Edit& edit, const EditSnapshot& before) {
    const engine::OpenDocument* after = app.engine.document(id);
    if (!after) return;
    if (const auto index = tab_of(app, id)) run_upkeep(app, *index, edit, before, *after);
    after_content_edit(app, id, edit);
    warn_of_undrawn_character(app, *after);
}

// The refused edit's traces on its tab go: a stroke let go for it is drawn no longer.
void drop_refused_edit(app::App& app, engine::DocId id, const engine::Edit& edit) {
    if (const auto index = tab_of(app, id)) comments::drop_refused_stroke(app.tabs[*index].comments, edit);
}

}  // namespace

void select_newest_comment(canvas::DocumentTab& tab, const engine::OpenDocument& doc, std::uint64_t page) {
    std::optional<std::uint32_t> newest;
    for (const engine::CommentEntry& c : doc.summary().comments)
        if (c.page == page && !c.in_reply_to && c.id && (!newest || c.id->number >= *newest)) newest = c.id->number;
    if (!newest) {
        tab.comments.selection.reset();
        return;
    }
    tab.comments.selection = comments::CommentRef{page, *newest};
    tab.comments.scroll_to_selection = true;
}

void tell_edit_done(app::App& app, engine::DocId id, std::string_view text,
                    std::initializer_list<std::pair<std::string_view, std::string>> values) {
    const engine::OpenDocument* doc = app.engine.document(id);
    if (doc && !doc->last_changes().empty()) return;
    app.show_toast_fmt(text, values);
}

std::optional<std::size_t> tab_of(const app::App& app, engine::DocId id) {
    for (std::size_t i = 0; i < app.tabs.size(); ++i)
        if (app.tabs[i].doc_id == id) return i;
    return std::nullopt;
}

std::string object_move_error_text(const engine::EngineError& error) {
    const std::string reason = error.message();
    if (reason == "vertical text cannot be moved in a group")
        return i18n::tr_string("Vertical text cannot be moved with this selection.");
    if (reason == "text used as a clipping path cannot be moved in a group")
        return i18n::tr_string("Text used as a clipping path cannot be moved with this selection.");
    return i18n::tr_string("These objects could not be moved. Select them again and try a smaller move.");
}

std::string edit_failure_text(const engine::Edit& edit, const engine::EngineError& error) {
    if (names_missing_operation(error)) return error.message();
    const std::string reason =
        edit.get_if<engine::edits::MoveObjects>() ? object_move_error_text(error) : error.message();
    return i18n::fill_placeholders(i18n::tr("{label} failed: {e}"),
                                   {{"label", i18n::tr_edit_label(edit.label())}, {"e", reason}});
}

bool apply_edit(app::App& app, engine::Edit edit) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return false;
    const engine::DocId id = app.tabs[*app.active_tab].doc_id;
    return after_field_commits(app, id, [id, edit = std::move(edit)](app::App& a, bool) {
        return apply_edit_on(a, id, edit);
    });
}

bool apply_edit_on(app::App& app, engine::DocId id, engine::Edit edit) {
    if (!tab_of(app, id)) return false;
    const EditSnapshot before = take_snapshot(app.engine, id);
    if (auto applied = app.engine.apply_edit(id, edit); !applied) {
        app.show_toast_text(edit_failure_text(edit, applied.error()));
        return false;
    }
    keep_tab_in_step(app, id, edit, before);
    return true;
}

namespace {

// The frame's part of an edit whose reading ran on a job: the same effects as apply_edit
// once the engine has the reading, against the document as it was before the edit.
void finish_edit_job(app::App& app, const engine::Edit& edit, const EditSnapshot& before, engine::JobResult result,
                     const SettledEdit& settled) {
    const engine::DocId id = result.doc;
    if (auto finished = app.engine.finish_edit(std::move(result)); !finished) {
        app.show_toast_text(edit_failure_text(edit, finished.error()));
        drop_refused_edit(app, id, edit);
        if (settled) settled(app, false);
        return;
    }
    keep_tab_in_step(app, id, edit, before);
    if (settled) settled(app, true);
}

// The edit handed to the engine, which runs it on a job when it is worth one; the
// window's upkeep after it reads `kept`, a copy of the step (made here when the caller
// has none).
bool start_commit_edit(app::App& app, engine::DocId id, engine::Edit edit, std::shared_ptr<const engine::Edit> kept,
                       SettledEdit settled, std::optional<engine::JobId>& job) {
    job.reset();
    const EditSnapshot before = take_snapshot(app.engine, id);
    if (!kept) kept = std::make_shared<const engine::Edit>(edit);
    auto applied = app.engine.apply_edit_job(id, std::move(edit));
    if (!applied) {
        app.show_toast_text(edit_failure_text(*kept, applied.error()));
        drop_refused_edit(app, id, *kept);
        return false;
    }
    if (!*applied) {
        keep_tab_in_step(app, id, *kept, before);
        if (settled) settled(app, true);
        return true;
    }
    engine::JobOrder& order = **applied;
    order.operation = i18n::tr_edit_label(kept->label());
    // Kept to take the step back should the runner refuse the job.
    engine::JobResult refused{{}, order.doc, order.revision, order.kind, order.operation};
    auto started = start_job(app, std::move(order),
                             [kept, before = before, settled](app::App& a, engine::JobResult result) mutable {
        finish_edit_job(a, *kept, before, std::move(result), settled);
        // Freed beside the frame: the copy of a batch of thousands of steps, or of a
        // picture file's bytes, takes milliseconds to free, and so does the form as it
        // was before the edit (its last holder, once the document has the new reading).
        base::release_beside(std::move(kept));
        base::release_beside(std::move(before));
    });
    if (started) {
        job = *started;
        return true;
    }
    refused.outcome = std::unexpected(started.error());
    finish_edit_job(app, *kept, before, std::move(refused), {});
    return false;
}

}  // namespace

bool start_edit(app::App& app, engine::Edit edit, std::function<void(app::App&)> then) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return false;
    return start_edit_on(app, app.tabs[*app.active_tab].doc_id, std::move(edit), std::move(then));
}

bool start_edit_on(app::App& app, engine::DocId id, engine::Edit edit, std::function<void(app::App&)> then) {
    SettledEdit settled;
    if (then) settled = [then = std::move(then)](app::App& a, bool accepted) {
        if (accepted) then(a);
    };
    return start_edit_settled(app, id, std::move(edit), std::move(settled));
}

bool start_edit_settled(app::App& app, engine::DocId id, engine::Edit edit, SettledEdit settled) {
    return start_edit_settled(app, id, std::move(edit), nullptr, std::move(settled));
}

bool start_edit_settled(app::App& app, engine::DocId id, engine::Edit edit, std::shared_ptr<const engine::Edit> kept,
                        SettledEdit settled) {
    // Run once: the step is handed on, not copied (a batch can hold thousands of steps).
    return after_field_commits(app, id,
                               [id, edit = std::move(edit), kept = std::move(kept),
                                settled = std::move(settled)](app::App& a, bool) mutable {
                                   std::optional<engine::JobId> job;
                                   return start_commit_edit(a, id, std::move(edit), std::move(kept), std::move(settled),
                                                            job);
                               });
}

bool start_field_commit_edit(app::App& app, engine::DocId id, engine::Edit edit, SettledEdit settled,
                             std::optional<engine::JobId>& job) {
    return start_commit_edit(app, id, std::move(edit), nullptr, std::move(settled), job);
}

void refresh_tab_pages(app::App& app, engine::DocId id) {
    const engine::OpenDocument* doc = app.engine.document(id);
    const auto index = tab_of(app, id);
    if (doc && index) app.tabs[*index].refresh_pages(app::page_geometries(doc->summary()));
}

void show_error(app::App& app, const engine::EngineError& error) { app.show_toast_text(error.message()); }

// The engine's answer for an operation it can't carry out in this build is shown as it
// is: "{label} failed" would call a missing feature a fault of the document.
bool names_missing_operation(const engine::EngineError& error) {
    return error.kind() == engine::EngineError::Kind::Failed && error.text().ends_with(kNotAvailable);
}

void show_operation_error(app::App& app, std::string_view message, const engine::EngineError& error) {
    if (names_missing_operation(error))
        show_error(app, error);
    else
        app.show_toast_fmt(message, {{"e", error.message()}});
}

}  // namespace zantorel::gui::app
