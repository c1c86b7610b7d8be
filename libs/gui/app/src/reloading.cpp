#include "zantorel/gui/app/reloading.hpp"

namespace zantorel::gui::app {

void reload_changed_document(app::App& app, std::size_t index, base::SharedBytes bytes) {
    if (index >= app.tabs.size()) return;
    const engine::DocId id = app.tabs[index].doc_id;
    if (auto reopened = app.engine.reopen_document(id, std::move(bytes)); !reopened) {
        const engine::OpenDocument* doc = app.engine.document(id);
        app.show_toast_fmt("Couldn't reload {name}: {e}",
                           {{"name", doc ? doc->name() : std::string()}, {"e", reopened.error().message()}});
        return;
    }
    discard_recovery_snapshot(app, id);
    for (canvas::DocumentTab& tab : app.tabs) {
        if (tab.doc_id != id) continue;
        if (const engine::OpenDocument* doc = app.engine.document(id))
            tab.reload(app::page_geometries(doc->summary()));
    }
}

}  // namespace zantorel::gui::app
