#include "zantorel/gui/app/documents/exporting.hpp"

#include <filesystem>
#include <memory>

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/export.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/jobs/copying_images.hpp"
#include "zantorel/gui/app/jobs/page_export.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {

namespace {

ExportSnapshot export_snapshot(const engine::OpenDocument& doc) {
    ExportSnapshot s{doc.render_bytes().empty() ? doc.bytes() : doc.render_bytes(), doc.password(), doc.render_params(), {}};
    for (const engine::PageRecord& page : doc.summary().pages)
        s.page_sizes.push_back({static_cast<float>(page.width), static_cast<float>(page.height)});
    return s;
}

bool continue_image_export(App& app, settings::ExportKind mode) {
    const std::optional<engine::DocId> id = app.active_document();
    if (!id || !check_copy_allowed(app, *id)) return false;
    const engine::OpenDocument* doc = app.engine.document(*id);
    if (!doc) return false;
    const dialogs::ExportOptions& o = app.tool_dialogs.export_options;
    PageExportRequest request{export_snapshot(*doc), page_range_list(o.pages, doc->summary().pages.size()),
                              engine::export_stem(doc->name()), mode, o.dpi, o.min_image_size, o.format};
    if (request.pages.empty()) return false;
    const std::uint64_t total = request.pages.size();
    auto job = std::make_shared<std::unique_ptr<ExportJob>>(make_page_export_job(std::move(request)));
    return show_file_dialog(app, pickers::export_folder_request(), std::nullopt,
                                [job, total](App& a, std::vector<std::filesystem::path> paths) {
                                    if (paths.empty() || !*job) return;
                                    start_export(a, paths.front(), std::move(*job), total);
                                });
}

// The pages of the snapshot built into the format's file and written to `path`.
std::expected<engine::JobOutput, engine::EngineError> write_office_file(
    const std::optional<engine::TextEditSnapshot>& snapshot, std::vector<engine::PageRecord> pages,
    engine::ExportFormat format, const std::string& title, const std::filesystem::path& path,
    engine::JobControl& control) {
    const cos::Document* tree = snapshot ? snapshot->tree.get() : nullptr;
    const base::ByteVec bytes = engine::write_office(format, engine::office_export_pages(tree, pages), title);
    if (!control.enter_final_step()) return std::unexpected(engine::EngineError(engine::EngineError::Kind::Cancelled));
    auto written = base::write_file_atomically(path, bytes);
    if (!written) return std::unexpected(engine::EngineError::failed(written.error().message()));
    return engine::WrittenFiles{{base::utf8_lossy(path.string())}};
}

void start_office_job(App& app, engine::DocId id, engine::ExportFormat format, std::filesystem::path path) {
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc) return;
    const std::string shown = base::utf8_lossy(path.string());
    engine::JobOrder order{id, doc->revision(), engine::JobKind::Extract,
                           i18n::fill_placeholders(i18n::tr("Exporting \u201c{name}\u201d\u2026"), {{"name", doc->name()}}),
                           true, {}};
    order.work = [snapshot = doc->text_edit_snapshot(), pages = doc->summary().pages, format,
                  title = engine::export_title(doc->summary().info.title, doc->name()),
                  path](engine::JobControl& control) {
        return write_office_file(snapshot, pages, format, title, path, control);
    };
    start_job(app, std::move(order), [shown](App& a, engine::JobResult result) {
        if (result.outcome) {
            a.show_toast_fmt("Exported to {path}", {{"path", shown}});
        } else if (result.outcome.error().kind() != engine::EngineError::Kind::Cancelled) {
            a.show_toast_fmt("Couldn't write {path}: {e}", {{"path", shown}, {"e", result.outcome.error().message()}});
        }
    });
}

bool continue_office_export(App& app, engine::ExportFormat format) {
    const std::optional<engine::DocId> id = app.active_document();
    if (!id || !check_copy_allowed(app, *id)) return false;
    const engine::OpenDocument* doc = app.engine.document(*id);
    if (!doc) return false;
    const engine::DocId doc_id = *id;
    return show_file_dialog(app, pickers::office_export_request(doc->name(), engine::export_extension(format)), std::nullopt,
                                [doc_id, format](App& a, std::vector<std::filesystem::path> paths) {
                                    if (!paths.empty()) start_office_job(a, doc_id, format, paths.front());
                                });
}

}  // namespace

void start_image_export(App& app, settings::ExportKind mode) {
    commit_text_edit(app, [mode](App& a) { return continue_image_export(a, mode); });
}

void export_office_document(App& app, engine::ExportFormat format) {
    commit_text_edit(app, [format](App& a) { return continue_office_export(a, format); });
}

}  // namespace zantorel::gui::app
