// Kept threads with a stack size of the caller's choice, for short script runs that
// follow each other quickly: a form's recalculation runs a script for every field it
// recalculates, and starting and ending a thread with a large stack for each costs
// more than many of those scripts take.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace zantorel::base {

// Runs `body` on an idle kept thread named `name` with a stack of `stack_bytes`, or on
// a new one when none is idle, and returns once `body` has ended, so that it may borrow
// the caller's data. Such threads end after they have been idle for a while. An
// exception that leaves `body` is reported as an internal error. When no thread can be
// started, nothing runs and the error is the system's message.
std::expected<void, std::string> run_on_kept_stack_thread(const std::string& name, std::size_t stack_bytes,
                                                          const std::function<void()>& body);

}  // namespace zantorel::base
