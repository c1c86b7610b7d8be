#include "zantorel/gui/app/documents/file_routing.hpp"

#include "zantorel/gui/app/documents/combining.hpp"
#include "zantorel/gui/app/documents/creating.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/edits/text_recognition.hpp"
#include "zantorel/gui/app/documents/inserting.hpp"
#include "zantorel/gui/app/documents/new_documents.hpp"
#include "zantorel/gui/app/jobs/redaction_work.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/ocr/runs.hpp"

namespace zantorel::gui::app {

using namespace edits;

namespace {

// The purposes whose handlers live in subsystems this build does not have yet.
std::optional<std::string_view> missing_handler(PickPurpose purpose) {
    switch (purpose) {
        case PickPurpose::WordList:
        case PickPurpose::CombineInputs:
        case PickPurpose::RecognizeFiles:
        case PickPurpose::Font:
        case PickPurpose::CreateOne:
        case PickPurpose::CreateSeparate:
        case PickPurpose::InsertFiles:
        case PickPurpose::ReplacementPdf: break;
    }
    return std::nullopt;
}

}  // namespace

std::string picked_file_name(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return name.empty() || name == ".." ? "file.pdf" : name;
}

bool purpose_binds_document(PickPurpose purpose) {
    return purpose == PickPurpose::Font || purpose == PickPurpose::InsertFiles ||
           purpose == PickPurpose::ReplacementPdf;
}

void pick_for_purpose(app::App& app, PickPurpose purpose, std::uint64_t value,
                      std::optional<std::uint64_t> insert_before) {
    std::optional<engine::DocId> target;
    if (purpose_binds_document(purpose)) target = app.active_document();
    show_file_dialog(app, pickers::purpose_request(purpose), target,
                         [purpose, value, insert_before](app::App& a, std::vector<std::filesystem::path> paths) {
                             handle_picked_files(a, purpose, value, paths, insert_before);
                         });
}

void pick_files_to_insert(app::App& app, std::optional<std::uint64_t> insert_before) {
    if (!app.active_document()) {
        app.show_toast("Open a document first");
        return;
    }
    pick_for_purpose(app, PickPurpose::InsertFiles, 0, insert_before);
}

void pick_replacement_pdf(app::App& app) {
    if (!app.active_document()) {
        app.show_toast("Open a document first");
        return;
    }
    pick_for_purpose(app, PickPurpose::ReplacementPdf, 0);
}

std::string reading_operation(const std::vector<std::filesystem::path>& paths) {
    if (paths.size() == 1)
        return i18n::fill_placeholders(i18n::tr("Reading \u201c{name}\u201d\u2026"),
                                       {{"name", picked_file_name(paths.front())}});
    return i18n::fill_placeholders(i18n::tr("Reading {count} files\u2026"), {{"count", std::to_string(paths.size())}});
}

namespace {

constexpr std::string_view kDocumentChanged = "The document changed while you were choosing a file, so nothing was changed.";

// Reads the files in order, up to the first that can't be read (for text recognition
// every file: one that can't be read is named among the run's failures); a replacement
// PDF's pages are counted too.
engine::JobOrder reading_job(engine::DocId doc, std::uint64_t revision, PickPurpose purpose,
                             std::vector<std::filesystem::path> paths) {
    engine::JobOrder order{doc, revision, engine::JobKind::Read, reading_operation(paths), true, {}};
    order.work = [purpose, paths = std::move(paths)](
                     engine::JobControl& control) -> std::expected<engine::JobOutput, engine::EngineError> {
        const auto cancelled = [] { return std::unexpected(engine::EngineError(engine::EngineError::Kind::Cancelled)); };
        control.set_total(paths.size());
        engine::ReadFiles read;
        for (const std::filesystem::path& path : paths) {
            if (control.cancel_requested()) return cancelled();
            engine::ReadFile file{picked_file_name(path), {}, {}, {}};
            auto bytes = read_file_to_insert({file.name, path});
            if (!bytes) {
                file.unreadable = std::move(bytes.error());
                read.files.push_back(std::move(file));
                if (purpose != PickPurpose::RecognizeFiles) break;
                control.advance();
                continue;
            }
            file.bytes = std::move(*bytes);
            if (purpose == PickPurpose::ReplacementPdf && read.files.empty())
                file.pages = engine::count_source_pages(file.name, file.bytes);
            read.files.push_back(std::move(file));
            control.advance();
        }
        if (!control.enter_final_step()) return cancelled();
        return read;
    };
    return order;
}

// The frame's part once the files are read: a document the files were chosen for
// that changed meanwhile takes nothing, as when it changed while the dialog was open.
void route_read_files(app::App& app, PickPurpose purpose, std::uint64_t value, std::optional<engine::DocId> target,
                      std::optional<std::uint64_t> revision, std::optional<std::uint64_t> insert_before,
                      engine::JobResult result) {
    if (!result.outcome) {
        if (result.outcome.error().kind() != engine::EngineError::Kind::Cancelled) show_error(app, result.outcome.error());
        return;
    }
    auto* read = std::get_if<engine::ReadFiles>(&*result.outcome);
    if (!read) return;
    if (target && (app.active_document() != target || app.document_revision(*target) != revision)) {
        app.show_toast(kDocumentChanged);
        return;
    }
    if (purpose == PickPurpose::RecognizeFiles) return recognize_files_into_folder(app, gui::ocr::file_entries(*read));
    std::vector<NamedFile> files;
    for (engine::ReadFile& file : read->files) {
        if (file.unreadable) {
            app.show_toast_fmt("Couldn't read {name}: {e}", {{"name", file.name}, {"e", *file.unreadable}});
            return;
        }
        files.push_back({std::move(file.name), std::move(file.bytes)});
    }
    if (purpose == PickPurpose::ReplacementPdf && !files.empty() && read->files.front().pages) {
        prepare_replace_pages(app, std::move(files.front()), std::move(*read->files.front().pages));
        return;
    }
    on_file_picked(app, purpose, value, std::move(files), insert_before);
}

}  // namespace

void handle_picked_files(app::App& app, PickPurpose purpose, std::uint64_t value,
                         const std::vector<std::filesystem::path>& paths, std::optional<std::uint64_t> insert_before) {
    // The per-file run reads each file at its turn, leaving out those that can't be read.
    if (purpose == PickPurpose::CreateSeparate) return choose_folder_for_separate_pdfs(app, paths);
    // The Combine Files list reads, converts and checks its files on one job.
    if (purpose == PickPurpose::CombineInputs) return add_combine_paths(app, paths);
    std::optional<engine::DocId> target;
    if (purpose_binds_document(purpose)) target = app.active_document();
    const std::optional<std::uint64_t> revision = target ? app.document_revision(*target) : std::nullopt;
    auto done = [purpose, value, target, revision, insert_before](app::App& a, engine::JobResult result) {
        route_read_files(a, purpose, value, target, revision, insert_before, std::move(result));
    };
    engine::JobOrder order = reading_job(target.value_or(engine::DocId{}), revision.value_or(0), purpose, paths);
    if (auto started = start_job(app, std::move(order), done); !started) show_error(app, started.error());
}

void on_file_picked(app::App& app, PickPurpose purpose, std::uint64_t value, std::vector<NamedFile> files,
                    std::optional<std::uint64_t> insert_before) {
    if (const auto missing = missing_handler(purpose)) {
        app.show_toast_text(engine::not_available_text(*missing));
        return;
    }
    if (files.empty()) return;
    // A word list goes into "Find text and redact", or is refused above 1 MB.
    if (purpose == PickPurpose::WordList) {
        const NamedFile& list = files.front();
        if (auto notice = redact_ui::take_word_list_file(redaction_state(app).search.fields, list.name, list.bytes.view()))
            app.show_toast_text(*notice);
        return;
    }
    if (purpose == PickPurpose::CreateOne) return create_one_pdf(app, files);
    if (purpose == PickPurpose::CombineInputs)
        return add_combine_inputs(app, combine::named_files_to_combine_inputs(std::move(files)));
    if (purpose == PickPurpose::RecognizeFiles) {
        std::vector<gui::ocr::OcrFileEntry> entries;
        for (NamedFile& file : files) entries.push_back({std::move(file.name), std::move(file.bytes), std::nullopt});
        return recognize_files_into_folder(app, std::move(entries));
    }
    // A font file goes into the page given with the purpose, the document read again on
    // a job when it must be; the text editing panel that offers the document's fonts
    // reads them again from the document.
    if (purpose == PickPurpose::Font) {
        start_edit(app, engine::edits::LoadDocumentFont{value, std::move(files.front().bytes)});
        return;
    }
    // Separate PDFs are made from the paths (handle_picked_files), never from read files.
    if (purpose == PickPurpose::CreateSeparate) return;
    if (purpose == PickPurpose::ReplacementPdf) {
        prepare_replace_pages(app, std::move(files.front()));
        return;
    }
    std::vector<FileToInsert> inserted;
    for (NamedFile& file : files) inserted.push_back({std::move(file.name), std::move(file.bytes)});
    insert_files_as_pages(app, std::move(inserted), insert_before);
}

std::expected<app::ReplacePagesRequest, std::string> replace_pages_request(
    const app::App& app, NamedFile file, std::expected<std::uint64_t, engine::EngineError> pages) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return std::unexpected(std::string());
    if (!pages) return std::unexpected(pages.error().message());
    const canvas::DocumentTab& tab = app.tabs[*app.active_tab];
    const std::vector<std::size_t> chosen = tab.selected_or_current_pages();
    app::ReplacePagesRequest request;
    request.document = tab.doc_id;
    request.revision = app.document_revision(tab.doc_id);
    request.source_name = std::move(file.name);
    request.source_bytes = std::move(file.bytes);
    request.source_pages = *pages;
    request.first = chosen.empty() ? 1 : chosen.front() + 1;
    request.last = chosen.empty() ? 1 : chosen.back() + 1;
    return request;
}

std::expected<app::ReplacePagesRequest, std::string> replace_pages_request(const app::App& app, NamedFile file) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return std::unexpected(std::string());
    auto pages = engine::count_source_pages(file.name, file.bytes);
    return replace_pages_request(app, std::move(file), std::move(pages));
}

void prepare_replace_pages(app::App& app, NamedFile file, std::expected<std::uint64_t, engine::EngineError> pages) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    const std::string name = file.name;
    auto request = replace_pages_request(app, std::move(file), std::move(pages));
    if (!request) {
        app.show_toast_fmt("Couldn't use {name}: {e}", {{"name", name}, {"e", request.error()}});
        return;
    }
    if (show_dialog(app, "page.replace", settings::Dialog::ReplacePages)) app.replace_pages_request = std::move(*request);
}

void prepare_replace_pages(app::App& app, NamedFile file) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    auto pages = engine::count_source_pages(file.name, file.bytes);
    prepare_replace_pages(app, std::move(file), std::move(pages));
}

}  // namespace zantorel::gui::app
