// Handing an address or a file to the desktop's default program.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::base {

// Starts `xdg-open` (found on PATH) with `target` as its one argument, without a shell,
// and returns at once; the child is reaped in the background. Refused, with a lower-case
// reason: an empty target, one that begins with "-" (it would be read as an option),
// one holding a NUL character, and a program that cannot be started.
std::expected<void, std::string> open_with_desktop(std::string_view target);

// Runs `program` (found on PATH) with `arguments`, each handed over as it is, never
// through a shell, and waits for it to end; its output is discarded. True when it
// exited with status 0; the error is the system's text when it could not be started
// or waited for.
std::expected<bool, std::string> run_program(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace zantorel::base
