// Reading a whole file that outside input names (a command line, a dropped file, a link
// inside a document): regular files only and only up to a size limit, so that a FIFO,
// a device or a huge file can neither hang the reader nor exhaust memory.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "zantorel/base/bytes.hpp"

namespace zantorel::base {

struct RegularFileError {
    enum class Kind : std::uint8_t { NotRegularFile, TooLarge, Unreadable };
    Kind kind = Kind::Unreadable;
    std::string text;  // Unreadable: the system's message
    int error_number = 0;  // Unreadable: the system's error number (errno)

    // "not a regular file", "the file is too large to open", or the system's message.
    std::string message() const;
    friend bool operator==(const RegularFileError&, const RegularFileError&) = default;
};

// The file's bytes when it is a regular file (symbolic links followed) of at most
// `max_bytes` bytes. A file that grows past the limit while it is read is refused too.
std::expected<ByteVec, RegularFileError> read_regular_file(const std::filesystem::path& path,
                                                           std::uint64_t max_bytes);

}  // namespace zantorel::base
