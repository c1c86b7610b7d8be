#include "zantorel/gui/app/edits/pending_edits.hpp"

#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/edits/field_commits.hpp"
#include "zantorel/gui/forms/filling.hpp"

namespace zantorel::gui::app {

using namespace edits;

namespace {

// Once a placed signature is in: its page's newest comment, the one just placed, becomes
// the selected comment of the document's tab.
std::function<void(App&)> select_after(engine::DocId id, std::optional<std::uint64_t> page) {
    if (!page) return {};
    return [id, page = *page](App& app) {
        const engine::OpenDocument* doc = app.engine.document(id);
        const std::optional<std::size_t> index = tab_of(app, id);
        if (doc && index) select_newest_comment(app.tabs[*index], *doc, page);
    };
}

}  // namespace

TypedInput* typed_input_of(App& app, engine::DocId id) {
    const auto found = app.typed_input.find(id);
    return found == app.typed_input.end() ? nullptr : &found->second;
}

bool apply_pending_edit(App& app, std::size_t index) {
    if (index >= app.tabs.size()) return true;
    const engine::DocId id = app.tabs[index].doc_id;
    TypedInput* input = typed_input_of(app, id);
    if (!input || !input->queued_edit) return true;
    QueuedEdit queued = std::move(*input->queued_edit);
    input->queued_edit.reset();
    // The edit reaches the document of its own tab.
    app.active_tab = index;
    // Field values and paragraphs go in one after another, on the edit job for a large
    // form or a paragraph's rewrite: the user goes on at once, what follows (a save, say)
    // waits for them, and refused typing comes back into its editor when the engine answers.
    if (is_field_commit(queued) || queued.committing_paragraph) return commit_field_value(app, id, std::move(queued));
    // A tool's own edit may go on a job.
    start_edit(app, std::move(queued.edit), select_after(id, queued.select_after_edit));
    return true;
}

bool apply_active_tab_edit(App& app) { return !app.active_tab || apply_pending_edit(app, *app.active_tab); }

void reset_form_state(App& app, engine::DocId id) {
    if (auto found = app.typed_input.find(id); found != app.typed_input.end()) {
        if (found->second.field_editor) forms_ui::wipe_text(found->second.field_editor->text);
        found->second.field_editor.reset();
        found->second.queued_edit.reset();
    }
    for (canvas::DocumentTab& tab : app.tabs)
        if (tab.doc_id == id) tab.changed_field_marks.clear();
}

}  // namespace zantorel::gui::app
