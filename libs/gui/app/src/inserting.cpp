#include "zantorel/gui/app/inserting.hpp"

#include "zantorel/gui/commands/routines.hpp"
#include "zantorel/gui/edits/page_rules.hpp"
#include "zantorel/gui/app/edit_runner.hpp"
#include "zantorel/gui/app/running_jobs.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::app {

using namespace edits;

std::expected<base::SharedBytes, std::string> read_file_to_insert(const FileToInsert& file) {
    if (const auto* bytes = std::get_if<base::SharedBytes>(&file.source)) return *bytes;
    commands::PickedFileContent read =
        commands::read_picked_file({file.name, std::get<std::filesystem::path>(file.source)});
    if (auto* error = std::get_if<std::string>(&read.content)) return std::unexpected(std::move(*error));
    return base::SharedBytes(std::move(std::get<base::ByteVec>(read.content)));
}

namespace {

// One file read and turned into a PDF, off the frame.
engine::PreparedFile prepare_file(const FileToInsert& file) {
    engine::PreparedFile prepared{file.name, {}, {}, {}, 0};
    auto bytes = read_file_to_insert(file);
    if (!bytes) {
        prepared.unreadable = std::move(bytes.error());
        return prepared;
    }
    auto converted = engine::convert_file_to_pdf(file.name, std::move(*bytes));
    if (!converted) {
        prepared.refused = converted.error();
        return prepared;
    }
    auto pages = engine::count_source_pages(file.name, converted->bytes);
    if (!pages) {
        prepared.refused = pages.error();
        return prepared;
    }
    prepared.pdf = std::move(converted->bytes);
    prepared.pages = *pages;
    return prepared;
}

engine::JobOrder preparing_job(engine::DocId id, std::uint64_t revision, std::string operation,
                               std::vector<FileToInsert> files) {
    engine::JobOrder order{id, revision, engine::JobKind::Insert, std::move(operation), true, {}};
    order.work = [files = std::move(files)](
                     engine::JobControl& control) -> std::expected<engine::JobOutput, engine::EngineError> {
        const auto cancelled = [] { return std::unexpected(engine::EngineError(engine::EngineError::Kind::Cancelled)); };
        control.set_total(files.size());
        engine::PreparedFiles prepared;
        for (const FileToInsert& file : files) {
            if (control.cancel_requested()) return cancelled();
            prepared.files.push_back(prepare_file(file));
            control.advance();
        }
        if (!control.enter_final_step()) return cancelled();
        return prepared;
    };
    return order;
}

// Selects the inserted pages on the document's tab, as far as the tab has them.
void select_inserted(app::App& app, engine::DocId id, std::uint64_t start, std::uint64_t position) {
    const auto index = tab_of(app, id);
    if (position <= start || !index) return;
    canvas::DocumentTab& tab = app.tabs[*index];
    const std::uint64_t end = std::min<std::uint64_t>(position, tab.page_count);
    std::vector<std::size_t> selection;
    for (std::uint64_t page = start; page < end; ++page) selection.push_back(static_cast<std::size_t>(page));
    tab.select_pages(selection);
}

// The frame's part once the files are ready: each failure shown in the files' order,
// each usable file inserted at the running position as its own step.
void insert_prepared(app::App& app, engine::DocId id, std::uint64_t start, engine::PreparedFiles prepared) {
    if (!tab_of(app, id)) return;
    // A single file is inserted on a job: carried out and read there.
    const auto usable = [](const engine::PreparedFile& f) { return !f.unreadable && !f.refused; };
    if (prepared.files.size() == 1 && usable(prepared.files.front())) {
        engine::PreparedFile& file = prepared.files.front();
        engine::edits::InsertPagesFrom insert;
        insert.source_name = file.name;
        insert.source_bytes = std::move(file.pdf);
        insert.position = start;
        const std::optional<std::uint64_t> inserted[] = {file.pages};
        const std::uint64_t end = running_positions(start, inserted).end;
        start_edit_on(app, id, std::move(insert), [id, start, end](app::App& a) { select_inserted(a, id, start, end); });
        return;
    }
    std::uint64_t position = start;
    EditChain chain(app, id);
    for (engine::PreparedFile& file : prepared.files) {
        if (file.unreadable) {
            app.show_toast_fmt("Couldn't read {name}: {e}", {{"name", file.name}, {"e", *file.unreadable}});
            continue;
        }
        if (file.refused) {
            show_error(app, *file.refused);
            continue;
        }
        engine::edits::InsertPagesFrom insert;
        insert.source_name = file.name;
        insert.source_bytes = std::move(file.pdf);
        insert.position = position;
        const std::optional<std::uint64_t> inserted[] = {file.pages};
        if (chain.add(std::move(insert))) position = running_positions(position, inserted).end;
    }
    chain.finish([id, start, position](app::App& a) { select_inserted(a, id, start, position); });
}

}  // namespace

void insert_files_as_pages(app::App& app, std::vector<FileToInsert> files, std::optional<std::uint64_t> stored) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    const engine::DocId id = app.tabs[*app.active_tab].doc_id;
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc) return;
    const std::uint64_t start =
        insertion_start(stored, app.tabs[*app.active_tab].selected_or_current_pages(), doc->summary().page_count());
    const std::uint64_t revision = doc->revision();
    std::string operation =
        i18n::fill_placeholders(i18n::tr("Inserting pages into \u201c{name}\u201d\u2026"), {{"name", doc->name()}});
    // The files are read and converted on a job; a document that changed or closed
    // meanwhile takes nothing.
    auto done = [start](app::App& a, engine::JobResult result) {
        const engine::OpenDocument* now = a.engine.document(result.doc);
        if (!now || now->revision() != result.revision || !result.outcome) return;
        if (auto* prepared = std::get_if<engine::PreparedFiles>(&*result.outcome))
            insert_prepared(a, result.doc, start, std::move(*prepared));
    };
    if (auto started = start_job(app, preparing_job(id, revision, std::move(operation), std::move(files)), done);
        !started)
        show_error(app, started.error());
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
