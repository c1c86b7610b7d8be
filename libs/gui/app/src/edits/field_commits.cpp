#include "zantorel/gui/app/edits/field_commits.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/edits/pending_edits.hpp"
#include "zantorel/engine/page_text_reading.hpp"
#include "zantorel/gui/edits/paragraph_session.hpp"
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

bool same_paragraph(const ParagraphEdit& a, const ParagraphEdit& b) {
    return a.page == b.page && a.paragraph == b.paragraph;
}

// The page's reading in the frame, where no job could read it.
engine::PageTextReading page_reading_now(const engine::OpenDocument& doc, std::uint64_t page) {
    return {doc.page_paragraphs(page), doc.page_text_runs(page), engine::read_text_rises(doc, page), {}, {}};
}

// The paragraph as the changed page reads: the edit asked of it becomes its baseline,
// and what was typed since it was asked stays typed.
void take_page_reading(ParagraphEdit& s, const ParagraphEdit& committed, const engine::PageTextReading& read) {
    const std::string typed = s.text;
    edits::rebaseline_to(s, committed);
    if (s.paragraph < read.paragraphs.size()) load_paragraph(s, read.paragraphs[s.paragraph], read.runs, read.rises);
    if (typed != committed.text) s.text = typed;
}

// Once a format change is in, the paragraph's editing goes on from what the page shows:
// the open session, or the session's commit waiting behind the change.
void take_format_change(App& app, engine::DocId id, FieldCommits& commits, const ParagraphEdit& committed,
                        const engine::PageTextReading& read) {
    TypedInput* input = typed_input_of(app, id);
    if (input && input->paragraph_edit && same_paragraph(*input->paragraph_edit, committed)) {
        input->paragraph_edit->rereading = false;
        take_page_reading(*input->paragraph_edit, committed, read);
    }
    for (auto& entry : commits.waiting)
        if (QueuedEdit* queued = std::get_if<QueuedEdit>(&entry))
            if (queued->committing_paragraph && same_paragraph(*queued->committing_paragraph, committed))
                take_page_reading(*queued->committing_paragraph, committed, read);
}

void start_next(App& app, engine::DocId id);

// The page a format change went into is read on a job (its paragraphs, runs and rises
// take the frame tens of milliseconds on a long page); the commits after the change wait
// for it, and the open session keeps to its baseline until the reading comes. False when
// no job could start.
bool read_page_after_format_change(App& app, engine::DocId id, const ParagraphEdit& committed) {
    const engine::OpenDocument* doc = app.engine.document(id);
    std::optional<engine::TextEditSnapshot> snapshot = doc ? doc->text_edit_snapshot() : std::nullopt;
    if (!snapshot) return false;
    const std::uint64_t revision = doc->revision();
    auto taken = [id, revision, committed](App& a, std::optional<engine::PageTextReading> read) {
        const auto found = a.field_commits.find(id);
        if (found == a.field_commits.end()) return;
        const engine::OpenDocument* now = a.engine.document(id);
        if (!now || !tab_of(a, id)) {
            a.field_commits.erase(found);
            return;
        }
        FieldCommits& commits = found->second;
        commits.in_flight = false;
        // Read from another revision (or not at all), the page is read as it is now.
        if (!read || now->revision() != revision) read = page_reading_now(*now, committed.page);
        take_format_change(a, id, commits, committed, *read);
        a.job_repaint->request_repaint();
        start_next(a, id);
    };
    const std::uint64_t page = committed.page;
    auto started = start_value_job<engine::PageTextReading>(
        app, engine::DocId{}, std::string(), false,
        [snapshot = std::move(*snapshot), page](engine::JobControl&) { return engine::read_page_text(snapshot, page); },
        [taken](App& a, engine::JobResult, engine::PageTextReading read) { taken(a, std::move(read)); },
        [taken](App& a, engine::JobResult, const engine::EngineError&) { taken(a, std::nullopt); });
    if (!started) return false;
    app.field_commits[id].in_flight = true;
    if (TypedInput* input = typed_input_of(app, id); input && input->paragraph_edit &&
                                                     same_paragraph(*input->paragraph_edit, committed))
        input->paragraph_edit->rereading = true;
    return true;
}

// Once a paragraph's rewrite is in: the paragraph being edited now is found again in the
// changed page, or its editing ends rather than point at another paragraph.
void take_paragraph_commit(App& app, engine::DocId id) {
    TypedInput* input = typed_input_of(app, id);
    const engine::OpenDocument* doc = app.engine.document(id);
    if (input && input->paragraph_edit && (!doc || !relocate(*input->paragraph_edit, *doc)))
        input->paragraph_edit.reset();
}

// A refused paragraph goes back into its editing. A paragraph the user went on to edit
// meanwhile is committed after the others, as ending its editing does.
void reopen_refused_paragraph(App& app, engine::DocId id, FieldCommits& commits, ParagraphEdit refused) {
    TypedInput& input = app.typed_input[id];
    if (input.paragraph_edit && !same_paragraph(*input.paragraph_edit, refused))
        if (std::optional<engine::Edit> change = finished_session_edit(*input.paragraph_edit))
            commits.waiting.emplace_back(QueuedEdit{std::move(*change), std::move(input.paragraph_edit), {}, {}});
    refused.focus_request = true;
    input.paragraph_edit = std::move(refused);
}

// Typing the engine refused: commands waiting for the typing to settle are not run over
// it.
void count_refusal(App& app, engine::DocId id, FieldCommits& commits) {
    ++commits.refusals;
    std::erase_if(app.deferred_commands, [&](const DeferredCommand& c) { return c.document == id; });
}

// What a commit is: typing that went in (a field's value, a paragraph whose editing
// ended), or a change of the format bar, which carries the open paragraph as it was
// asked and after which its editing goes on.
enum class CommitKind : std::uint8_t { Typing, FormatChange };

// The frame's part once a commit is in or refused; then the next one starts.
void commit_settled(App& app, engine::DocId id, QueuedEdit& queued, CommitKind kind, bool accepted) {
    const auto found = app.field_commits.find(id);
    if (found == app.field_commits.end() || !tab_of(app, id)) {
        app.field_commits.erase(id);
        return;
    }
    FieldCommits& commits = found->second;
    commits.in_flight = false;
    commits.applying.reset();
    commits.job.reset();
    commits.landing.reset();
    const engine::OpenDocument* doc = app.engine.document(id);
    TypedInput* input = typed_input_of(app, id);
    if (kind == CommitKind::FormatChange) {
        // Refused, the session keeps its values for the next change.
        if (accepted && queued.committing_paragraph && doc) {
            if (read_page_after_format_change(app, id, *queued.committing_paragraph)) return;
            take_format_change(app, id, commits, *queued.committing_paragraph,
                               page_reading_now(*doc, queued.committing_paragraph->page));
        }
    } else if (queued.committing_paragraph) {
        if (accepted) {
            take_paragraph_commit(app, id);
        } else {
            count_refusal(app, id, commits);
            reopen_refused_paragraph(app, id, commits, std::move(*queued.committing_paragraph));
        }
    } else if (accepted) {
        if (queued.committing_field && input && input->field_editor && doc &&
            input->field_editor->name == queued.committing_field->name && input->field_editor->users_text)
            take_stored_value(*input->field_editor, *queued.committing_field, *doc);
    } else if (queued.committing_field) {
        // Refused typing goes back into its editor.
        count_refusal(app, id, commits);
        reopen_refused(app, id, commits, std::move(*queued.committing_field));
    }
    start_next(app, id);
}

// A paragraph's commit that waited behind others is asked of the page as it reads now:
// the paragraph found again (an edit before it may have moved it in the page's list).
void ask_of_page_now(const App& app, engine::DocId id, QueuedEdit& queued) {
    ParagraphEdit* paragraph = queued.committing_paragraph ? &*queued.committing_paragraph : nullptr;
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!paragraph || !paragraph->snapshot || !doc || !relocate(*paragraph, *doc)) return;
    queued.edit = paragraph_text_edit(*paragraph);
}

void start_commit(App& app, engine::DocId id, QueuedEdit queued, bool waited,
                  CommitKind kind = CommitKind::Typing) {
    if (waited) ask_of_page_now(app, id, queued);
    FieldCommits& commits = app.field_commits[id];
    commits.in_flight = true;
    commits.applying = queued.edit;
    if (queued.committing_paragraph && kind == CommitKind::Typing) commits.landing = queued.committing_paragraph;
    auto held = std::make_shared<QueuedEdit>(std::move(queued));
    std::optional<engine::JobId> job;
    const bool started = start_field_commit_edit(app, id, held->edit, [id, held, kind](App& a, bool accepted) {
        commit_settled(a, id, *held, kind, accepted);
    }, job);
    if (!started) {
        commit_settled(app, id, *held, kind, false);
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
            start_commit(app, id, std::move(*queued), true);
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
    start_commit(app, id, std::move(queued), false);
    return refusals_of(app, id) == before;
}

void commit_format_change(App& app, engine::DocId id) {
    after_field_commits(app, id, [id](App& a, bool) {
        TypedInput* input = typed_input_of(a, id);
        if (!input || !input->paragraph_edit) return true;
        // Asked at its turn, against the baseline the changes before it left.
        std::optional<engine::Edit> edit = finished_session_edit(*input->paragraph_edit);
        if (!edit) return true;
        QueuedEdit change{std::move(*edit), *input->paragraph_edit, {}, {}};
        start_commit(a, id, std::move(change), false, CommitKind::FormatChange);
        return true;
    });
}

std::vector<const ParagraphEdit*> paragraphs_landing(const App& app, engine::DocId id) {
    std::vector<const ParagraphEdit*> landing;
    const auto found = app.field_commits.find(id);
    if (found == app.field_commits.end()) return landing;
    if (found->second.landing) landing.push_back(&*found->second.landing);
    for (const auto& entry : found->second.waiting)
        if (const QueuedEdit* queued = std::get_if<QueuedEdit>(&entry))
            if (queued->committing_paragraph) landing.push_back(&*queued->committing_paragraph);
    return landing;
}

bool field_commits_pending(const App& app, engine::DocId id) {
    const auto found = app.field_commits.find(id);
    return found != app.field_commits.end() && found->second.pending();
}

bool after_field_commits(App& app, engine::DocId id, AfterCommits next, std::string operation) {
    if (!field_commits_pending(app, id)) return next(app, true);
    FieldCommits& commits = app.field_commits[id];
    commits.waiting.emplace_back(WaitingStep{std::move(next), commits.refusals, std::move(operation)});
    return true;
}

std::optional<std::string> operation_waiting(const App& app, engine::DocId id) {
    const auto found = app.field_commits.find(id);
    return found == app.field_commits.end() ? std::nullopt : found->second.operation_waiting();
}

bool is_field_commit_job(const App& app, engine::DocId id, engine::JobId job) {
    const auto found = app.field_commits.find(id);
    return found != app.field_commits.end() && found->second.job == job;
}

}  // namespace zantorel::gui::app
