// Files compiled into the program (cmake/ZtCompileIn.cmake): read-only bytes that live
// as long as the program.
#pragma once

#include <string_view>

#include "zantorel/base/bytes.hpp"

namespace zantorel::base {

struct CompiledFile {
    std::string_view name;
    ByteView bytes;
};

// Hands this process's resident pages of compiled-in bytes back to the system once they
// have been read and will not be read again soon: the whole pages inside `bytes` leave
// the process, the file's pages stay in the page cache and a later read maps them again,
// the same bytes. Bytes that do not lie in a read-only part of a loaded file (the heap,
// writable or relocated data) are left as they are. Returns the bytes handed back.
std::size_t release_compiled_pages(ByteView bytes);

}  // namespace zantorel::base
