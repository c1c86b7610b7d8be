#include "zantorel/gui/watch/watch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "zantorel/base/log.hpp"

namespace zantorel::gui::watch {

namespace {

constexpr std::size_t kTailBytes = 1024;
constexpr std::string_view kEndMarker = "%%EOF";

std::int64_t nanoseconds(const struct statx_timestamp& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::optional<FileStamp> stamp_from(const struct statx& st) {
    if (!S_ISREG(st.stx_mode)) return std::nullopt;
    FileStamp stamp{st.stx_size, nanoseconds(st.stx_mtime), st.stx_ino};
    if (st.stx_mask & STATX_BTIME) stamp.identity = static_cast<std::uint64_t>(nanoseconds(st.stx_btime));
    return stamp;
}

constexpr unsigned kStampFields = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_INO | STATX_BTIME;

std::optional<FileStamp> stamp_of_fd(int fd) {
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, kStampFields, &st) != 0) return std::nullopt;
    return stamp_from(st);
}

bool read_exactly(int fd, std::uint8_t* out, std::size_t n, off_t at) {
    while (n > 0) {
        const ssize_t got = ::pread(fd, out, n, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        at += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<FileStamp> stamp_of(const std::filesystem::path& path) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, kStampFields, &st) != 0) return std::nullopt;
    return stamp_from(st);
}

Confirmed confirm_change(const std::filesystem::path& path, const FileStamp& stamp) {
    // No link is followed and a fifo put at the path never blocks the watcher.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(ConfirmFailure::Unreadable);
    const auto opened = stamp_of_fd(fd.get());
    if (!opened) return std::unexpected(ConfirmFailure::NotAFile);
    if (*opened != stamp) return std::unexpected(ConfirmFailure::Moved);
    if (stamp.size > kConfirmLimit) return std::unexpected(ConfirmFailure::TooLarge);
    if (stamp.size <= 4) return std::optional<base::SharedBytes>();
    const std::size_t tail = std::min<std::size_t>(stamp.size, kTailBytes);
    std::string end(tail, '\0');
    if (!read_exactly(fd.get(), reinterpret_cast<std::uint8_t*>(end.data()), tail,
                      static_cast<off_t>(stamp.size - tail)))
        return std::unexpected(ConfirmFailure::Unreadable);
    if (end.find(kEndMarker) == std::string::npos) return std::optional<base::SharedBytes>();
    base::ByteVec bytes;
    try {
        bytes.resize(stamp.size);
    } catch (const std::bad_alloc&) {
        return std::unexpected(ConfirmFailure::TooLarge);
    }
    if (!read_exactly(fd.get(), bytes.data(), bytes.size(), 0)) return std::unexpected(ConfirmFailure::Unreadable);
    // Nothing more than the stamp's size, and the file unchanged while it was read.
    std::uint8_t extra = 0;
    if (::pread(fd.get(), &extra, 1, static_cast<off_t>(stamp.size)) != 0) return std::unexpected(ConfirmFailure::Moved);
    if (stamp_of(path) != stamp) return std::unexpected(ConfirmFailure::Moved);
    return std::optional(base::SharedBytes(std::move(bytes)));
}

std::vector<WatchEntry> apply_requests(const std::vector<WatchEntry>& old, const std::vector<WatchRequest>& requests) {
    std::vector<WatchEntry> entries;
    entries.reserve(requests.size());
    for (const WatchRequest& r : requests) {
        WatchEntry e{r.doc, r.path, r.known, std::nullopt};
        auto before = std::ranges::find_if(old, [&](const WatchEntry& o) { return o.doc == r.doc && o.path == r.path; });
        if (before != old.end()) {
            if (!e.committed) e.committed = before->committed;
            e.pending = before->pending;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

PollResult poll_entries(std::vector<WatchEntry>& entries, const FileProbe& probe) {
    PollResult result;
    for (WatchEntry& e : entries) {
        const std::optional<FileStamp> now = probe.stamp(e.path);
        if (!now) {
            e.pending.reset();
            continue;
        }
        if (!e.committed) {
            e.committed = now;
            continue;
        }
        if (*now == *e.committed) {
            e.pending.reset();
            continue;
        }
        if (e.pending != now) {
            e.pending = now;
            result.settling = true;
            continue;
        }
        e.pending.reset();
        Confirmed confirmed = probe.confirm(e.path, *now);
        if (!confirmed) {
            result.settling = true;
            continue;
        }
        e.committed = now;
        if (*confirmed)
            result.changes.push_back(FileChange{e.doc, std::move(**confirmed), *now});
        else
            result.changes.push_back(FileChange{e.doc, {}, *now, false});
    }
    return result;
}

Watcher::Watcher(Report report, FileProbe probe) : report_(std::move(report)), probe_(std::move(probe)) {
    thread_ = std::thread([this] {
        base::set_thread_name("zantorel-watch");
        run();
    });
}

Watcher::~Watcher() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Watcher::watch(std::vector<WatchRequest> list) {
    {
        std::lock_guard lock(mutex_);
        lists_.push_back(std::move(list));
    }
    wake_.notify_all();
}

void Watcher::run() {
    std::vector<WatchEntry> entries;
    std::chrono::milliseconds interval = kIdlePoll;
    while (true) {
        std::vector<std::vector<WatchRequest>> arrived;
        {
            std::unique_lock lock(mutex_);
            auto ready = [&] { return stopping_ || !lists_.empty(); };
            if (entries.empty())
                wake_.wait(lock, ready);
            else
                wake_.wait_for(lock, interval, ready);
            if (stopping_) return;
            arrived = std::exchange(lists_, {});
        }
        for (const auto& list : arrived) entries = apply_requests(entries, list);
        if (entries.empty()) continue;
        PollResult polled = poll_entries(entries, probe_);
        interval = polled.settling ? kSettlingPoll : kIdlePoll;
        if (!polled.changes.empty()) report_(std::move(polled.changes));
    }
}

}  // namespace zantorel::gui::watch
