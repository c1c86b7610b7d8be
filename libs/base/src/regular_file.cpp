#include "zantorel/base/regular_file.hpp"
#include "zantorel/base/regular_file_start.hpp"

#include "zantorel/base/fd.hpp"
#include "zantorel/base/util.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace zantorel::base {

namespace {

RegularFileError not_regular() { return {RegularFileError::Kind::NotRegularFile, {}}; }
RegularFileError too_large() { return {RegularFileError::Kind::TooLarge, {}}; }
RegularFileError unreadable(int err) {
    return {RegularFileError::Kind::Unreadable, std::generic_category().message(err), err};
}

// The metadata of the file the path names. A dangling symbolic link reads as
// "not a regular file"; other failures carry the system's message.
std::expected<struct stat, RegularFileError> file_metadata(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return st;
    const int err = errno;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return std::unexpected(not_regular());
    return std::unexpected(unreadable(err));
}

// Reads until the end of the file, at most `max_bytes + 1` bytes so that growth past
// the limit shows (without a limit at all, the sum must not wrap round to nothing).
std::expected<ByteVec, RegularFileError> read_to_end(int fd, std::uint64_t expected_size, std::uint64_t max_bytes) {
    ByteVec out;
    out.reserve(static_cast<std::size_t>(std::min(expected_size, max_bytes)));
    const std::uint64_t cap = saturating_add(max_bytes, 1);
    Byte chunk[1 << 16];
    while (out.size() < cap) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, cap - out.size()));
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(unreadable(errno));
        }
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    if (out.size() > max_bytes) return std::unexpected(too_large());
    return out;
}

// A regular file opened for reading, checked before and after the open.
std::expected<Fd, RegularFileError> open_regular(const std::filesystem::path& path) {
    auto meta = file_metadata(path);
    if (!meta) return std::unexpected(meta.error());
    if (!S_ISREG(meta->st_mode)) return std::unexpected(not_regular());
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) return std::unexpected(unreadable(errno));
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return std::unexpected(unreadable(errno));
    if (!S_ISREG(opened.st_mode)) return std::unexpected(not_regular());
    return fd;
}

}  // namespace

std::string RegularFileError::message() const {
    switch (kind) {
        case Kind::NotRegularFile: return "not a regular file";
        case Kind::TooLarge: return "the file is too large to open";
        case Kind::Unreadable: return text;
    }
    return text;
}

std::expected<ByteVec, RegularFileError> read_regular_file(const std::filesystem::path& path,
                                                           std::uint64_t max_bytes) {
    // Opened non-blocking, so that a FIFO put in the file's place after the first check
    // cannot hold the open; the descriptor is checked again before reading.
    auto fd = open_regular(path);
    if (!fd) return std::unexpected(fd.error());
    struct stat opened {};
    if (::fstat(fd->get(), &opened) != 0) return std::unexpected(unreadable(errno));
    if (static_cast<std::uint64_t>(opened.st_size) > max_bytes) return std::unexpected(too_large());
    return read_to_end(fd->get(), static_cast<std::uint64_t>(opened.st_size), max_bytes);
}

std::expected<ByteVec, RegularFileError> read_regular_file_start(const std::filesystem::path& path,
                                                                 std::uint64_t max_bytes) {
    auto fd = open_regular(path);
    if (!fd) return std::unexpected(fd.error());
    ByteVec out;
    Byte chunk[1 << 16];
    while (out.size() < max_bytes) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, max_bytes - out.size()));
        const ssize_t n = ::read(fd->get(), chunk, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(unreadable(errno));
        }
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

}  // namespace zantorel::base
