// The last steps shared by the library's whole-file writers.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>

#include "zantorel/base/atomic_write.hpp"

namespace zantorel::base::detail {

// Writes the temporary file, gives it `mode` when set, flushes it and renames it over
// `target`, then flushes the target's folder. On failure the temporary file is removed.
std::expected<void, FileWriteError> fill_and_replace(TempFile temp, const std::filesystem::path& target,
                                                     ByteView bytes, std::optional<mode_t> mode);

}  // namespace zantorel::base::detail
