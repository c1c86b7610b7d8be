#include "zantorel/gui/edits/inserting.hpp"

#include "zantorel/base/regular_file.hpp"
#include "zantorel/gui/edits/page_rules.hpp"
#include "zantorel/gui/edits/runner.hpp"

namespace zantorel::gui::edits {

namespace {

// A PDF passes as it is. Images and text files need the engine's conversion, which
// this build does not have yet.
std::expected<base::SharedBytes, engine::EngineError> as_pdf(const std::string& name, base::SharedBytes bytes) {
    const std::string_view head = base::as_chars(bytes.view()).substr(0, 1024);
    if (head.find("%PDF-") != std::string_view::npos) return bytes;
    return std::unexpected(engine::EngineError::not_available("Converting " + name + " to PDF"));
}

}  // namespace

std::expected<base::SharedBytes, std::string> read_file_to_insert(const FileToInsert& file) {
    if (const auto* bytes = std::get_if<base::SharedBytes>(&file.source)) return *bytes;
    auto read = base::read_regular_file(std::get<std::filesystem::path>(file.source), kPickedFileLimit);
    if (!read) return std::unexpected(read.error().message());
    return base::SharedBytes(std::move(*read));
}

void insert_files_as_pages(shell::App& app, std::vector<FileToInsert> files, std::optional<std::uint64_t> stored) {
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
        auto pdf = as_pdf(file.name, std::move(*bytes));
        if (!pdf) {
            show_error(app, pdf.error());
            continue;
        }
        auto pages = engine::count_source_pages(file.name, *pdf);
        if (!pages) {
            show_error(app, pages.error());
            continue;
        }
        engine::edits::InsertPagesFrom insert;
        insert.source_name = file.name;
        insert.source_bytes = *pdf;
        insert.position = position;
        const std::optional<std::uint64_t> inserted[] = {*pages};
        if (app.apply_edit(std::move(insert))) position = running_positions(position, inserted).end;
    }
    if (position <= start || !app.active_tab) return;
    canvas::DocumentTab& tab = app.tabs[*app.active_tab];
    const std::uint64_t end = std::min<std::uint64_t>(position, tab.page_count);
    std::vector<std::size_t> selection;
    for (std::uint64_t page = start; page < end; ++page) selection.push_back(static_cast<std::size_t>(page));
    tab.select_pages(selection);
}

}  // namespace zantorel::gui::edits
