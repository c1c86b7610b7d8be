#include "zantorel/gui/app/inserting.hpp"

#include "zantorel/gui/commands/routines.hpp"
#include "zantorel/gui/edits/page_rules.hpp"
#include "zantorel/gui/app/edit_runner.hpp"

namespace zantorel::gui::app {

using namespace edits;

std::expected<base::SharedBytes, std::string> read_file_to_insert(const FileToInsert& file) {
    if (const auto* bytes = std::get_if<base::SharedBytes>(&file.source)) return *bytes;
    commands::PickedFileContent read =
        commands::read_picked_file({file.name, std::get<std::filesystem::path>(file.source)});
    if (auto* error = std::get_if<std::string>(&read.content)) return std::unexpected(std::move(*error));
    return base::SharedBytes(std::move(std::get<base::ByteVec>(read.content)));
}

void insert_files_as_pages(app::App& app, std::vector<FileToInsert> files, std::optional<std::uint64_t> stored) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    const engine::DocId id = app.tabs[*app.active_tab].doc_id;
    const engine::OpenDocument* doc = app.engine.document(id);
    const std::uint64_t page_count = doc ? doc->summary().page_count() : 0;
    const std::uint64_t start =
        insertion_start(stored, app.tabs[*app.active_tab].selected_or_current_pages(), page_count);
    std::uint64_t position = start;
    for (const FileToInsert& file : files) {
        auto bytes = read_file_to_insert(file);
        if (!bytes) {
            app.show_toast_fmt("Couldn't read {name}: {e}", {{"name", file.name}, {"e", bytes.error()}});
            continue;
        }
        auto converted = engine::convert_file_to_pdf(file.name, std::move(*bytes));
        if (!converted) {
            show_error(app, converted.error());
            continue;
        }
        const base::SharedBytes pdf = std::move(converted->bytes);
        auto pages = engine::count_source_pages(file.name, pdf);
        if (!pages) {
            show_error(app, pages.error());
            continue;
        }
        engine::edits::InsertPagesFrom insert;
        insert.source_name = file.name;
        insert.source_bytes = pdf;
        insert.position = position;
        const std::optional<std::uint64_t> inserted[] = {*pages};
        if (apply_edit(app, std::move(insert))) position = running_positions(position, inserted).end;
    }
    if (position <= start || !app.active_tab) return;
    canvas::DocumentTab& tab = app.tabs[*app.active_tab];
    const std::uint64_t end = std::min<std::uint64_t>(position, tab.page_count);
    std::vector<std::size_t> selection;
    for (std::uint64_t page = start; page < end; ++page) selection.push_back(static_cast<std::size_t>(page));
    tab.select_pages(selection);
}

void insert_dropped_files(app::App& app, std::vector<app::DroppedEntry> files, std::optional<std::uint64_t> position) {
    std::vector<FileToInsert> inserted;
    inserted.reserve(files.size());
    for (app::DroppedEntry& file : files) {
        if (file.path)
            inserted.push_back({std::move(file.name), std::filesystem::path(*file.path)});
        else
            inserted.push_back({std::move(file.name), std::move(file.bytes)});
    }
    insert_files_as_pages(app, std::move(inserted), position);
}

}  // namespace zantorel::gui::app
