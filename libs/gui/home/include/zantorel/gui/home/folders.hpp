// Folders pinned to Home: the list the settings keep, the texts that name a pinned
// folder, and the scan that finds the newest PDFs in each on a "zantorel-folders"
// thread. The interface thread owns `PinnedFolders`; a scan shares only its result
// slot with it.
#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/i18n/relative_time.hpp"
#include "zantorel/gui/settings/json.hpp"

namespace zantorel::gui {
class Repainter;
}

namespace zantorel::gui::home {

// At most this many entries of one folder are examined, and this many PDFs kept.
inline constexpr std::size_t kScanEntryLimit = 20000;
inline constexpr std::size_t kScanKeptFiles = 100;
// A scan starts at most this often unless one is asked for.
inline constexpr double kRescanSeconds = 5.0;
// A folder shows this many files until it is expanded.
inline constexpr std::size_t kCollapsedRows = 8;

struct FolderFile {
    std::string name;  // not valid UTF-8: shown with U+FFFD
    std::string path;  // the file's real bytes, for opening it
    std::uint64_t size = 0;
    std::optional<std::chrono::system_clock::time_point> modified;
    friend bool operator==(const FolderFile&, const FolderFile&) = default;
};

struct FolderScan {
    std::string folder;
    std::vector<FolderFile> files;  // newest first, at most 100
    std::uint64_t total = 0;        // PDFs found before the cut
    bool unavailable = false;       // the folder could not be listed
    friend bool operator==(const FolderScan&, const FolderScan&) = default;
};

// Where a running scan leaves its result, and whether its thread is still there.
struct ScanSlot {
    std::mutex mutex;
    std::optional<std::vector<FolderScan>> result;
    bool worker_gone = false;
};

struct PinnedFolders {
    std::optional<double> last_scan;    // input time of the last scan's start
    std::vector<std::string> folders;   // in pinning order, at most 8, stored
    std::vector<FolderScan> scans;      // of the last finished scan
    std::vector<std::string> expanded;  // folders showing all their files
    std::shared_ptr<ScanSlot> scan_job;
    bool rescan = false;
};

// Replaces the folders with those of a stored "pinned_folders" value and asks for a
// scan; a value that is no array changes nothing.
void read_pinned_folders(PinnedFolders& state, const settings::Json& value);

// The outcome of pinning a folder, for its notice.
enum class PinOutcome : std::uint8_t { Pinned, AlreadyPinned, Full, Refused };
struct Pinning {
    PinOutcome outcome = PinOutcome::Refused;
    std::string title;  // folder_label of the checked path
};
// Appends a checked folder path (and asks for a scan) unless it is refused, already
// pinned or eight folders are.
Pinning pin_folder(PinnedFolders& state, std::string_view path);
// Removes the folder from the list, its results and the expanded folders.
void unpin_folder(PinnedFolders& state, std::string_view folder);
// Shows all of a folder's files, or only the first eight again.
void toggle_expanded(PinnedFolders& state, std::string_view folder);
bool is_expanded(const PinnedFolders& state, std::string_view folder);

// A pinned folder's title: its last name, or the whole path when it has none ("/").
std::string folder_label(std::string_view path);
// Where a pinned folder lives, shortened against the home folder: "~", "Documents ›
// Work", "Google Drive · Team › My Drive", or the parent path outside the home folder.
// The first form reads HOME on every call.
std::string folder_display_name(std::string_view path);
std::string folder_display_name(std::string_view path, std::optional<std::string_view> home);

// The newest PDFs of one folder: non-hidden regular files named "*.pdf" (ASCII case),
// read without following links; links, FIFOs and devices are skipped. Newest first,
// files without a time last, ties by name bytes.
FolderScan scan_folder(std::string_view folder);
std::vector<FolderScan> scan_folders(const std::vector<std::string>& folders);

// Takes a finished scan's result: the folders still pinned get their results.
void poll_folder_scan(PinnedFolders& state);
// Starts a scan on "zantorel-folders" when one is asked for, none ran yet, the clock
// went back or 5 s passed since the last start, and none is running. `start` runs the
// thread body (tests/folders_test.cpp runs it in place); false when no thread could be made.
using ThreadStart = bool (*)(std::string name, std::function<void()> body);
bool start_named_thread(std::string name, std::function<void()> body);
void refresh_folder_scan(PinnedFolders& state, double now, std::shared_ptr<Repainter> repainter,
                         ThreadStart start = start_named_thread);

// How long ago a time was (i18n/relative_time.hpp).
using i18n::relative_time_text;

}  // namespace zantorel::gui::home
