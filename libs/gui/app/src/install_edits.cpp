#include "zantorel/gui/app/pending_edits.hpp"
#include "zantorel/gui/app/install_edits.hpp"

#include "zantorel/gui/app/closing.hpp"
#include "zantorel/gui/app/inserting.hpp"
#include "zantorel/gui/app/edit_runner.hpp"
#include "zantorel/gui/app/saving.hpp"
#include "zantorel/gui/edits/typed_input.hpp"

namespace zantorel::gui::app {

using namespace edits;

void install_edits(app::App& app) {
    app.hooks.apply_edit = [](app::App& a, engine::Edit edit) { return apply_edit(a, std::move(edit)); };
    app.hooks.save_document_as = [](app::App& a, engine::DocId id, const std::string& path) {
        return save_document_as(a, id, path);
    };
    app.hooks.tab_has_unsaved_changes = [](const app::App& a, std::size_t index) {
        return tab_has_unsaved_changes(a, index);
    };
    app.hooks.resume_pending_action = [](app::App& a, Context& ctx, SavePromptAnswer answer) {
        resume_pending_action(a, ctx, answer);
    };
    // Once a frame, after the tab was drawn: an edit queued while drawing is applied.
    app.hooks.run_tab_toolbar_action = [](app::App& a, Context&) {
        return !a.active_tab || apply_pending_edit(a, *a.active_tab);
    };
    app.hooks.prepare_quit = [](app::App& a) { prepare_quit(a); };
    app.hooks.insert_dropped_files = [](app::App& a, std::vector<app::DroppedEntry> files) {
        insert_dropped_files(a, std::move(files));
    };
    app.hooks.reload_document = [](app::App& a, std::size_t index, base::SharedBytes bytes) {
        reload_changed_document(a, index, std::move(bytes));
    };
}

void reload_changed_document(app::App& app, std::size_t index, base::SharedBytes bytes) {
    if (index >= app.tabs.size()) return;
    const engine::DocId id = app.tabs[index].doc_id;
    if (auto reopened = app.engine.reopen_document(id, std::move(bytes)); !reopened) {
        const engine::OpenDocument* doc = app.engine.document(id);
        app.show_toast_fmt("Couldn't reload {name}: {e}",
                           {{"name", doc ? doc->name() : std::string()}, {"e", reopened.error().message()}});
        return;
    }
    if (app.hooks.discard_recovery_snapshot) app.hooks.discard_recovery_snapshot(app, id);
    for (canvas::DocumentTab& tab : app.tabs) {
        if (tab.doc_id != id) continue;
        if (const engine::OpenDocument* doc = app.engine.document(id))
            tab.reload(app::page_geometries(doc->summary()));
    }
    if (app.hooks.apply_script_effects) app.hooks.apply_script_effects(app, id);
}

}  // namespace zantorel::gui::app
