// Watching open documents' files for changes by other programs. A change counts once
// the file has held still for one poll and was read whole without changing under the
// reader; it comes with the file's bytes when it ends like a complete PDF ("%%EOF" in
// its last 1024 bytes), and without them otherwise.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zantorel/base/bytes.hpp"

namespace zantorel::gui::watch {

// What the file system says of a file: its size, last-write time in nanoseconds, and
// its identity (the birth time in nanoseconds where the file system keeps one, else the
// inode number). Equal stamps mean an unchanged file.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::uint64_t identity = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of a plain file; none for a folder, a symbolic link or what can't be read.
std::optional<FileStamp> stamp_of(const std::filesystem::path& path);

// Files larger than this are never read to confirm a change.
inline constexpr std::uint64_t kConfirmLimit = std::uint64_t{1} << 30;

enum class ConfirmFailure : std::uint8_t { Unreadable, Moved, NotAFile, TooLarge };
// The outcome of confirming a stamp: the file's bytes, none when the file does not end
// like a PDF, or why it could not be confirmed.
using Confirmed = std::expected<std::optional<base::SharedBytes>, ConfirmFailure>;
// Reads the file at `path` whose stamp was `stamp` (opened without following a link,
// without blocking on a special file).
Confirmed confirm_change(const std::filesystem::path& path, const FileStamp& stamp);

struct WatchRequest {
    std::uint64_t doc = 0;
    std::string path;
    std::optional<FileStamp> known;
    friend bool operator==(const WatchRequest&, const WatchRequest&) = default;
};
struct FileChange {
    std::uint64_t doc = 0;
    base::SharedBytes bytes;
    FileStamp stamp;
    // False when the file changed but does not end like a PDF (a writer still at work,
    // or another kind of file saved over it): no bytes come with it, and the document
    // must not take that state as its file's without a word.
    bool whole_pdf = true;
};
struct WatchEntry {
    std::uint64_t doc = 0;
    std::string path;
    std::optional<FileStamp> committed;
    std::optional<FileStamp> pending;
};

// The file system as the poll sees it; tests/watch_test.cpp replaces it.
struct FileProbe {
    std::function<std::optional<FileStamp>(const std::string& path)> stamp = [](const std::string& p) {
        return stamp_of(p);
    };
    std::function<Confirmed(const std::string& path, const FileStamp&)> confirm =
        [](const std::string& p, const FileStamp& s) { return confirm_change(p, s); };
};

// A new list of requests over the old entries: a request's known stamp, else the old
// entry's committed stamp for the same document and path; the old pending stamp stays.
std::vector<WatchEntry> apply_requests(const std::vector<WatchEntry>& old, const std::vector<WatchRequest>& requests);

struct PollResult {
    std::vector<FileChange> changes;
    bool settling = false;  // some file is still in motion: poll again soon
};
PollResult poll_entries(std::vector<WatchEntry>& entries, const FileProbe& probe = {});

inline constexpr std::chrono::milliseconds kIdlePoll{250};
inline constexpr std::chrono::milliseconds kSettlingPoll{40};

// The thread "zantorel-watch": polls the latest list, hands confirmed changes to
// `report` (on the thread) and ends when the watcher is destroyed. The program's report
// posts to the frame's queue; tests/watch_test.cpp collects the changes itself.
class Watcher {
public:
    using Report = std::function<void(std::vector<FileChange>)>;
    explicit Watcher(Report report, FileProbe probe = {});
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // Replaces the list; an empty list makes the thread wait without polling.
    void watch(std::vector<WatchRequest> list);

private:
    void run();
    Report report_;
    FileProbe probe_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::vector<WatchRequest>> lists_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace zantorel::gui::watch
