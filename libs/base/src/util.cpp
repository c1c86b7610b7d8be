#include "zantorel/base/util.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/random.h>

#include <atomic>
#include <system_error>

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

}  // namespace zantorel::base
