// The bodies of the two recognition threads, "zantorel-ocr" (the open document's
// pages) and "zantorel-ocr-files" (PDF files into a folder), and what they run: the
// pages of a job with progress and cancel, and one file recognised in a private engine.
// The threads own what they were handed and report only through their shared records.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/ocr/state.hpp"
#include "zantorel/ocr/engine.hpp"

namespace zantorel::gui::ocr {

// Where a worker gets the OCR engine: the process's shared one in the program.
using EngineSource = std::function<std::expected<std::shared_ptr<const zantorel::ocr::OcrEngine>, std::string>()>;
EngineSource shared_engine_source();

// The job's pages read as engine::run_ocr_job reads them, with the progress record
// told the pages handled before each page and its cancel flag heeded there; at the end
// (cancelled too) done is set to the total. A broken record stops the run. The pages
// finished until then are the result.
std::vector<PageOutcome> recognize_job_pages(const engine::OcrJob& job, const zantorel::ocr::OcrEngine& engine,
                                             OcrProgress& progress);
// The same without progress or cancel.
std::vector<PageOutcome> recognize_job_pages_quietly(const engine::OcrJob& job,
                                                     const zantorel::ocr::OcrEngine& engine);

// Why the document takes no recognised words: it can't be edited, or its security
// forbids changes; none when it can take them.
std::optional<std::string> change_refusal(const engine::OpenDocument& document);

// A file recognised: its pages and the bytes to write (the file's own when no word
// was added).
struct RecognizedFile {
    std::vector<PageOutcome> pages;
    std::uint64_t words = 0;
    base::SharedBytes bytes;
};
// Opens the bytes in an engine of its own, reads every page with the options, adds the
// words as one edit and saves; a failure is the message of the step that failed.
std::expected<RecognizedFile, std::string> recognize_file(std::string_view name, const base::SharedBytes& bytes,
                                                          const zantorel::ocr::OcrEngine& engine,
                                                          const engine::OcrOptions& options);

// The body of "zantorel-ocr": the engine, then the job's pages; the outcome (or the
// engine's message) is put in the record, or dropped when the record is broken.
void ocr_worker_main(const engine::OcrJob& job, const std::shared_ptr<OcrProgress>& progress,
                     const EngineSource& engine = shared_engine_source());
// The body of "zantorel-ocr-files": each file recognised and written into the folder
// under the first free name made of its own ("scan.pdf", "scan (2).pdf", ...), so
// that no file is replaced, the originals least of all; then the summary.
void ocr_files_worker_main(const OcrFilesJob& job, const EngineSource& engine = shared_engine_source());

// The summary of a run over files: "Recognized {w} words in 1 file" or "… in {n} files",
// then "; failed: " and the failures joined by "; " when there are any; translated.
std::string files_summary(std::uint64_t words, std::uint64_t files, const std::vector<std::string>& failures);

// Starts a named thread that nobody waits for; the system's message when it can't.
using ThreadStart = std::function<std::expected<void, std::string>(std::string name, std::function<void()> body)>;
ThreadStart detached_threads();

}  // namespace zantorel::gui::ocr
