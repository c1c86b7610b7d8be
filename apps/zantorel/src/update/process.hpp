// Starting and watching the processes of an update: the updater started by the program,
// the new version started by the updater, and the old one started again after a rollback.
//
// Arguments are passed as separate arguments, never through a shell. A child starts in a
// session of its own with the default signal handling, standard output and error
// discarded, standard input a given descriptor or discarded, and no other descriptor of
// this process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zantorel::app::update {

struct StartRequest {
    std::filesystem::path program;
    std::vector<std::string> arguments;  // after the program's own name
    // Variables set (or replaced) in the inherited environment, and variables removed.
    std::vector<std::pair<std::string, std::string>> set_environment;
    std::vector<std::string> remove_environment;
    // The child's standard input; -1 discards it.
    int standard_input = -1;
};

// The child's process id, or the system's message for why it could not start.
std::expected<pid_t, std::string> start_process(const StartRequest& request);

// Whether the child has ended (it is reaped then), without waiting; the system's message
// when that can't be asked.
std::expected<bool, std::string> process_has_ended(pid_t child);

// Asks the child to end (SIGTERM), waits up to `grace` for it, then ends it (SIGKILL) and
// reaps it. Failures are of no use to the caller and are passed over.
void stop_process(pid_t child, std::chrono::milliseconds grace);

}  // namespace zantorel::app::update
