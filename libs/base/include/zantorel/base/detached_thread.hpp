// Threads with a stack size of the caller's choice. Script engines run on these: their
// recursion limits need a stack far larger than the default. A caller that gives up on
// a runaway script must be able to walk away from it, so most are never joined; a run
// that ends by its own limits is waited for.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace zantorel::base {

// Starts `body` on a new detached thread named `name` (set_thread_name, so log lines
// show the whole name) with a stack of `stack_bytes`. An exception that leaves `body`
// is reported as an internal error and ends only that thread. When the system cannot
// make the thread (too little address space for the stack, too many threads), nothing
// runs and the error is the system's message for it.
std::expected<void, std::string> start_detached_thread(std::string name, std::size_t stack_bytes,
                                                       std::function<void()> body);

// The same on a thread that the caller waits for: returns once `body` has ended and
// its thread is gone, so `body` may borrow the caller's data.
std::expected<void, std::string> run_on_joined_thread(std::string name, std::size_t stack_bytes,
                                                      std::function<void()> body);

}  // namespace zantorel::base
