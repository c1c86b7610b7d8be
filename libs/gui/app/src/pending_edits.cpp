#include "zantorel/gui/app/pending_edits.hpp"

#include <algorithm>

#include "zantorel/gui/app/edit_runner.hpp"

namespace zantorel::gui::app {

using namespace edits;

namespace {

const engine::FormField* find_field(const std::vector<engine::FormField>& fields, std::string_view name) {
    const auto found = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.name == name; });
    return found == fields.end() ? nullptr : &*found;
}

// After a "Fill in" edit of the field the editor is open on: the editor shows the value
// as the document now holds it (its scripts may have reformatted it).
void take_stored_value(FieldEditor& editor, const engine::OpenDocument& document) {
    const engine::FormField* field = find_field(*document.form_fields(), editor.name);
    editor.text = field && !field->value.empty() ? field->value.front() : std::string();
    editor.selection = field ? field->value : std::vector<std::string>{};
    editor.users_text = false;
}

bool is_fill_in_of(const engine::Edit& edit, const std::optional<FieldEditor>& editor) {
    const auto* fill = edit.get_if<engine::edits::FillField>();
    return fill && editor && fill->name == editor->name;
}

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
    const bool same_field = is_fill_in_of(queued.edit, queued.committing_field);
    // The edit reaches the document of its own tab.
    app.active_tab = index;
    // A tool's own edit may go on a job. Typed input is committed at once: what follows
    // (a save, say) must see it, and refused typing goes back to its editor.
    if (!queued.committing_paragraph && !queued.committing_field) {
        start_edit(app, std::move(queued.edit), select_after(id, queued.select_after_edit));
        return true;
    }
    const bool applied = apply_edit(app, queued.edit);
    input = typed_input_of(app, id);
    if (applied) {
        // The paragraph can't be found again in the changed page without paragraph
        // matching, so its live editing ends rather than point at text that moved.
        if (queued.committing_paragraph && input) input->paragraph_edit.reset();
        const engine::OpenDocument* doc = app.engine.document(id);
        if (same_field && input && input->field_editor && input->field_editor->name == queued.committing_field->name &&
            input->field_editor->users_text && doc)
            take_stored_value(*input->field_editor, *doc);
        return true;
    }
    if (!tab_of(app, id)) return !queued.committing_paragraph && !same_field;
    if (queued.committing_paragraph) {
        app.typed_input[id].paragraph_edit = std::move(queued.committing_paragraph);
        return false;
    }
    if (same_field) {
        FieldEditor editor = std::move(*queued.committing_field);
        editor.users_text = true;
        editor.focus_request = true;
        app.typed_input[id].field_editor = std::move(editor);
        return false;
    }
    return true;
}

bool apply_active_tab_edit(App& app) { return !app.active_tab || apply_pending_edit(app, *app.active_tab); }

}  // namespace zantorel::gui::app
