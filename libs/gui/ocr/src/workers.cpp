#include "zantorel/gui/ocr/workers.hpp"

#include "unread.hpp"

#include <exception>

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/base/detached_thread.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/ocr_notes.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::ocr {

namespace {

constexpr std::string_view kLogTarget = "zantorel_gui::ocr";
// Tesseract's recursion and the page renderer want more than a small stack.
constexpr std::size_t kWorkerStack = 8 * 1024 * 1024;

std::string exception_text() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

std::string unread_file_text(const engine::OpenDocument& document, std::span<const PageOutcome> pages) {
    std::string text = "no page could be read (" + engine::unread_pages_text(pages) + ")";
    const std::vector<std::string> warnings = document.warnings();
    if (!warnings.empty()) text += "; the file was damaged: " + warnings.front();
    return text;
}

std::optional<std::string> change_refusal(const engine::OpenDocument& document) {
    if (!document.is_editable())
        return engine::EngineError::not_editable(document.not_editable_reason().value_or("it can't be read")).message();
    if (!document.can_modify()) return engine::EngineError::not_permitted("changes to the document").message();
    return std::nullopt;
}

EngineSource shared_engine_source() {
    return [] { return zantorel::ocr::shared_ocr_engine(); };
}

std::vector<PageOutcome> recognize_job_pages(const engine::OcrJob& job, const zantorel::ocr::OcrEngine& engine,
                                             OcrProgress& progress) {
    std::vector<PageOutcome> outcomes = engine::run_ocr_job(job, engine, [&](std::uint64_t handled, std::uint64_t total) {
        bool cancel = true;
        progress.with([&](OcrProgressState& p) {
            p.done = handled;
            p.total = total;
            cancel = p.cancel;
        });
        return !cancel;
    });
    progress.with([](OcrProgressState& p) { p.done = p.total; });
    return outcomes;
}

std::vector<PageOutcome> recognize_job_pages_quietly(const engine::OcrJob& job,
                                                     const zantorel::ocr::OcrEngine& engine) {
    return engine::run_ocr_job(job, engine);
}

std::expected<RecognizedFile, std::string> recognize_file(std::string_view name, const base::SharedBytes& bytes,
                                                          const zantorel::ocr::OcrEngine& engine,
                                                          const engine::OcrOptions& options) {
    engine::Engine files_engine;
    auto opened = files_engine.open(engine::OpenRequest::file_bytes(std::string(name), std::nullopt, bytes));
    if (!opened) return std::unexpected(opened.error().message());
    const engine::OpenDocument* doc = files_engine.document(*opened);
    if (std::optional<std::string> refusal = change_refusal(*doc)) return std::unexpected(*refusal);
    std::optional<engine::OcrJob> job = files_engine.ocr_job(*opened, {}, options);
    if (!job) return std::unexpected(std::string("the document could not be read"));
    RecognizedFile file;
    file.pages = recognize_job_pages_quietly(*job, engine);
    if (engine::no_page_read(file.pages)) return std::unexpected(unread_file_text(*doc, file.pages));
    auto words = files_engine.apply_recognized_text(*opened, job->revision, file.pages);
    if (!words) return std::unexpected(words.error().message());
    file.words = *words;
    if (file.words == 0) {
        file.bytes = bytes;
        return file;
    }
    auto saved = files_engine.save_bytes(*opened, engine::SaveMode::FullIfNeeded);
    if (!saved) return std::unexpected(saved.error().message());
    file.bytes = std::move(*saved);
    return file;
}

void ocr_worker_main(const engine::OcrJob& job, const std::shared_ptr<OcrProgress>& progress,
                     const EngineSource& engine) {
    PageOutcomes result;
    try {
        auto loaded = engine();
        if (!loaded) result = std::unexpected(loaded.error());
        else result = recognize_job_pages(job, **loaded, *progress);
    } catch (...) {
        if (progress->broken()) return;
        result = std::unexpected(exception_text());
    }
    progress->with([&](OcrProgressState& p) { p.result = std::move(result); });
}

std::string files_summary(std::uint64_t words, std::uint64_t files, const std::vector<std::string>& failures) {
    const std::string w = std::to_string(words);
    std::string summary =
        files == 1 ? i18n::fill_placeholders(i18n::tr("Recognized {w} words in 1 file"), {{"w", w}})
                   : i18n::fill_placeholders(i18n::tr("Recognized {w} words in {n} files"),
                                             {{"w", w}, {"n", std::to_string(files)}});
    if (!failures.empty()) {
        std::string list;
        for (const std::string& f : failures) list += (list.empty() ? "" : "; ") + f;
        summary += i18n::fill_placeholders(i18n::tr("; failed: {list}"), {{"list", list}});
    }
    return summary;
}

void ocr_files_worker_main(const OcrFilesJob& job, const EngineSource& engine) {
    if (job.language) i18n::set_current_language(*job.language);
    std::uint64_t words = 0, written = 0;
    std::vector<std::string> failures;
    try {
        auto loaded = engine();
        if (!loaded) failures.push_back(loaded.error());
        for (std::size_t i = 0; loaded && i < job.files.size(); ++i) {
            const OcrFileEntry& file = job.files[i];
            job.progress->with([&](OcrFilesProgressState& p) { p.current = i; });
            if (file.unreadable) {
                failures.push_back(file.name + ": " + *file.unreadable);
                continue;
            }
            auto recognized = recognize_file(file.name, file.bytes, **loaded, job.options);
            if (!recognized) {
                failures.push_back(file.name + ": " + recognized.error());
                continue;
            }
            auto placed = base::write_new_file(job.folder, file.name, recognized->bytes.view());
            if (!placed) {
                failures.push_back(file.name + ": " + placed.error().message());
                continue;
            }
            base::log_info(kLogTarget, "searchable copy written to " + placed->string());
            words += recognized->words;
            ++written;
        }
    } catch (...) {
        if (job.progress->broken()) return;
        failures.push_back(exception_text());
    }
    const std::string summary = files_summary(words, written, failures);
    job.progress->with([&](OcrFilesProgressState& p) {
        p.message = summary;
        p.current = p.total;
    });
}

ThreadStart detached_threads() {
    return [](std::string name, std::function<void()> body) {
        return base::start_detached_thread(std::move(name), kWorkerStack, std::move(body));
    };
}

}  // namespace zantorel::gui::ocr
