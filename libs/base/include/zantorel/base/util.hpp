// Small helpers every library needs: saturating arithmetic, file access.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <span>
#include <string>

#include "zantorel/base/bytes.hpp"

namespace zantorel::base {

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

constexpr std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) noexcept {
    if (a == 0 || b == 0) return 0;
    return a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a * b;
}

// Fills the buffer from the system's random source (getrandom, else
// /dev/urandom). False when neither answers; the buffer is then unspecified.
bool system_random(std::span<std::uint8_t> out) noexcept;

// Reads a whole file. The error is a lower-case message naming the path.
std::expected<ByteVec, std::string> read_file(const std::filesystem::path& path);

// Writes a file through a temporary file beside it that is then moved into place,
// so that a reader never sees a half-written file (write_file_atomically with the
// error as one text).
std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path, ByteView bytes);

// Writes a file that only its owner may read or write (mode 0600): the bytes go to a
// new temporary file beside it (create_temp_file_beside), which is flushed to disk and
// renamed over `path`; a symbolic link at `path` is replaced, not followed. A path
// without a file name fails with "not a file name".
std::expected<void, std::string> write_file_private(const std::filesystem::path& path, ByteView bytes);

}  // namespace zantorel::base
