// The report of an exception nobody caught on the main thread: "internal error: ..."
// (in the log, or on standard error), then the process ends with exit code 101.
#pragma once

namespace zantorel::app {

inline constexpr int panic_exit_code = 101;

// Installed with std::set_terminate at start.
[[noreturn]] void report_and_exit_on_terminate();

}  // namespace zantorel::app
