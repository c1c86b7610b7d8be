// The last steps shared by the library's whole-file writers.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <span>

#include "zantorel/base/atomic_write.hpp"

namespace zantorel::base::detail {

// Writes the temporary file, gives it `mode` when set, flushes it and renames it over
// `target`, then flushes the target's folder. On failure the temporary file is removed.
std::expected<void, FileWriteError> fill_and_replace(TempFile temp, const std::filesystem::path& target,
                                                     ByteView bytes, std::optional<mode_t> mode);

// The pieces written to `fd` in order, each full `slice` (counted from the file's start)
// sent to the disk once written and, once the next is full, waited for and dropped from
// the page cache. The last, partial slices are left for the caller's flush.
std::expected<void, FileWriteError> write_in_settled_slices(int fd, std::span<const ByteView> pieces,
                                                            std::size_t slice);

}  // namespace zantorel::base::detail
