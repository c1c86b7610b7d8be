#include "zantorel/gui/app/documents/recovering.hpp"
#include "zantorel/gui/app/documents/reloading.hpp"

#include "zantorel/engine/reading_jobs.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::app {

namespace {

// A changed file is read whole up to this size; larger ones are refused.
constexpr std::uint64_t kReloadLimit = std::uint64_t{2} << 30;

// The file that could not be read is told apart from bytes that could not be opened.
void show_reload_failure(app::App& app, const std::string& name, const engine::EngineError& error) {
    const bool unreadable = error.kind() == engine::EngineError::Kind::Message;
    app.show_toast_fmt(unreadable ? "Couldn't read {name}: {e}" : "Couldn't reload {name}: {e}",
                       {{"name", name}, {"e", error.message()}});
}

// The frame's part of a reload: the document opened on the job takes the old one's place,
// unless the document changed or closed meanwhile, which keeps what it has.
void take_reloaded(app::App& app, engine::JobResult result, const std::shared_ptr<std::optional<engine::OpenDocument>>& opened) {
    const engine::DocId id = result.doc;
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc || doc->revision() != result.revision) return;
    if (!result.outcome) {
        if (result.outcome.error().kind() != engine::EngineError::Kind::Cancelled)
            show_reload_failure(app, doc->name(), result.outcome.error());
        return;
    }
    if (!*opened || !engine::put_reopened(app.engine, id, result.revision, std::move(**opened))) return;
    app.changed_on_disk.erase(id);
    discard_recovery_snapshot(app, id);
    for (canvas::DocumentTab& tab : app.tabs) {
        if (tab.doc_id != id) continue;
        if (const engine::OpenDocument* now = app.engine.document(id)) tab.reload(app::page_geometries(now->summary()));
    }
}

}  // namespace

void reload_changed_document(app::App& app, std::size_t index, std::optional<base::SharedBytes> bytes) {
    if (index >= app.tabs.size()) return;
    const engine::DocId id = app.tabs[index].doc_id;
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc) return;
    const std::string name = doc->name();
    auto request = engine::reopen_request(app.engine, id, std::move(bytes));
    if (!request) {
        show_reload_failure(app, name, request.error());
        return;
    }
    engine::OpeningJob job = engine::opening_job(app.engine.open_context(), std::move(*request), kReloadLimit);
    job.order.doc = id;
    job.order.revision = doc->revision();
    job.order.operation = i18n::fill_placeholders(i18n::tr("Reading \u201c{name}\u201d\u2026"), {{"name", name}});
    auto taken = [opened = job.opened](app::App& a, engine::JobResult result) { take_reloaded(a, std::move(result), opened); };
    if (auto started = start_job(app, std::move(job.order), std::move(taken)); !started)
        show_reload_failure(app, name, started.error());
}

}  // namespace zantorel::gui::app
