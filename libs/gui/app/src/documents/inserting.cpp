#include "zantorel/gui/app/documents/inserting.hpp"

#include <memory>

#include "zantorel/gui/commands/routines.hpp"
#include "zantorel/gui/edits/page_rules.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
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

// The files of one insertion, taken one after another.
struct InsertionQueue {
    engine::DocId id;
    std::uint64_t start = 0;     // where the first file's pages go
    std::uint64_t position = 0;  // where the next file's pages go
    std::vector<engine::PreparedFile> files;
    std::size_t next = 0;
};

// Each failure shown in the files' order, each usable file inserted at the running
// position as its own step: carried out and read on a job, as a single file is, the
// next file following in the frame that takes the job's result (the document takes
// no other change meanwhile). A refused file is skipped. Once all are done, the
// inserted pages are selected.
void insert_next(app::App& app, std::shared_ptr<InsertionQueue> queue) {
    while (queue->next < queue->files.size()) {
        if (!tab_of(app, queue->id)) return;
        engine::PreparedFile& file = queue->files[queue->next++];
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
        insert.position = queue->position;
        const std::optional<std::uint64_t> inserted[] = {file.pages};
        const std::uint64_t end = running_positions(queue->position, inserted).end;
        auto settled = [queue, end](app::App& a, bool accepted) {
            if (accepted) queue->position = end;
            insert_next(a, queue);
        };
        if (start_edit_settled(app, queue->id, std::move(insert), std::move(settled))) return;
    }
    select_inserted(app, queue->id, queue->start, queue->position);
}

// The frame's part once the files are ready.
void insert_prepared(app::App& app, engine::DocId id, std::uint64_t start, engine::PreparedFiles prepared) {
    if (!tab_of(app, id)) return;
    auto queue = std::make_shared<InsertionQueue>(InsertionQueue{id, start, start, std::move(prepared.files), 0});
    insert_next(app, std::move(queue));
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
