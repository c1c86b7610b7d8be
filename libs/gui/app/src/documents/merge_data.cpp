// "Merge data files into spreadsheet": pick form data files or filled PDF forms, read
// and merge them in order on a job, ask where to save the CSV text, write it whole or
// not at all on another.
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/jobs/data_jobs.hpp"
#include "zantorel/gui/app/jobs/file_writes.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/documents/data_exchange.hpp"

namespace zantorel::gui::app {

namespace {

// The CSV text written on a job; the notice comes when it is on disk.
void write_spreadsheet(App& app, const std::filesystem::path& path, const std::string& csv, std::size_t count) {
    write_file_off_frame(
        app, path, base::SharedBytes::copy_of(std::string_view(csv)),
        [shown = path.string(), count](App& a, const std::expected<void, std::string>& written) {
            if (!written) {
                a.show_toast_fmt("Couldn't write {name}: {e}", {{"name", shown}, {"e", written.error()}});
                return;
            }
            if (count == 1) {
                a.show_toast_fmt("Merged 1 file into {path}", {{"path", shown}});
                return;
            }
            a.show_toast_fmt("Merged {n} files into {path}", {{"n", std::to_string(count)}, {"path", shown}});
        });
}

// The merge's result in the frame: the first file that can't be read, or the engine's
// refusal ("{name}: {message}"), is shown; otherwise the save dialog comes.
void take_merged(App& app, const std::shared_ptr<std::string>& merged, engine::JobResult result) {
    if (!result.outcome) {
        if (result.outcome.error().kind() != engine::EngineError::Kind::Cancelled) show_error(app, result.outcome.error());
        return;
    }
    auto* read = std::get_if<engine::ReadFiles>(&*result.outcome);
    if (!read) return;
    if (!read->files.empty() && read->files.back().unreadable) {
        const engine::ReadFile& file = read->files.back();
        app.show_toast_fmt("Couldn't read {name}: {e}", {{"name", file.name}, {"e", *file.unreadable}});
        return;
    }
    show_file_dialog(app, pickers::save_spreadsheet_request(), std::nullopt,
                         [csv = std::move(*merged), count = read->files.size()](App& a,
                                                                                std::vector<std::filesystem::path> paths) {
                             write_spreadsheet(a, paths.front(), csv, count);
                         });
}

}  // namespace

void pick_data_files_to_merge(App& app) {
    show_file_dialog(app, pickers::merge_data_files_request(), std::nullopt,
                     [](App& app, std::vector<std::filesystem::path> paths) { merge_data_files(app, std::move(paths)); });
}

void merge_data_files(App& app, std::vector<std::filesystem::path> paths) {
    if (paths.empty()) return;
    auto merged = std::make_shared<std::string>();
    auto started = start_job(app, data_merge_job(std::move(paths), merged),
                             [merged](App& app, engine::JobResult result) { take_merged(app, merged, std::move(result)); });
    if (!started) show_error(app, started.error());
}

}  // namespace zantorel::gui::app
