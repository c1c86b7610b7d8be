#include "zantorel/base/util.hpp"

#include "replace_file.hpp"
#include "zantorel/base/atomic_write.hpp"

#include <cerrno>
#include <cstdio>
#include <limits>
#include <cstring>
#include <sys/random.h>

#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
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

namespace {
// Lets the kernel back the 2 MiB stretches of a large buffer about to be filled with
// huge pages where it can: read into 4 KiB pages, a 10 MB file cost 2,500 page faults,
// a fifth of the time of opening and walking it. Only a hint; nothing else changes.
void back_with_huge_pages(void* at, std::size_t size) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size < 2 * kHugePage) return;
    const auto start = (reinterpret_cast<std::uintptr_t>(at) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(at) + size) & ~(kHugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
}  // namespace

std::expected<ByteVec, std::string> read_file(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::unexpected("cannot open " + path.string() + ": " + errno_text());
    ByteVec out;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        // A folder opens too, and reports the largest offset as its length.
        long len = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        // The length the file has now is read straight into place; a file that is
        // shorter by then ends early, one that grew goes on below.
        if (len > 0 && len < std::numeric_limits<long>::max()) {
            out.reserve(static_cast<std::size_t>(len));
            back_with_huge_pages(out.data(), out.capacity());
            out.resize(static_cast<std::size_t>(len));
            out.resize(std::fread(out.data(), 1, out.size(), f));
        }
    }
    Byte chunk[1 << 16];
    while (!std::ferror(f) && !std::feof(f)) {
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
    auto written = write_file_atomically(path, bytes);
    if (!written) return std::unexpected("cannot write " + path.string() + ": " + written.error().message());
    return {};
}

std::expected<void, std::string> write_file_private(const std::filesystem::path& path, ByteView bytes) {
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") return std::unexpected(std::string("not a file name"));
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    auto temp = create_temp_file_beside(folder, temp_base_name(name));
    if (!temp) return std::unexpected(folder.string() + ": " + temp.error().message());
    auto written = detail::fill_and_replace(std::move(*temp), path, bytes, std::nullopt);
    if (!written) return std::unexpected(path.string() + ": " + written.error().message());
    return {};
}

}  // namespace zantorel::base
