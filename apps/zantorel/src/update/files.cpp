#include "update/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "update/download.hpp"
#include "zantorel/base/fd.hpp"

namespace zantorel::app::update {

namespace {

constexpr std::size_t kCopyBlock = std::size_t(1) << 20;

std::expected<void, std::string> write_and_flush(int fd, base::ByteView bytes) {
    if (auto written = write_all(fd, bytes); !written) return std::unexpected(system_message(written.error()));
    if (::fsync(fd) != 0) return std::unexpected(system_message(errno));
    return {};
}

}  // namespace

std::expected<void, int> write_all(int fd, base::ByteView bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<std::size_t, int> read_up_to(int fd, std::span<std::uint8_t> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

std::expected<void, std::string> write_new_file(const std::filesystem::path& path, base::ByteView bytes) {
    base::Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) return std::unexpected(system_message(errno));
    if (auto written = write_and_flush(file.get(), bytes); !written) return written;
    if (::close(file.release()) != 0) return std::unexpected(system_message(errno));
    return {};
}

std::expected<void, std::string> replace_file_contents(const std::filesystem::path& path, base::ByteView bytes) {
    base::Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) return std::unexpected(system_message(errno));
    if (auto written = write_all(file.get(), bytes); !written) return std::unexpected(system_message(written.error()));
    if (::close(file.release()) != 0) return std::unexpected(system_message(errno));
    return {};
}

std::expected<std::string, std::string> read_file_start(const std::filesystem::path& path, std::size_t limit) {
    base::Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return std::unexpected(system_message(errno));
    std::string out(limit, '\0');
    auto read = read_up_to(file.get(), std::span(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
    if (!read) return std::unexpected(system_message(read.error()));
    out.resize(*read);
    return out;
}

std::expected<void, std::string> copy_file_replacing(const std::filesystem::path& from,
                                                     const std::filesystem::path& to, unsigned mode) {
    base::Fd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source) return std::unexpected(system_message(errno));
    // A file (or a link) of that name goes first, so the copy is a new file of ours.
    if (::unlink(to.c_str()) != 0 && errno != ENOENT) return std::unexpected(system_message(errno));
    base::Fd target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (!target) return std::unexpected(system_message(errno));
    std::vector<std::uint8_t> buffer(kCopyBlock);
    for (;;) {
        auto read = read_up_to(source.get(), buffer);
        if (!read) return std::unexpected(system_message(read.error()));
        if (*read == 0) break;
        if (auto written = write_all(target.get(), base::ByteView(buffer.data(), *read)); !written)
            return std::unexpected(system_message(written.error()));
    }
    // The mode asked for, whatever the process's file-creation mask took away.
    if (::fchmod(target.get(), static_cast<mode_t>(mode)) != 0 || ::fsync(target.get()) != 0)
        return std::unexpected(system_message(errno));
    if (::close(target.release()) != 0) return std::unexpected(system_message(errno));
    return {};
}

}  // namespace zantorel::app::update
