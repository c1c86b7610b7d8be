#include "zantorel/gui/ocr/runs.hpp"

#include <algorithm>

#include "zantorel/engine/ocr_notes.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/ocr/models.hpp"

#include "unread.hpp"

namespace zantorel::gui::ocr {

namespace {

std::string counted(std::uint64_t n, std::string_view one, std::string_view other) {
    return n == 1 ? std::string(i18n::tr(one))
                  : i18n::fill_placeholders(i18n::tr(other), {{"n", std::to_string(n)}});
}

std::string progress_text(std::string_view template_text, std::uint64_t done, std::uint64_t total) {
    const std::uint64_t t = std::max<std::uint64_t>(total, 1);
    const std::uint64_t d = std::min(t, done + 1);
    return i18n::fill_placeholders(i18n::tr(template_text), {{"d", std::to_string(d)}, {"t", std::to_string(t)}});
}

void poll_file_run(TextRecognition& ocr, OcrPoll& poll) {
    if (!ocr.file_run) return;
    std::optional<std::string> message;
    std::uint64_t current = 0, total = 0;
    const bool whole = ocr.file_run->progress->with([&](OcrFilesProgressState& p) {
        message = p.message;
        current = p.current;
        total = p.total;
    });
    if (!whole) {
        ocr.file_run.reset();
        return;
    }
    if (!message) {
        poll.files_progress = file_progress_text(current, total);
        poll.poll_again = true;
        return;
    }
    ocr.file_run.reset();
    poll.notices.push_back(std::move(*message));
}

void apply_document_result(TextRecognition& ocr, engine::Engine& engine, PageOutcomes result, OcrPoll& poll) {
    const DocumentRun run = *ocr.document_run;
    ocr.document_run.reset();
    if (!result) {
        poll.notices.push_back(std::move(result.error()));
        return;
    }
    if (engine::no_page_read(*result)) {
        const engine::OpenDocument* doc = engine.document(run.doc);
        poll.notices.push_back(doc ? unread_file_text(*doc, *result)
                                   : "no page could be read (" + engine::unread_pages_text(*result) + ")");
        return;
    }
    std::uint64_t recognized = 0, skipped = 0;
    for (const PageOutcome& page : *result) (page.note ? skipped : recognized) += 1;
    auto words = engine.apply_recognized_text(run.doc, run.revision, *result);
    if (!words) {
        poll.error = words.error();
        return;
    }
    if (engine.document(run.doc)) poll.refresh = run.doc;
    poll.notices.push_back(document_summary(*words, recognized, skipped));
}

void poll_document_run(TextRecognition& ocr, engine::Engine& engine, OcrPoll& poll) {
    if (!ocr.document_run) return;
    std::optional<PageOutcomes> result;
    std::uint64_t done = 0, total = 0;
    const bool whole = ocr.document_run->progress->with([&](OcrProgressState& p) {
        result = std::exchange(p.result, std::nullopt);
        done = p.done;
        total = p.total;
    });
    // A throw broke the record while the worker held it: the run has nothing to give.
    if (!whole) {
        ocr.document_run.reset();
        return;
    }
    if (!result) {
        poll.document_progress = page_progress_text(done, total);
        poll.poll_again = true;
        return;
    }
    apply_document_result(ocr, engine, std::move(*result), poll);
}

}  // namespace

void repair_range(OcrSettings& settings, std::uint64_t page_count) {
    const std::uint64_t n = std::max<std::uint64_t>(page_count, 1);
    settings.to = settings.to == 0 ? 1 : std::min(settings.to, n);
    settings.from = settings.from == 0 ? 1 : std::min(settings.from, settings.to);
}

engine::PageList chosen_pages(const OcrSettings& settings, std::uint64_t current_page) {
    switch (settings.page_choice) {
        case OcrPageChoice::AllPages: return {};
        case OcrPageChoice::CurrentPage: return {current_page};
        case OcrPageChoice::Range: break;
    }
    engine::PageList pages;
    for (std::uint64_t p = settings.from == 0 ? 0 : settings.from - 1; p < settings.to; ++p) pages.push_back(p);
    return pages;
}

engine::OcrOptions job_options(const OcrSettings& settings) {
    engine::OcrOptions options;
    options.language = settings.language;
    options.dpi = static_cast<float>(settings.dpi);
    options.skip_pages_with_text = !settings.also_pages_with_text;
    return options;
}

void open_recognize_dialog(TextRecognition& ocr) { ocr.models_installed = zantorel::ocr::models_available(); }

std::optional<std::string> start_document_run(TextRecognition& ocr, const engine::Engine& engine,
                                              std::optional<ActiveDocument> active, const ThreadStart& start,
                                              EngineSource source) {
    if (!active) return std::nullopt;
    if (ocr.document_run) return std::string(i18n::tr(kAlreadyRunning));
    const engine::OpenDocument* doc = engine.document(active->doc);
    if (!doc) return std::nullopt;
    if (std::optional<std::string> refusal = change_refusal(*doc)) return refusal;
    std::optional<engine::OcrJob> job =
        engine.ocr_job(active->doc, chosen_pages(ocr.settings, active->current_page), job_options(ocr.settings));
    if (!job) return std::nullopt;
    auto progress = std::make_shared<OcrProgress>();
    progress->with([&](OcrProgressState& p) { p.total = job->pages.size(); });
    const std::uint64_t revision = job->revision;
    auto started = start("zantorel-ocr", [job = std::move(*job), progress, source = std::move(source)] {
        ocr_worker_main(job, progress, source);
    });
    if (!started) return started.error();
    ocr.document_run = DocumentRun{std::move(progress), active->doc, revision};
    return std::nullopt;
}

void cancel_document_run(TextRecognition& ocr) {
    if (ocr.document_run) ocr.document_run->progress->with([](OcrProgressState& p) { p.cancel = true; });
}

std::vector<OcrFileEntry> file_entries(const engine::ReadFiles& read) {
    std::vector<OcrFileEntry> entries;
    entries.reserve(read.files.size());
    for (const engine::ReadFile& f : read.files) entries.push_back({f.name, f.bytes, f.unreadable});
    return entries;
}

std::optional<std::string> await_output_folder(TextRecognition& ocr, std::vector<OcrFileEntry> files) {
    if (ocr.file_run) return std::string(i18n::tr(kAlreadyRunning));
    ocr.awaiting_folder = AwaitingFolder{std::move(files), job_options(ocr.settings)};
    return std::nullopt;
}

void drop_awaiting_files(TextRecognition& ocr) { ocr.awaiting_folder.reset(); }

std::optional<std::string> start_file_run(TextRecognition& ocr, const std::filesystem::path& folder,
                                          const ThreadStart& start, EngineSource source) {
    if (!ocr.awaiting_folder) return std::nullopt;
    AwaitingFolder waiting = std::move(*ocr.awaiting_folder);
    ocr.awaiting_folder.reset();
    if (ocr.file_run) return std::string(i18n::tr(kAlreadyRunning));
    OcrFilesJob job;
    job.files = std::move(waiting.files);
    job.options = waiting.options;
    job.folder = folder;
    job.language = i18n::current_language_if_set();
    job.progress = std::make_shared<OcrFilesProgress>();
    job.progress->with([&](OcrFilesProgressState& p) { p.total = job.files.size(); });
    std::shared_ptr<OcrFilesProgress> progress = job.progress;
    auto started = start("zantorel-ocr-files", [job = std::move(job), source = std::move(source)] {
        ocr_files_worker_main(job, source);
    });
    if (!started) return started.error();
    ocr.file_run = FileRun{std::move(progress)};
    return std::nullopt;
}

OcrPoll poll_text_recognition(TextRecognition& ocr, engine::Engine& engine) {
    OcrPoll poll;
    poll_file_run(ocr, poll);
    poll_document_run(ocr, engine, poll);
    return poll;
}

std::string page_progress_text(std::uint64_t done, std::uint64_t total) {
    return progress_text("Recognizing text… page {d} of {t}", done, total);
}

std::string file_progress_text(std::uint64_t current, std::uint64_t total) {
    return progress_text("Recognizing text… file {d} of {t}", current, total);
}

std::string document_summary(std::uint64_t words, std::uint64_t recognized_pages, std::uint64_t skipped_pages) {
    std::string summary = i18n::fill_placeholders(
        i18n::tr("{words} on {pages}"),
        {{"words", counted(words, "Recognized 1 word", "Recognized {n} words")},
         {"pages", counted(recognized_pages, "1 page", "{n} pages")}});
    if (skipped_pages > 0)
        summary += counted(skipped_pages, "; 1 page already had text", "; {n} pages already had text");
    return summary;
}

}  // namespace zantorel::gui::ocr
