// Handing an address or a file to the desktop's default program.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace zantorel::base {

// Starts `xdg-open` (found on PATH) with `target` as its one argument, without a shell,
// and returns at once; the child is reaped in the background. Refused, with a lower-case
// reason: an empty target, one that begins with "-" (it would be read as an option),
// one holding a NUL character, and a program that cannot be started.
std::expected<void, std::string> open_with_desktop(std::string_view target);

}  // namespace zantorel::base
