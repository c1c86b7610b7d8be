// Text recognition in the interface: the dialog's settings, the records a recognition
// worker shares with the interface, and the runs the App keeps (one on the open
// document, one over files, at most one of each at a time).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/base/shared_record.hpp"
#include "zantorel/engine/ocr.hpp"

namespace zantorel::gui::i18n {
class Language;
}

namespace zantorel::gui::ocr {

// Which pages the dialog recognises.
enum class OcrPageChoice : std::uint8_t { AllPages = 0, CurrentPage = 1, Range = 2 };

// The "Recognize Text" dialog's settings, kept by the App for the whole run (not saved).
struct OcrSettings {
    std::string language = "en";
    std::uint64_t from = 1, to = 1;  // 1-based, the range's first and last page
    std::uint32_t dpi = 300;         // "Downsample to"
    bool also_pages_with_text = false;
    OcrPageChoice page_choice = OcrPageChoice::AllPages;
    friend bool operator==(const OcrSettings&, const OcrSettings&) = default;
};

// The record a recognition worker shares with the interface: a throw while its lock is
// held marks it broken, and the worker's result is dropped (base/shared_record.hpp).
template <class T>
using SharedRecord = base::SharedRecord<T>;

// One page read by a document run.
using PageOutcome = engine::OcrPageResult;
// A document run's result: the pages read, or why none could be.
using PageOutcomes = std::expected<std::vector<PageOutcome>, std::string>;

struct OcrProgressState {
    std::optional<PageOutcomes> result;  // none while running
    std::uint64_t done = 0;              // pages handled so far
    std::uint64_t total = 0;             // pages in the job
    bool cancel = false;                 // asked to stop before the next page
};
using OcrProgress = SharedRecord<OcrProgressState>;

struct OcrFilesProgressState {
    std::optional<std::string> message;  // the summary, once the run has ended
    std::uint64_t current = 0;           // the index of the file being read
    std::uint64_t total = 0;             // files in the run
};
using OcrFilesProgress = SharedRecord<OcrFilesProgressState>;

// One PDF of a run over files: its name (for messages and the output file) and its
// bytes, or why it could not be read.
struct OcrFileEntry {
    std::string name;
    base::SharedBytes bytes;
    std::optional<std::string> unreadable;
};

// What the thread "zantorel-ocr-files" owns.
struct OcrFilesJob {
    std::vector<OcrFileEntry> files;
    engine::OcrOptions options;
    std::filesystem::path folder;              // where the searchable copies go
    const i18n::Language* language = nullptr;  // the interface's at the start; null: English
    std::shared_ptr<OcrFilesProgress> progress;
};

// The run on the open document: its progress and whose words they will be.
struct DocumentRun {
    std::shared_ptr<OcrProgress> progress;
    engine::DocId doc;
    std::uint64_t revision = 0;
};
struct FileRun {
    std::shared_ptr<OcrFilesProgress> progress;
};
// Files chosen for a run while the user picks the folder for their copies.
struct AwaitingFolder {
    std::vector<OcrFileEntry> files;
    engine::OcrOptions options;
};

// Everything text recognition keeps in the App.
struct TextRecognition {
    OcrSettings settings;
    bool models_installed = false;  // looked at when the dialog opens
    std::optional<DocumentRun> document_run;
    std::optional<FileRun> file_run;
    std::optional<AwaitingFolder> awaiting_folder;
};

}  // namespace zantorel::gui::ocr
