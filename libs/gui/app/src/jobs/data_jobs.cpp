#include "zantorel/gui/app/jobs/data_jobs.hpp"

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/base/regular_file.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::app {

namespace {

using engine::EngineError;

std::unexpected<EngineError> cancelled() { return std::unexpected(EngineError(EngineError::Kind::Cancelled)); }

std::string shown_name(const std::filesystem::path& path) { return path.filename().string(); }

std::string reading_operation(const std::vector<std::filesystem::path>& paths) {
    if (paths.size() == 1)
        return i18n::fill_placeholders(i18n::tr("Reading \u201c{name}\u201d\u2026"), {{"name", shown_name(paths.front())}});
    return i18n::fill_placeholders(i18n::tr("Reading {count} files\u2026"), {{"count", std::to_string(paths.size())}});
}

// How a file that can't be read is named in the notice.
enum class UnreadableName : std::uint8_t { WholePath, FileName };

// Stops at the first file that can't be read, which ends the list with its reason.
std::expected<engine::ReadFiles, EngineError> read_data_files(engine::JobControl& control,
                                                              const std::vector<std::filesystem::path>& paths,
                                                              UnreadableName unreadable) {
    control.set_total(paths.size());
    engine::ReadFiles read;
    for (const std::filesystem::path& path : paths) {
        if (control.cancel_requested()) return cancelled();
        engine::ReadFile file{shown_name(path), {}, {}, {}};
        auto bytes = base::read_regular_file(path, kMaxDataFileBytes);
        if (!bytes) {
            if (unreadable == UnreadableName::WholePath) file.name = base::utf8_lossy(path.string());
            file.unreadable = bytes.error().message();
            read.files.push_back(std::move(file));
            break;
        }
        file.bytes = base::SharedBytes(std::move(*bytes));
        read.files.push_back(std::move(file));
        control.advance();
    }
    return read;
}

}  // namespace

engine::JobOrder data_file_reading_job(engine::DocId doc, std::uint64_t revision,
                                       std::vector<std::filesystem::path> paths) {
    engine::JobOrder order{doc, revision, engine::JobKind::Read, reading_operation(paths), true, {}};
    order.work = [paths = std::move(paths)](engine::JobControl& control) -> std::expected<engine::JobOutput, EngineError> {
        auto read = read_data_files(control, paths, UnreadableName::WholePath);
        if (!read) return std::unexpected(read.error());
        if (!control.enter_final_step()) return cancelled();
        return std::move(*read);
    };
    return order;
}

engine::JobOrder data_merge_job(std::vector<std::filesystem::path> paths, std::shared_ptr<std::string> merged) {
    engine::JobOrder order{engine::DocId{}, 0, engine::JobKind::Read, reading_operation(paths), true, {}};
    order.work = [paths = std::move(paths), merged = std::move(merged)](
                     engine::JobControl& control) -> std::expected<engine::JobOutput, EngineError> {
        // The merge names a file it can't read by its name alone.
        auto read = read_data_files(control, paths, UnreadableName::FileName);
        if (!read) return std::unexpected(read.error());
        // An unreadable file is the frame's to name; nothing is merged then.
        if (!read->files.empty() && read->files.back().unreadable) return std::move(*read);
        if (!control.enter_final_step()) return cancelled();
        std::vector<engine::FormDataFile> files;
        for (const engine::ReadFile& file : read->files) files.push_back({file.name, file.bytes});
        auto csv = engine::Engine::merge_form_data(files);
        if (!csv) return std::unexpected(csv.error());
        *merged = std::move(*csv);
        return std::move(*read);
    };
    return order;
}

engine::JobOrder data_export_job(engine::DocId doc, std::uint64_t revision, engine::FormDataExport work,
                                 std::filesystem::path target, std::shared_ptr<DataExportWrite> write) {
    const std::string operation =
        i18n::fill_placeholders(i18n::tr("Exporting \u201c{name}\u201d\u2026"), {{"name", shown_name(target)}});
    engine::JobOrder order{doc, revision, engine::JobKind::Extract, operation, true, {}};
    order.work = [work = std::move(work), target = std::move(target), write = std::move(write)](
                     engine::JobControl& control) -> std::expected<engine::JobOutput, EngineError> {
        control.set_total(1);
        auto bytes = work();
        if (!bytes) return std::unexpected(bytes.error());
        if (!control.enter_final_step()) return cancelled();
        if (auto written = base::write_file_atomically(target, bytes->view()); !written) {
            write->failure = written.error().message();
            return std::unexpected(EngineError::write_failed(*write->failure));
        }
        control.advance();
        return engine::WrittenFiles{{target.string()}};
    };
    return order;
}

}  // namespace zantorel::gui::app
