// The desktop's clipboard tools run as child processes, started with an argument vector
// (never through a shell) and joined to this process by one pipe: fed on their standard
// input, or read from their standard output.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zantorel::gui::clipboard {

enum class ToolPipe : std::uint8_t { FeedsInput, ReadsOutput };

struct ToolProcess {
    pid_t pid = 0;
    int pipe = -1;  // this process's end
};

// Starts the tool; its other standard streams go to /dev/null. Fails with the start's
// errno (ENOENT when the tool isn't installed).
std::expected<ToolProcess, int> start_tool(const std::vector<std::string>& argv, ToolPipe pipe);

// Waits for the tool to end: its exit status, or -1 when a signal ended it.
int wait_tool(pid_t pid);

// What a tool wrote before it ended.
struct ToolOutput {
    std::vector<std::uint8_t> bytes;
    int status = 0;
};
enum class ToolReadFailure : std::uint8_t { TooLong, TooLarge, Broken };
// Reads the tool's output to its end and waits for it; a tool that takes longer than
// the timeout or writes more than `max_bytes` is killed.
std::expected<ToolOutput, ToolReadFailure> read_tool_output(ToolProcess tool, std::uint64_t max_bytes,
                                                            std::chrono::milliseconds timeout);

}  // namespace zantorel::gui::clipboard
