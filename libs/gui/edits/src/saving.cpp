#include "zantorel/gui/edits/saving.hpp"

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/gui/commands/save_targets.hpp"
#include "zantorel/gui/edits/runner.hpp"

namespace zantorel::gui::edits {

namespace {

std::optional<std::size_t> tab_of(const shell::App& app, engine::DocId id) {
    for (std::size_t i = 0; i < app.tabs.size(); ++i)
        if (app.tabs[i].doc_id == id) return i;
    return std::nullopt;
}

// With "Flatten Fill & Sign when saving" on, the marks become page content first.
bool flatten_fill_sign_marks(shell::App& app, engine::DocId id) {
    if (!app.flatten_fill_sign) return true;
    const std::optional<std::uint64_t> before = app.document_revision(id);
    if (auto flattened = app.engine.apply_edit(id, engine::edits::FlattenFillSign{}); !flattened) {
        show_error(app, flattened.error());
        return false;
    }
    if (app.document_revision(id) != before) refresh_tab_pages(app, id);
    return true;
}

}  // namespace

bool tab_has_unsaved_changes(const shell::App& app, std::size_t index) {
    if (index >= app.tabs.size()) return false;
    const engine::OpenDocument* doc = app.engine.document(app.tabs[index].doc_id);
    // Typed input that is not committed yet lives in the editing tools' own state; the
    // tab holds none of it so far, so the engine's modified flag is the whole answer.
    return doc && doc->modified();
}

bool commit_text_edit(shell::App& app) {
    // No editor keeps typed input outside the document yet: nothing to commit.
    (void)app;
    return true;
}

bool finish_pending_edits(shell::App& app, engine::DocId id) {
    if (!tab_of(app, id)) return true;
    return commit_text_edit(app);
}

bool save_document_as(shell::App& app, engine::DocId id, const std::string& path) {
    if (!finish_pending_edits(app, id)) return false;
    if (!flatten_fill_sign_marks(app, id)) return false;
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc) {
        app.show_toast("The document was closed before it could be saved.");
        return false;
    }
    const std::string name = doc->name();
    auto bytes = app.engine.save_bytes(id);
    if (!bytes) {
        app.show_toast_fmt("Couldn't save {name}: {e}", {{"name", name}, {"e", bytes.error().message()}});
        return false;
    }
    if (auto written = base::write_file_atomically(path, bytes->view()); !written) {
        app.show_toast_fmt("Couldn't save {name}: {e}", {{"name", path}, {"e", written.error().message()}});
        return false;
    }
    // The file's new state is the document's own, not a change from outside.
    if (auto state = shell::file_state_of(path)) app.known_file_states[id] = *state;
    if (auto adopted = app.engine.replace_document_bytes(id, path, *bytes); !adopted) {
        app.show_toast_fmt("Saved, but reopening failed: {e}", {{"e", adopted.error().message()}});
        return false;
    }
    if (app.hooks.discard_recovery_snapshot) app.hooks.discard_recovery_snapshot(app, id);
    if (const auto index = tab_of(app, id)) {
        refresh_tab_pages(app, id);
        app.tabs[*index].file_changed = false;
    }
    app.show_toast_fmt("Saved {name}", {{"name", commands::file_display_name(path)}});
    return true;
}

void save_or_ask(shell::App& app, engine::DocId id, std::function<void(shell::App&)> then) {
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc) return;
    if (!commands::save_needs_dialog(false, doc->path())) {
        if (save_document_as(app, id, *doc->path()) && then) then(app);
        return;
    }
    pickers::DialogRequest request;
    request.kind = pickers::DialogKind::SaveFile;
    request.description.filters = {{"PDF", {"pdf"}}};
    request.description.file_name = commands::proposed_save_name(doc->name());
    app.show_file_dialog(std::move(request), id,
                         [id, then = std::move(then)](shell::App& a, std::vector<std::filesystem::path> paths) {
                             if (!paths.empty() && save_document_as(a, id, paths.front().string()) && then) then(a);
                         });
}

void revert_to_saved(shell::App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    const engine::DocId id = app.tabs[*app.active_tab].doc_id;
    if (auto reverted = app.engine.revert_to_saved(id); !reverted) {
        show_error(app, reverted.error());
        return;
    }
    if (app.active_tab && *app.active_tab < app.tabs.size() && app.tabs[*app.active_tab].doc_id == id)
        refresh_tab_pages(app, id);
    app.show_toast("Reverted to the last saved version");
}

}  // namespace zantorel::gui::edits
