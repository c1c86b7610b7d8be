// The first bytes of a file that outside input names, for readers whose own check
// refuses what is too long: regular files only, never more than the limit read.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>

#include "zantorel/base/bytes.hpp"
#include "zantorel/base/regular_file.hpp"

namespace zantorel::base {

// At most `max_bytes` bytes from the start of the regular file (symbolic links
// followed); a longer file is cut, not refused.
std::expected<ByteVec, RegularFileError> read_regular_file_start(const std::filesystem::path& path,
                                                                 std::uint64_t max_bytes);

}  // namespace zantorel::base
