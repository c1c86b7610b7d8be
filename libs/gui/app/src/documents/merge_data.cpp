// "Merge data files into spreadsheet": pick form data files or filled PDF forms, read
// them in order, let the engine merge them into CSV text, ask where to save it, write
// it whole or not at all.
#include "zantorel/base/atomic_write.hpp"
#include "zantorel/base/regular_file.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

namespace {

using i18n::tr;

// Data files are read in the frame that handles the dialog's answer: a FIFO or a
// device can't hold it, and nothing larger than this is taken.
constexpr std::uint64_t max_data_file_bytes = std::uint64_t{1} << 30;

void show_filled(App& app, std::string_view english, std::initializer_list<i18n::Placeholder> values) {
    app.show_toast_text(i18n::fill_placeholders(tr(english), values));
}

// Reads the chosen files in order; the first that can't be read is named in a toast
// and ends the reading.
std::optional<std::vector<DataFile>> read_data_files(App& app, const std::vector<std::filesystem::path>& paths) {
    std::vector<DataFile> files;
    for (const std::filesystem::path& path : paths) {
        const std::string name = path.filename().string();
        auto bytes = base::read_regular_file(path, max_data_file_bytes);
        if (!bytes) {
            show_filled(app, "Couldn't read {name}: {e}", {{"name", name}, {"e", bytes.error().message()}});
            return std::nullopt;
        }
        files.push_back({name, base::SharedBytes(std::move(*bytes))});
    }
    return files;
}

void write_spreadsheet(App& app, const std::filesystem::path& path, const std::string& csv, std::size_t count) {
    const std::string shown = path.string();
    auto written = base::write_file_atomically(path, base::as_bytes(csv));
    if (!written) {
        show_filled(app, "Couldn't write {name}: {e}", {{"name", shown}, {"e", written.error().message()}});
        return;
    }
    if (count == 1) {
        show_filled(app, "Merged 1 file into {path}", {{"path", shown}});
        return;
    }
    const std::string n = std::to_string(count);
    show_filled(app, "Merged {n} files into {path}", {{"n", n}, {"path", shown}});
}

}  // namespace

void App::pick_data_files_to_merge() {
    show_file_dialog(pickers::merge_data_files_request(), std::nullopt,
                     [](App& app, std::vector<std::filesystem::path> paths) {
                         if (auto files = read_data_files(app, paths)) app.merge_data_files(std::move(*files));
                     });
}

void App::merge_data_files(std::vector<DataFile> files) {
    if (files.empty()) return;
    auto merged = merge_form_data_files
                      ? merge_form_data_files(files)
                      : std::expected<std::string, std::string>(
                            std::unexpected(std::string("Merging form data files is not available yet.")));
    if (!merged) {
        show_toast_text(merged.error());  // the engine's own words, untranslated
        return;
    }
    show_file_dialog(pickers::save_spreadsheet_request(), std::nullopt,
                     [csv = std::move(*merged), count = files.size()](App& app, std::vector<std::filesystem::path> paths) {
                         write_spreadsheet(app, paths.front(), csv, count);
                     });
}

}  // namespace zantorel::gui::app
