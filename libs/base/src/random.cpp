#include "zantorel/base/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

namespace zantorel::base {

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

}  // namespace zantorel::base
