#include "zantorel/gui/app/documents/data_exchange.hpp"

#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/jobs/data_jobs.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/pickers/data_requests.hpp"

namespace zantorel::gui::app {

namespace {

using engine::EngineError;

bool cancelled(const engine::JobResult& result) {
    return !result.outcome && result.outcome.error().kind() == EngineError::Kind::Cancelled;
}

// The completion of the export's dialog: the pending edits first, then the job.
bool start_data_export(App& app, engine::DocId id, xfdf::FormDataFormat format, xfdf::ExportSwitches switches,
                       std::filesystem::path target) {
    auto work = app.engine.form_data_export(id, format, switches);
    if (!work) {
        show_error(app, work.error());
        return false;
    }
    auto write = std::make_shared<DataExportWrite>();
    engine::JobOrder order =
        data_export_job(id, app.document_revision(id).value_or(0), std::move(*work), target, write);
    auto started = start_job(app, std::move(order), [write, target](App& a, engine::JobResult result) {
        if (cancelled(result)) return;
        if (result.outcome) {
            a.show_toast_fmt("Exported to {path}", {{"path", target.string()}});
        } else if (write->failure) {
            a.show_toast_fmt("Couldn't write {name}: {e}", {{"name", target.string()}, {"e", *write->failure}});
        } else {
            show_error(a, result.outcome.error());
        }
    });
    if (!started) show_error(app, started.error());
    return bool(started);
}

void ask_where_to_export(App& app, bool include_comments, bool include_fields) {
    const std::optional<engine::DocId> id = app.active_document();
    const engine::OpenDocument* doc = id ? app.engine.document(*id) : nullptr;
    if (!doc) return;
    pickers::DataExportKind kind = pickers::DataExportKind::Comments;
    if (!include_comments)
        kind = doc->summary().xfa_kind == engine::XfaKind::None ? pickers::DataExportKind::Fields
                                                                : pickers::DataExportKind::XfaFields;
    const xfdf::ExportSwitches switches{include_comments, include_fields};
    show_file_dialog(app, pickers::data_export_request(doc->name(), kind), std::nullopt,
                         [id = *id, switches](App& a, std::vector<std::filesystem::path> paths) {
                             // Unguarded: the document as it is now is exported, and one closed
                             // meanwhile is reported by the engine.
                             std::filesystem::path target = paths.front();
                             const xfdf::FormDataFormat format = export_format_of(target);
                             finish_pending_edits(a, id, [id, format, switches, target](App& b) {
                                 return start_data_export(b, id, format, switches, target);
                             });
                         });
}

// The file read, the import goes into the document it was chosen for, as one step.
void import_read_file(App& app, std::optional<engine::DocId> id, engine::JobResult result) {
    if (cancelled(result)) return;
    if (!result.outcome) {
        show_error(app, result.outcome.error());
        return;
    }
    auto* read = std::get_if<engine::ReadFiles>(&*result.outcome);
    if (!read || read->files.empty()) return;
    engine::ReadFile& file = read->files.front();
    if (file.unreadable) {
        app.show_toast_fmt("Couldn't read {name}: {e}", {{"name", file.name}, {"e", *file.unreadable}});
        return;
    }
    if (!id || !app.engine.document(*id)) {
        app.show_toast("Open a document first");
        return;
    }
    start_edit_on(app, *id, engine::edits::ImportData{file.name, std::move(file.bytes)},
                  [id = *id, name = file.name](App& a) { tell_edit_done(a, id, "Imported {name}", {{"name", name}}); });
}

}  // namespace

xfdf::FormDataFormat export_format_of(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return xfdf::format_from_extension(extension).value_or(xfdf::FormDataFormat::Xfdf);
}

void export_form_data(App& app, bool include_comments, bool include_fields) {
    commit_text_edit(app, [include_comments, include_fields](App& a) {
        ask_where_to_export(a, include_comments, include_fields);
        return true;
    });
}

// The answer is for the active tab's document as it was when the dialog opened; without
// an active tab it goes to whatever is active then.
void import_data(App& app) {
    const std::optional<engine::DocId> id = app.active_document();
    show_file_dialog(app, pickers::data_import_request(), id,
                         [id](App& a, std::vector<std::filesystem::path> paths) {
                             const std::optional<std::uint64_t> revision = id ? a.document_revision(*id) : std::nullopt;
                             engine::JobOrder order = data_file_reading_job(id.value_or(engine::DocId{}),
                                                                            revision.value_or(0), std::move(paths));
                             auto started = start_job(a, std::move(order), [id](App& b, engine::JobResult result) {
                                 import_read_file(b, id, std::move(result));
                             });
                             if (!started) show_error(a, started.error());
                         });
}

}  // namespace zantorel::gui::app
