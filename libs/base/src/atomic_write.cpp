#include "zantorel/base/atomic_write.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

#include "replace_file.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/base/util.hpp"

namespace zantorel::base {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_base_bytes = 128;
constexpr int temp_name_attempts = 16;
constexpr int max_link_hops = 40;

FileWriteError system_error(int code) { return {code, std::strerror(code)}; }

// Random when the system answers, else a counter (names are created exclusively,
// so a taken one only costs another attempt).
std::uint64_t random_digits() {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t r = 0;
    if (!system_random(std::span(reinterpret_cast<std::uint8_t*>(&r), sizeof r))) r = ++counter;
    return r;
}

std::expected<void, FileWriteError> write_all(int fd, ByteView bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(system_error(errno));
        if (n == 0) return std::unexpected(system_error(EIO));
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

// The permission bits a file created now gets from a creation mode of 0666.
mode_t new_file_mode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0) continue;
        const unsigned long mask = std::strtoul(line.c_str() + 6, nullptr, 8);
        return static_cast<mode_t>(0666 & ~mask);
    }
    return 0644;
}

// The file a path leads to: symbolic links followed, each relative link read from the
// folder of the link. A path that leads to nothing is where the new file goes.
std::expected<fs::path, FileWriteError> final_target(fs::path path) {
    for (int hop = 0; hop <= max_link_hops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return path;
            return std::unexpected(system_error(errno));
        }
        if (!S_ISLNK(st.st_mode)) return path;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return std::unexpected(system_error(errno));
        link.resize(static_cast<std::size_t>(n));
        const fs::path next(link);
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return std::unexpected(system_error(ELOOP));
}

// A device, a pipe or a socket already at the path: a rename would put a regular file in
// its place (a save to /dev/stdout would remove the device), so the bytes go into it.
bool is_special_file(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// Opens a special file for writing; nothing of it can be kept or replaced whole.
std::expected<int, FileWriteError> open_special_file(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::unexpected(system_error(errno));
    return fd;
}

std::expected<void, FileWriteError> close_special_file(int fd, std::expected<void, FileWriteError> done) {
    if (::close(fd) != 0 && done) done = std::unexpected(system_error(errno));
    return done;
}

fs::path folder_of(const fs::path& target) {
    return target.has_parent_path() && !target.parent_path().empty() ? target.parent_path() : fs::path(".");
}

void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The file is in place already; a folder that can't be flushed leaves the rename
    // to the file system's own schedule.
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string temp_base_name(std::string_view file_name) {
    if (file_name.empty() || !is_valid_utf8(file_name)) return "save";
    std::size_t end = 0;
    while (end < file_name.size()) {
        std::size_t len = 0;
        bool ok = true;
        decode_utf8_at(as_bytes(file_name), end, len, ok);
        if (end + len > max_base_bytes) break;
        end += len;
    }
    return std::string(file_name.substr(0, end));
}

std::expected<TempFile, FileWriteError> create_temp_file_beside(const fs::path& folder, std::string_view base_name,
                                                                const std::function<std::uint64_t()>& next_digits) {
    for (int attempt = 0; attempt < temp_name_attempts; ++attempt) {
        char digits[17];
        std::snprintf(digits, sizeof digits, "%016llx",
                      static_cast<unsigned long long>(next_digits ? next_digits() : random_digits()));
        std::string name = ".";
        name.append(base_name).append(".zantorel-").append(digits).append(".tmp");
        fs::path path = folder / name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) return TempFile{std::move(path), fd};
        const int err = errno;
        if (err == EEXIST) continue;
        if (err == EACCES) {
            // Something under that name (a file being deleted) refuses us: try the next
            // name. Nothing there: the folder itself refuses.
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0) continue;
        }
        return std::unexpected(system_error(err));
    }
    return std::unexpected(FileWriteError{EEXIST, "every temporary file name tried is taken"});
}

namespace detail {

std::expected<void, FileWriteError> fill_and_replace(TempFile temp, const fs::path& target, ByteView bytes,
                                                     std::optional<mode_t> mode) {
    auto done = write_all(temp.fd, bytes);
    if (done && mode && ::fchmod(temp.fd, *mode) != 0) done = std::unexpected(system_error(errno));
    if (done && ::fsync(temp.fd) != 0) done = std::unexpected(system_error(errno));
    if (::close(temp.fd) != 0 && done) done = std::unexpected(system_error(errno));
    if (done && ::rename(temp.path.c_str(), target.c_str()) != 0) done = std::unexpected(system_error(errno));
    if (!done) {
        ::unlink(temp.path.c_str());
        return done;
    }
    sync_folder(folder_of(target));
    return {};
}

}  // namespace detail

namespace {

// Flushes a written file to disk, unless writing it failed already.
std::expected<void, FileWriteError> flush_before_close(int fd, std::expected<void, FileWriteError> done) {
    if (done && ::fsync(fd) != 0) done = std::unexpected(system_error(errno));
    return done;
}

// Closes a written temporary file; on any failure, the written one included, it is removed.
std::expected<fs::path, FileWriteError> close_temp(TempFile temp, std::expected<void, FileWriteError> done) {
    if (::close(temp.fd) != 0 && done) done = std::unexpected(system_error(errno));
    if (!done) {
        ::unlink(temp.path.c_str());
        return std::unexpected(done.error());
    }
    return std::move(temp.path);
}

// Flushes and closes a written temporary file; on any failure, the written one included, it is removed.
std::expected<fs::path, FileWriteError> flush_and_close_temp(TempFile temp, std::expected<void, FileWriteError> done) {
    auto flushed = flush_before_close(temp.fd, std::move(done));
    return close_temp(std::move(temp), std::move(flushed));
}

// The slice a large private file is written and settled in: large enough that the disk
// gets long writes, small enough that two slices are little memory.
constexpr std::size_t settled_slice_bytes = std::size_t{8} << 20;

}  // namespace

std::expected<fs::path, FileWriteError> write_temp_file_beside(const fs::path& folder, std::string_view base_name,
                                                              ByteView bytes) {
    auto temp = create_temp_file_beside(folder, temp_base_name(base_name));
    if (!temp) return std::unexpected(temp.error());
    auto done = write_all(temp->fd, bytes);
    if (done && ::fchmod(temp->fd, new_file_mode()) != 0) done = std::unexpected(system_error(errno));
    return flush_and_close_temp(std::move(*temp), std::move(done));
}

namespace detail {

std::expected<void, FileWriteError> write_in_settled_slices(int fd, std::span<const ByteView> pieces,
                                                            std::size_t slice) {
    // Each slice is handed to the disk once written, and the one before it is waited for
    // and dropped from the page cache, so that the disk works while the next is copied.
    std::uint64_t written = 0;
    std::uint64_t slices_done = 0;
    auto slice_written = [&] {
        const auto at = [&](std::uint64_t n) { return static_cast<off_t>(n * slice); };
        const auto length = static_cast<off_t>(slice);
        (void)::sync_file_range(fd, at(slices_done), length, SYNC_FILE_RANGE_WRITE);
        if (slices_done > 0) {
            (void)::sync_file_range(fd, at(slices_done - 1), length,
                                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            (void)::posix_fadvise(fd, at(slices_done - 1), length, POSIX_FADV_DONTNEED);
        }
        ++slices_done;
    };
    for (ByteView piece : pieces) {
        while (!piece.empty()) {
            const std::uint64_t room = slice - written % slice;
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(room, piece.size()));
            if (auto done = write_all(fd, piece.first(n)); !done) return done;
            piece = piece.subspan(n);
            written += n;
            if (written % slice == 0) slice_written();
        }
    }
    return {};
}

}  // namespace detail

// A crash-recovery snapshot of a large document is hundreds of megabytes. Written in one
// go, all of it would wait in the page cache as dirty pages for the final flush, which
// then writes it out at once, and stay cached after it, memory the machine has to take
// back from others. Written in settled slices it never holds more than two slices, the
// disk writes while the rest is copied, and the flush at the end still makes the whole
// file durable before anyone renames it into place.
std::expected<fs::path, FileWriteError> write_private_temp_file_beside(const fs::path& folder,
                                                                      std::string_view base_name,
                                                                      std::span<const ByteView> pieces) {
    auto temp = create_temp_file_beside(folder, temp_base_name(base_name));
    if (!temp) return std::unexpected(temp.error());
    auto done = detail::write_in_settled_slices(temp->fd, pieces, settled_slice_bytes);
    // The last slices go to the disk with the flush; every page of the file is then let go.
    auto flushed = flush_before_close(temp->fd, std::move(done));
    if (flushed) (void)::posix_fadvise(temp->fd, 0, 0, POSIX_FADV_DONTNEED);
    return close_temp(std::move(*temp), std::move(flushed));
}

std::expected<void, FileWriteError> move_into_place(const fs::path& temp, const fs::path& target) {
    if (::rename(temp.c_str(), target.c_str()) != 0) return std::unexpected(system_error(errno));
    sync_folder(folder_of(target));
    return {};
}

std::expected<void, FileWriteError> write_file_atomically(const fs::path& target, ByteView bytes) {
    auto file = final_target(target);
    if (!file) return std::unexpected(file.error());
    if (is_special_file(*file)) {
        auto fd = open_special_file(*file);
        if (!fd) return std::unexpected(fd.error());
        return close_special_file(*fd, write_all(*fd, bytes));
    }
    struct stat st {};
    const mode_t mode = ::stat(file->c_str(), &st) == 0 ? (st.st_mode & 07777) : new_file_mode();
    const fs::path name = file->filename();
    auto temp = create_temp_file_beside(folder_of(*file), temp_base_name(name.native()));
    if (!temp) return std::unexpected(temp.error());
    return detail::fill_and_replace(std::move(*temp), *file, bytes, mode);
}

std::string numbered_file_name(std::string_view file_name, unsigned n) {
    if (n <= 1) return std::string(file_name);
    const fs::path name{std::string(file_name)};
    const std::string extension = name.has_stem() ? name.extension().string() : std::string();
    const std::string stem(file_name.substr(0, file_name.size() - extension.size()));
    return stem + " (" + std::to_string(n) + ")" + extension;
}

namespace {

enum class Placed : std::uint8_t { Done, NameTaken };

// Puts a written temporary file under the name without replacing anything: a hard link,
// or on a file system without links a rename that refuses a taken name.
std::expected<Placed, FileWriteError> place_without_replacing(const fs::path& temp, const fs::path& target) {
    if (::link(temp.c_str(), target.c_str()) == 0) {
        ::unlink(temp.c_str());
        return Placed::Done;
    }
    int err = errno;
    if (err != EEXIST && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return Placed::Done;
    if (err != EEXIST) err = errno;
    if (err == EEXIST) return Placed::NameTaken;
    return std::unexpected(system_error(err));
}

}  // namespace

std::expected<fs::path, FileWriteError> write_new_file(const fs::path& folder, std::string_view file_name,
                                                      ByteView bytes, unsigned max_tries) {
    const fs::path last = fs::path(std::string(file_name)).filename();
    if (last.empty() || last == "." || last == "..") return std::unexpected(FileWriteError{EINVAL, "not a file name"});
    auto temp = write_temp_file_beside(folder, last.native(), bytes);
    if (!temp) return std::unexpected(temp.error());
    for (unsigned n = 1; n <= max_tries; ++n) {
        const fs::path target = folder / numbered_file_name(last.native(), n);
        auto placed = place_without_replacing(*temp, target);
        if (!placed) {
            ::unlink(temp->c_str());
            return std::unexpected(placed.error());
        }
        if (*placed == Placed::Done) {
            sync_folder(folder_of(target));
            return target;
        }
    }
    ::unlink(temp->c_str());
    return std::unexpected(FileWriteError{EEXIST, "every file name tried is taken"});
}

std::expected<bool, FileWriteError> write_file_atomically_from(const fs::path& target,
                                                               const std::function<bool(const ByteWriter&)>& fill) {
    auto file = final_target(target);
    if (!file) return std::unexpected(file.error());
    if (is_special_file(*file)) {
        auto fd = open_special_file(*file);
        if (!fd) return std::unexpected(fd.error());
        std::expected<void, FileWriteError> written;
        const ByteWriter write = [&](ByteView bytes) {
            if (written) written = write_all(*fd, bytes);
            return written.has_value();
        };
        const bool complete = fill(write);
        auto closed = close_special_file(*fd, std::move(written));
        if (!closed) return std::unexpected(closed.error());
        return complete;
    }
    struct stat st {};
    const mode_t mode = ::stat(file->c_str(), &st) == 0 ? (st.st_mode & 07777) : new_file_mode();
    auto temp = create_temp_file_beside(folder_of(*file), temp_base_name(file->filename().native()));
    if (!temp) return std::unexpected(temp.error());
    std::expected<void, FileWriteError> written;
    const ByteWriter write = [&](ByteView bytes) {
        if (written) written = write_all(temp->fd, bytes);
        return written.has_value();
    };
    const bool complete = fill(write);
    if (!written || !complete) {
        ::close(temp->fd);
        ::unlink(temp->path.c_str());
        if (!written) return std::unexpected(written.error());
        return false;
    }
    auto replaced = detail::fill_and_replace(std::move(*temp), *file, {}, mode);
    if (!replaced) return std::unexpected(replaced.error());
    return true;
}

}  // namespace zantorel::base
