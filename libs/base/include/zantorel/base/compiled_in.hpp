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

}  // namespace zantorel::base
