#include "zantorel/gui/app/edits/field_commits.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/edits/pending_edits.hpp"
#include "zantorel/gui/forms/filling.hpp"

namespace zantorel::gui::app {

using namespace edits;

namespace {

const engine::FormField* find_field(const std::vector<engine::FormField>& fields, std::string_view name) {
    const auto found = std::ranges::find(fields, name, &engine::FormField::name);
    return found == fields.end() ? nullptr : &*found;
}

// After the value of the field the editor is open on went in: the editor shows the value
// as the document now holds it (its scripts may have reformatted it), unless the user
// typed something else into it since.
void take_stored_value(FieldEditor& editor, const FieldEditor& committed, const engine::OpenDocument& document) {
    if (editor.text != committed.text) return;
    const engine::FormField* field = find_field(*document.form_fields(), editor.name);
    editor.text = field && !field->value.empty() ? field->value.front() : std::string();
    editor.selection = field ? field->value : std::vector<std::string>{};
    editor.users_text = false;
}

void start_next(App& app, engine::DocId id);

// A refused value goes back into its editor. What the user typed meanwhile into the
// field they moved on to is committed after the others, as leaving a field does.
void reopen_refused(App& app, engine::DocId id, FieldCommits& commits, FieldEditor refused) {
    TypedInput& input = app.typed_input[id];
    const engine::OpenDocument* doc = app.engine.document(id);
    if (input.field_editor && doc) {
        FieldEditor& open = *input.field_editor;
        if (open.name == refused.name && open.users_text) return;  // typed into again: the newest typing stays
        if (std::optional<engine::Edit> change = forms_ui::pending_change(open, *doc->form_fields()))
            commits.waiting.emplace_back(QueuedEdit{std::move(*change), {}, std::move(open), {}});
        else
            forms_ui::wipe_text(open.text);
    }
    refused.users_text = true;
    refused.focus_request = true;
    input.field_editor = std::move(refused);
}

// The frame's part once a commit is in or refused; then the next one starts.
void commit_settled(App& app, engine::DocId id, QueuedEdit& queued, bool accepted) {
    const auto found = app.field_commits.find(id);
    if (found == app.field_commits.end() || !tab_of(app, id)) {
        app.field_commits.erase(id);
        return;
    }
    FieldCommits& commits = found->second;
    commits.in_flight = false;
    commits.applying.reset();
    commits.job.reset();
    const engine::OpenDocument* doc = app.engine.document(id);
    TypedInput* input = typed_input_of(app, id);
    if (accepted) {
        if (queued.committing_field && input && input->field_editor && doc &&
            input->field_editor->name == queued.committing_field->name && input->field_editor->users_text)
            take_stored_value(*input->field_editor, *queued.committing_field, *doc);
    } else if (queued.committing_field) {
        // Typing the engine refused: commands waiting for the typing to settle are not
        // run over it, and it goes back into its editor.
        ++commits.refusals;
        std::erase_if(app.deferred_commands, [&](const DeferredCommand& c) { return c.document == id; });
        reopen_refused(app, id, commits, std::move(*queued.committing_field));
    }
    start_next(app, id);
}

void start_commit(App& app, engine::DocId id, QueuedEdit queued) {
    FieldCommits& commits = app.field_commits[id];
    commits.in_flight = true;
    commits.applying = queued.edit;
    auto held = std::make_shared<QueuedEdit>(std::move(queued));
    std::optional<engine::JobId> job;
    const bool started = start_field_commit_edit(app, id, held->edit, [id, held](App& a, bool accepted) {
        commit_settled(a, id, *held, accepted);
    }, job);
    if (!started) {
        commit_settled(app, id, *held, false);
        return;
    }
    // Still running on its job (an edit applied at once has settled by now).
    if (job)
        if (const auto found = app.field_commits.find(id); found != app.field_commits.end() && found->second.in_flight)
            found->second.job = job;
}

std::size_t refusals_of(const App& app, engine::DocId id);

// Starts the next commit once none is in flight; the steps that waited for the commits
// before them run on the way, in their turn.
void start_next(App& app, engine::DocId id) {
    for (;;) {
        const auto found = app.field_commits.find(id);
        if (found == app.field_commits.end()) return;
        FieldCommits& commits = found->second;
        if (commits.in_flight) return;
        if (commits.waiting.empty()) {
            if (commits.refusals == 0) app.field_commits.erase(found);
            return;
        }
        auto next = std::move(commits.waiting.front());
        commits.waiting.pop_front();
        if (QueuedEdit* queued = std::get_if<QueuedEdit>(&next)) {
            start_commit(app, id, std::move(*queued));
            continue;
        }
        // What the step commits or waits for itself goes before what was queued after it.
        auto after = std::exchange(commits.waiting, {});
        WaitingStep& step = std::get<WaitingStep>(next);
        step.next(app, refusals_of(app, id) == step.refusals);
        if (after.empty() || !tab_of(app, id)) continue;
        auto& waiting = app.field_commits[id].waiting;
        waiting.insert(waiting.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
    }
}

std::size_t refusals_of(const App& app, engine::DocId id) {
    const auto found = app.field_commits.find(id);
    return found == app.field_commits.end() ? 0 : found->second.refusals;
}

}  // namespace

bool is_field_commit(const QueuedEdit& queued) {
    return !queued.committing_paragraph && queued.edit.get_if<engine::edits::FillField>() != nullptr;
}

bool commit_field_value(App& app, engine::DocId id, QueuedEdit queued) {
    const std::size_t before = refusals_of(app, id);
    FieldCommits& commits = app.field_commits[id];
    if (commits.in_flight || !commits.waiting.empty()) {
        commits.waiting.emplace_back(std::move(queued));
        return true;
    }
    start_commit(app, id, std::move(queued));
    return refusals_of(app, id) == before;
}

bool field_commits_pending(const App& app, engine::DocId id) {
    const auto found = app.field_commits.find(id);
    if (found == app.field_commits.end()) return false;
    const FieldCommits& commits = found->second;
    return commits.in_flight || std::ranges::any_of(commits.waiting, [](const auto& entry) {
               return std::holds_alternative<QueuedEdit>(entry);
           });
}

bool after_field_commits(App& app, engine::DocId id, AfterCommits next, std::string operation) {
    if (!field_commits_pending(app, id)) return next(app, true);
    FieldCommits& commits = app.field_commits[id];
    commits.waiting.emplace_back(WaitingStep{std::move(next), commits.refusals, std::move(operation)});
    return true;
}

std::optional<std::string> operation_waiting(const App& app, engine::DocId id) {
    const auto found = app.field_commits.find(id);
    if (found == app.field_commits.end()) return std::nullopt;
    for (const auto& entry : found->second.waiting)
        if (const WaitingStep* step = std::get_if<WaitingStep>(&entry); step && !step->operation.empty())
            return step->operation;
    return std::nullopt;
}

bool is_field_commit_job(const App& app, engine::DocId id, engine::JobId job) {
    const auto found = app.field_commits.find(id);
    return found != app.field_commits.end() && found->second.job == job;
}

}  // namespace zantorel::gui::app
