// Writing all bytes to a file descriptor, going on after interruptions.
#pragma once

#include <cerrno>
#include <cstdint>
#include <span>
#include <unistd.h>

namespace zantorel::gui::clipboard {

inline bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace zantorel::gui::clipboard
