#include "zantorel/gui/app/edits/pending_edits.hpp"

#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/edits/field_commits.hpp"
#include "zantorel/gui/edits/paragraph_session.hpp"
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

// A paragraph's edit goes in at its turn; refused, the paragraph is back in its editor.
bool commit_paragraph(App& app, engine::DocId id, QueuedEdit queued) {
    const bool applied = apply_edit_on(app, id, queued.edit);
    TypedInput* input = typed_input_of(app, id);
    if (applied) {
        // The paragraph being edited now is found again in the changed page, or its
        // editing ends rather than point at another paragraph.
        const engine::OpenDocument* doc = app.engine.document(id);
        if (input && input->paragraph_edit && (!doc || !relocate(*input->paragraph_edit, *doc)))
            input->paragraph_edit.reset();
        return true;
    }
    if (!tab_of(app, id)) return false;
    app.typed_input[id].paragraph_edit = std::move(queued.committing_paragraph);
    return false;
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
    // Field values go in one after another, on the edit job for a large form: Tab moves
    // on at once, and a refused value comes back into its editor when the engine answers.
    if (is_field_commit(queued)) return commit_field_value(app, id, std::move(queued));
    // A tool's own edit may go on a job. A paragraph is committed at once: what follows
    // (a save, say) must see it, and refused typing goes back to its editor.
    if (!queued.committing_paragraph) {
        start_edit(app, std::move(queued.edit), select_after(id, queued.select_after_edit));
        return true;
    }
    return after_field_commits(app, id, [id, queued = std::move(queued)](App& a, bool) mutable {
        return commit_paragraph(a, id, std::move(queued));
    });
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
