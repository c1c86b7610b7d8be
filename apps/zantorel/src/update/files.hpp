// The file operations of an update, on descriptors, with the system's error numbers:
// whole writes and reads through short counts and interruptions, new files that must not
// exist yet, and files that never follow a link at their own name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "zantorel/base/bytes.hpp"

namespace zantorel::app::update {

// Writes every byte; the error number of the failure.
std::expected<void, int> write_all(int fd, base::ByteView bytes);
// Reads until the buffer is full or the file ends; the count read.
std::expected<std::size_t, int> read_up_to(int fd, std::span<std::uint8_t> buffer);

// Creates the file, which must not exist yet, with the bytes, flushed to the disk.
std::expected<void, std::string> write_new_file(const std::filesystem::path& path, base::ByteView bytes);
// Creates or empties the file (mode 0600 when new) and writes the bytes; a link at the
// path is not followed, so it is not written through.
std::expected<void, std::string> replace_file_contents(const std::filesystem::path& path, base::ByteView bytes);
// At most `limit` bytes from the start of the file.
std::expected<std::string, std::string> read_file_start(const std::filesystem::path& path, std::size_t limit);
// Copies the file over `to` (replacing a file there, never following a link there) with
// the given mode.
std::expected<void, std::string> copy_file_replacing(const std::filesystem::path& from,
                                                     const std::filesystem::path& to, unsigned mode);

}  // namespace zantorel::app::update
