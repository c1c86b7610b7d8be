// Starting and following the recognition runs from the App: what a start refuses, the
// job a document run hands its thread, the folder a run over files waits for, and the
// poll once a frame that copies the workers' counters into progress texts and turns
// their results into notices. Everything here runs on the interface thread; nothing
// here loads, draws or recognises anything.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/jobs.hpp"
#include "zantorel/gui/ocr/state.hpp"
#include "zantorel/gui/ocr/workers.hpp"

namespace zantorel::gui::ocr {

inline constexpr std::string_view kAlreadyRunning = "Text recognition is already running";

// The range kept within the document: to is 1 when 0, else at most the page count; from
// is 1 when 0, else at most to.
void repair_range(OcrSettings& settings, std::uint64_t page_count);
// The pages of the choice: every page (an empty list), the current page, or from..to
// (1-based, inclusive) as 0-based indices.
engine::PageList chosen_pages(const OcrSettings& settings, std::uint64_t current_page);
// The job's options: the language, the dpi and skipping pages that already have text
// unless the settings say to recognise them too.
engine::OcrOptions job_options(const OcrSettings& settings);

// The dialog is opening: whether the models are installed is looked at now.
void open_recognize_dialog(TextRecognition& ocr);

// The document and page the active tab shows.
struct ActiveDocument {
    engine::DocId doc;
    std::uint64_t current_page = 0;  // 0-based
};

// "Recognize text" of the dialog: a run on the active document with the settings, on a
// thread "zantorel-ocr". The notice to show when it does not start ("Text recognition is
// already running", the document's refusal, the system's message when no thread can be
// had); none when it started or there is no document.
std::optional<std::string> start_document_run(TextRecognition& ocr, const engine::Engine& engine,
                                              std::optional<ActiveDocument> active, const ThreadStart& start,
                                              EngineSource source = shared_engine_source());
// Asks the run to stop before its next page; the pages read until then are applied.
void cancel_document_run(TextRecognition& ocr);

// The chosen PDFs as the entries of a run over files (read by the Read job).
std::vector<OcrFileEntry> file_entries(const engine::ReadFiles& read);
// PDFs chosen for a run over files: they wait for the folder of their copies, which the
// App asks for with "Choose a folder for the searchable files". The notice when a run
// over files is going already (the files are dropped); none when the folder is to be
// asked for.
std::optional<std::string> await_output_folder(TextRecognition& ocr, std::vector<OcrFileEntry> files);
// The folder was picked: the waiting files' run on a thread "zantorel-ocr-files". The
// notice when it does not start; none when it started (or no files were waiting).
std::optional<std::string> start_file_run(TextRecognition& ocr, const std::filesystem::path& folder,
                                          const ThreadStart& start, EngineSource source = shared_engine_source());
// The folder dialog was closed without a folder.
void drop_awaiting_files(TextRecognition& ocr);

// What one frame's poll leaves for the App.
struct OcrPoll {
    // Notices in the order they came; the last one is what the toast shows.
    std::vector<std::string> notices;
    // Applying the words failed: shown as the engine's error.
    std::optional<engine::EngineError> error;
    // The words were added to this document: a tab that shows it refreshes its pages.
    std::optional<engine::DocId> refresh;
    // While a run goes on: "Recognizing text… page {d} of {t}" (with Cancel) and
    // "Recognizing text… file {d} of {t}".
    std::optional<std::string> document_progress;
    std::optional<std::string> files_progress;
    // A run goes on: the App asks for another frame after 0.2 s.
    bool poll_again = false;
};
inline constexpr std::uint64_t kPollDelayMs = 200;

// The run over files first, then the document run. A finished run is dropped and its
// result shown: a document run's words are applied as one edit "Recognize text" and
// the notice counts them ("Recognized {w} words on {p} pages", and "; {n} pages already
// had text" for pages passed over or failed). A run whose record a throw broke is
// dropped without a notice.
OcrPoll poll_text_recognition(TextRecognition& ocr, engine::Engine& engine);

// "Recognizing text… page {d} of {t}" with t at least 1 and d at most t.
std::string page_progress_text(std::uint64_t done, std::uint64_t total);
std::string file_progress_text(std::uint64_t current, std::uint64_t total);
// "{words} on {pages}" with "; 1 page already had text" or "; {n} pages already had
// text" for the pages passed over.
std::string document_summary(std::uint64_t words, std::uint64_t recognized_pages, std::uint64_t skipped_pages);

}  // namespace zantorel::gui::ocr
