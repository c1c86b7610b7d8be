// The scan of pinned folders for their newest PDFs, on a thread of its own.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "zantorel/base/detached_thread.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/home/folders.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::home {

namespace {

constexpr std::size_t kThreadStack = std::size_t(8) << 20;

bool is_pdf_name(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && base::ascii_lower(name.substr(dot + 1)) == "pdf";
}

// An open directory stream, closed on every way out.
class Directory {
public:
    explicit Directory(const std::string& path) : dir_(::opendir(path.c_str())) {}
    ~Directory() {
        if (dir_) ::closedir(dir_);
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

struct Found {
    std::string raw_name;
    FolderFile file;
};

// Later times first, files without a time last, equal times by the name's bytes.
bool newer_first(const Found& a, const Found& b) {
    if (a.file.modified != b.file.modified) {
        if (!a.file.modified) return false;
        if (!b.file.modified) return true;
        return *a.file.modified > *b.file.modified;
    }
    return a.raw_name < b.raw_name;
}

std::chrono::system_clock::time_point to_time_point(const struct timespec& t) {
    using namespace std::chrono;
    return system_clock::time_point(duration_cast<system_clock::duration>(seconds(t.tv_sec) + nanoseconds(t.tv_nsec)));
}

}  // namespace

FolderScan scan_folder(std::string_view folder) {
    FolderScan scan{std::string(folder), {}, 0, false};
    const std::string path(folder);
    Directory dir(path);
    if (!dir.get()) {
        scan.unavailable = true;
        return scan;
    }
    const int dir_fd = ::dirfd(dir.get());
    const std::string prefix = path.ends_with('/') ? path : path + "/";
    std::vector<Found> found;
    std::size_t examined = 0;
    while (examined < kScanEntryLimit) {
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        ++examined;
        if (!is_pdf_name(name)) continue;
        // The entry itself, never what a link leads to: links, FIFOs and devices are
        // left out without being opened.
        struct stat st{};
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        found.push_back({std::string(name),
                         {base::utf8_lossy(name), prefix + std::string(name), static_cast<std::uint64_t>(st.st_size),
                          to_time_point(st.st_mtim)}});
    }
    std::ranges::sort(found, newer_first);
    scan.total = found.size();
    const std::size_t kept = std::min(found.size(), kScanKeptFiles);
    scan.files.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) scan.files.push_back(std::move(found[i].file));
    return scan;
}

std::vector<FolderScan> scan_folders(const std::vector<std::string>& folders) {
    std::vector<FolderScan> out;
    out.reserve(folders.size());
    for (const std::string& folder : folders) out.push_back(scan_folder(folder));
    return out;
}

bool start_named_thread(std::string name, std::function<void()> body) {
    return base::start_detached_thread(std::move(name), kThreadStack, std::move(body)).has_value();
}

void poll_folder_scan(PinnedFolders& state) {
    if (!state.scan_job) return;
    std::optional<std::vector<FolderScan>> result;
    bool gone = false;
    {
        const std::lock_guard lock(state.scan_job->mutex);
        result = std::exchange(state.scan_job->result, std::nullopt);
        gone = state.scan_job->worker_gone;
    }
    if (!result) {
        if (gone) state.scan_job.reset();
        return;
    }
    state.scan_job.reset();
    std::erase_if(*result, [&](const FolderScan& scan) {
        return std::ranges::find(state.folders, scan.folder) == state.folders.end();
    });
    state.scans = std::move(*result);
}

void refresh_folder_scan(PinnedFolders& state, double now, std::shared_ptr<Repainter> repainter, ThreadStart start) {
    poll_folder_scan(state);
    if (state.scan_job) return;
    if (state.folders.empty()) {
        state.scans.clear();
        return;
    }
    if (!state.rescan && state.last_scan && now >= *state.last_scan && now - *state.last_scan < kRescanSeconds) return;
    state.rescan = false;
    state.last_scan = now;
    auto slot = std::make_shared<ScanSlot>();
    const bool started = start("zantorel-folders", [folders = state.folders, slot, repainter] {
        std::vector<FolderScan> scans = scan_folders(folders);
        {
            const std::lock_guard lock(slot->mutex);
            slot->result = std::move(scans);
            slot->worker_gone = true;
        }
        if (repainter) repainter->request_repaint();
    });
    if (!started) {
        const std::lock_guard lock(slot->mutex);
        slot->worker_gone = true;
    }
    state.scan_job = std::move(slot);
    poll_folder_scan(state);
}

}  // namespace zantorel::gui::home
