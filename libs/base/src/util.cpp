#include "zantorel/base/util.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/random.h>

#include <atomic>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace zantorel::base {

namespace {
std::string errno_text() { return std::strerror(errno); }
}  // namespace

bool system_random(std::span<std::uint8_t> out) noexcept {
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = getrandom(out.data() + got, out.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got == out.size()) return true;
    std::FILE* f = std::fopen("/dev/urandom", "rb");
    if (!f) return false;
    const bool read = std::fread(out.data(), 1, out.size(), f) == out.size();
    std::fclose(f);
    return read;
}

std::expected<ByteVec, std::string> read_file(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::unexpected("cannot open " + path.string() + ": " + errno_text());
    ByteVec out;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long len = std::ftell(f);
        if (len > 0) out.reserve(static_cast<std::size_t>(len));
        std::fseek(f, 0, SEEK_SET);
    }
    Byte chunk[1 << 16];
    while (true) {
        std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        out.insert(out.end(), chunk, chunk + n);
        if (n < sizeof chunk) break;
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::unexpected("cannot read " + path.string());
    return out;
}

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path, ByteView bytes) {
    // A name no other writer picks: random when the system answers, else a counter.
    static std::atomic<std::uint32_t> counter{0};
    std::uint32_t suffix = 0;
    if (!system_random(std::span(reinterpret_cast<std::uint8_t*>(&suffix), sizeof suffix))) suffix = ++counter;
    auto tmp = path;
    tmp += ".tmp" + std::to_string(suffix);
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return std::unexpected("cannot create " + tmp.string() + ": " + errno_text());
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        return std::unexpected("cannot write " + path.string());
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return std::unexpected("cannot move the file into place at " + path.string());
    }
    return {};
}

namespace {

std::expected<void, std::string> write_all(int fd, ByteView bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::unexpected(std::string(std::strerror(errno)));
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<void, std::string> fill_and_move(int fd, const std::filesystem::path& tmp,
                                               const std::filesystem::path& path, ByteView bytes) {
    auto done = write_all(fd, bytes);
    if (done && ::fsync(fd) != 0) done = std::unexpected(std::string(std::strerror(errno)));
    if (::close(fd) != 0 && done) done = std::unexpected(std::string(std::strerror(errno)));
    if (done && ::rename(tmp.c_str(), path.c_str()) != 0) done = std::unexpected(std::string(std::strerror(errno)));
    if (!done) {
        ::unlink(tmp.c_str());
        return std::unexpected(path.string() + ": " + done.error());
    }
    return {};
}

}  // namespace

std::expected<void, std::string> write_file_private(const std::filesystem::path& path, ByteView bytes) {
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") return std::unexpected(std::string("not a file name"));
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    static std::atomic<std::uint64_t> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        // A random name when the system answers, else a counter (names are created
        // exclusively, so a taken one only costs another attempt).
        std::uint64_t r = 0;
        if (!system_random(std::span(reinterpret_cast<std::uint8_t*>(&r), sizeof r))) r = ++counter;
        char digits[17];
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(r));
        const std::filesystem::path tmp = folder / ("." + name + "." + digits + ".tmp");
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return fill_and_move(fd, tmp, path, bytes);
        const int e = errno;
        std::error_code ec;
        // Taken, or a file of that name still being deleted: try the next name.
        if (e == EEXIST || (e == EACCES && std::filesystem::exists(std::filesystem::symlink_status(tmp, ec)))) continue;
        return std::unexpected(tmp.string() + ": " + std::strerror(e));
    }
    return std::unexpected("no free name for a temporary copy of " + path.string());
}

}  // namespace zantorel::base
