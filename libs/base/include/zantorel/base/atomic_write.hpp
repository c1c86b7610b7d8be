// Replacing a file's whole content so that a reader sees either the old file or the
// new one, never a half-written one, and a failure leaves the old file as it was.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/base/bytes.hpp"

namespace zantorel::base {

// The failure of one step: the system's error number and its message, or the
// message "every temporary file name tried is taken".
struct FileWriteError {
    int code = 0;  // errno value
    std::string text;
    const std::string& message() const { return text; }
};

// A temporary file created exclusively, open for writing.
struct TempFile {
    std::filesystem::path path;
    int fd = -1;
};

// The base part of a temporary file's name for a target named `file_name`: the name
// when it is valid UTF-8 and not empty, else "save"; cut to at most 128 bytes at a
// character boundary.
std::string temp_base_name(std::string_view file_name);

// Creates ".BASE.zantorel-<16 hex digits>.tmp" in `folder` with mode 0600, trying up
// to 16 names. `next_digits` gives the number written for each attempt (random by
// default). All taken: "every temporary file name tried is taken" (EEXIST).
std::expected<TempFile, FileWriteError> create_temp_file_beside(
    const std::filesystem::path& folder, std::string_view base_name,
    const std::function<std::uint64_t()>& next_digits = {});

// Replaces the file at `target` with `bytes`: a temporary file beside the file that
// is written, flushed to disk, given the mode of the file it replaces (a new file gets
// 0666 less the process's umask) and renamed over it; then the folder is flushed.
// A symbolic link is followed: the file it leads to is replaced and the link stays.
// A device, pipe or socket at the path is written into (/dev/stdout, a named pipe) and
// stays what it was; nothing is replaced there, so a failure may leave part written.
// On failure the temporary file is removed and the target is unchanged.
std::expected<void, FileWriteError> write_file_atomically(const std::filesystem::path& target, ByteView bytes);

// Takes the next piece of a file being written; false once a piece could not be.
using ByteWriter = std::function<bool(ByteView)>;
// write_file_atomically for a file made piece by piece: `fill` hands the pieces to the
// writer it is given, in order, and returns whether the file is complete. The file is
// put in place only then (true); false when `fill` gave up, with nothing changed.
// A device, pipe or socket takes the pieces as they come, as for write_file_atomically.
std::expected<bool, FileWriteError> write_file_atomically_from(const std::filesystem::path& target,
                                                               const std::function<bool(const ByteWriter&)>& fill);

// Writes `bytes` into a new temporary file in `folder` (see create_temp_file_beside),
// flushed to disk and closed, for a caller that puts several files in place only
// once all are written. On failure nothing is left behind.
std::expected<std::filesystem::path, FileWriteError> write_temp_file_beside(const std::filesystem::path& folder,
                                                                            std::string_view base_name,
                                                                            ByteView bytes);

// Writes the pieces, one after another, into a new temporary file in `folder` made by
// create_temp_file_beside (mode 0600, for files only the user may read), flushed to disk
// and closed. On failure nothing is left behind.
std::expected<std::filesystem::path, FileWriteError> write_private_temp_file_beside(
    const std::filesystem::path& folder, std::string_view base_name, std::span<const ByteView> pieces);

// Renames a written temporary file to `target` (replacing a file there) and flushes
// the folder. On failure the temporary file is still there.
std::expected<void, FileWriteError> move_into_place(const std::filesystem::path& temp,
                                                    const std::filesystem::path& target);

// The name of the n-th candidate for a new file: the name itself for 1, else its stem,
// " (n)" and its extension ("scan.pdf", "scan (2).pdf", "scan (3).pdf", ...).
std::string numbered_file_name(std::string_view file_name, unsigned n);

// Writes `bytes` as a new file in `folder` under the first free numbered_file_name of
// the last path component of `file_name`, and gives the path written. Nothing that is
// there, or appears there meanwhile, is replaced: the file is written in full beside
// the name first and then linked into place, which fails for a taken name. A name
// without a last component (empty, "." or "..") fails with "not a file name"; when
// `max_tries` names are all taken, "every file name tried is taken".
std::expected<std::filesystem::path, FileWriteError> write_new_file(const std::filesystem::path& folder,
                                                                    std::string_view file_name, ByteView bytes,
                                                                    unsigned max_tries = 9999);

}  // namespace zantorel::base
