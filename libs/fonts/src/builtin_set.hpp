// The fonts of the built-in font set that the build compiled in (see the fonts
// folder handling in libs/fonts/CMakeLists.txt); empty when none were given.
#pragma once

#include <span>

#include "zantorel/fonts/builtin.hpp"

namespace zantorel::fonts::detail {

// In table order; the bytes are read into memory on first use and kept.
std::span<const BuiltinFont> builtin_set();

}  // namespace zantorel::fonts::detail
