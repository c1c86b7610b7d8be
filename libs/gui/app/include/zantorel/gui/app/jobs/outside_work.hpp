// What reaches the frame from outside it besides the open worker's answers: files
// dropped on a page grid, the page clipboard, file watching, and the print and export
// jobs.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/gui/printing/workers.hpp"
#include "zantorel/base/channels.hpp"
#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/gui/dialogs/tool_dialog.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/key_commands.hpp"
#include "zantorel/gui/open/requests.hpp"
#include "zantorel/organize/view.hpp"

namespace zantorel::gui::app {

class App;
using engine::DocId;
using base::Channel;
using base::SharedQueue;
using open::FileState;
using open::HandedBackAnswer;
using open::LinkedPdfFailureAnswer;
using open::OpenAnswer;
using open::OpenedAnswer;
using open::OpenFailure;
using open::OpenSource;
using open::OpenWorkerLink;
using open::PasswordPrompt;
using open::PendingOpen;
using open::ReadFailureAnswer;
using open::RecoveryFailureAnswer;
using open::RefusedAnswer;
using open::file_state_of;

struct DroppedEntry {
    std::string name;
    std::optional<std::string> path;
    base::SharedBytes bytes;
};
struct PendingInsertion {
    std::vector<DroppedEntry> files;
    DocId target;
    double deadline = 0;  // toolkit clock, seconds
};

// Pages copied or cut from a document: its display name, the chosen pages (0-based,
// ascending) and the bytes they are read from, which stay valid whatever happens to
// the source document afterwards.
struct PageClipboard {
    std::string name;
    std::vector<std::uint64_t> pages;
    base::SharedBytes bytes;
    DocId source;
};

// A Replace Pages request waiting for its dialog: the document it was made for with
// that document's revision then (none when it was not open), the replacement file, its
// page count, the pages to replace (1-based, inclusive) and the first replacement page.
struct ReplacePagesRequest {
    DocId document;
    std::optional<std::uint64_t> revision;
    std::string source_name;
    base::SharedBytes source_bytes;
    std::uint64_t source_pages = 0;
    std::uint64_t first = 1;
    std::uint64_t last = 1;
    std::uint64_t replacement_start = 1;
};

// The Extract pages dialog's state: the file name typed, and its two switches, which
// keep their values between uses.
using ExtractDialogState = gui::ExtractOptions;

// --- file watching --------------------------------------------------------------

struct WatchedFile {
    DocId id;
    std::string path;
    std::optional<FileState> state;
    friend bool operator==(const WatchedFile&, const WatchedFile&) = default;
};
struct FileChange {
    DocId id;
    FileState state;
    base::SharedBytes bytes;
    bool whole_pdf = true;  // false: the file no longer ends like a PDF, and no bytes came
};
// The watcher thread: polls its files, posts changes, asks for a repaint (tests/frame_inbound_test.cpp starts a fake).
class FileWatcher {
public:
    virtual ~FileWatcher() = default;
    // Hands over a new list; false when the watcher has ended.
    virtual bool watch(std::vector<WatchedFile> list) = 0;
};
using FileWatcherStart = std::function<std::unique_ptr<FileWatcher>(
    std::vector<WatchedFile> list, std::shared_ptr<Repainter> repainter,
    std::shared_ptr<SharedQueue<FileChange>> changes)>;

// --- printing, export ------------------------------------------------------

// The print dialog's record, the discovery that may be running, the listing service
// the App was given at creation, the jobs waiting for their answers (in start order),
// the plan of the sheets, the reading of a printer's driver settings, and the service
// printing goes through (the system's, CUPS,
// unless a test gives another).
struct PrintState {
    printing::PrintDialogState dialog;
    std::optional<printing::DiscoveryChannel> discovery;
    printing::PrinterListing listing;
    std::vector<printing::PrintJobEntry> jobs;
    printing::PlanCache plan;
    tavrin::print::PrintService* service = nullptr;
    bool preparing = false;  // the print-ready file is being made: Print waits
    std::vector<std::string> labels;  // the page labels of the document planned for
    std::uint64_t labels_key = ~std::uint64_t{0};
    // The reading of a printer's driver settings that "Properties…" started, and the
    // printer it reads.
    std::optional<printing::DriverOptionsChannel> driver_reading;
    std::string driver_reading_printer;
};

// An export's progress, shared by the App and the "zantorel-export" thread under its
// lock. `empty` while nothing was counted; the closing message once it has ended.
struct ExportProgress {
    std::mutex mutex;
    bool empty = false;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    std::optional<std::string> final_message;
};

// What the save prompt's answer continues: quitting, closing one tab (the document in
// `App::close_tab_document`), installing an update, or closing every tab.
enum class PendingAction : std::uint8_t { Quit, CloseTab, InstallUpdate, CloseAll };

}  // namespace zantorel::gui::app
