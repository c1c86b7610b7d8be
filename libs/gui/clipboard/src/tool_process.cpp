#include "tool_process.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zantorel::gui::clipboard {

namespace {

// Closes a descriptor when it goes out of scope.
struct Closing {
    int fd;
    ~Closing() {
        if (fd >= 0) ::close(fd);
    }
};

// Gives up on a tool that is still running: it is this process's own child.
void stop_tool(pid_t pid) {
    ::kill(pid, SIGKILL);
    wait_tool(pid);
}

}  // namespace

std::expected<ToolProcess, int> start_tool(const std::vector<std::string>& argv, ToolPipe pipe) {
    if (argv.empty()) return std::unexpected(ENOENT);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
    const bool feeds = pipe == ToolPipe::FeedsInput;
    const int child_end = feeds ? fds[0] : fds[1];
    const int our_end = feeds ? fds[1] : fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (feeds) {
        posix_spawn_file_actions_adddup2(&actions, child_end, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, child_end, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(child_end);
    if (spawned != 0) {
        ::close(our_end);
        return std::unexpected(spawned);
    }
    return ToolProcess{pid, our_end};
}

int wait_tool(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::expected<ToolOutput, ToolReadFailure> read_tool_output(ToolProcess tool, std::uint64_t max_bytes,
                                                            std::chrono::milliseconds timeout) {
    const Closing closing{tool.pipe};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    ToolOutput out;
    std::uint8_t chunk[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            stop_tool(tool.pid);
            return std::unexpected(ToolReadFailure::TooLong);
        }
        pollfd wait_for{tool.pipe, POLLIN, 0};
        const int ready = ::poll(&wait_for, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            stop_tool(tool.pid);
            return std::unexpected(ToolReadFailure::Broken);
        }
        if (ready == 0) continue;
        const ssize_t n = ::read(tool.pipe, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            stop_tool(tool.pid);
            return std::unexpected(ToolReadFailure::Broken);
        }
        if (n == 0) break;
        if (out.bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
            stop_tool(tool.pid);
            return std::unexpected(ToolReadFailure::TooLarge);
        }
        out.bytes.insert(out.bytes.end(), chunk, chunk + n);
    }
    out.status = wait_tool(tool.pid);
    return out;
}

}  // namespace zantorel::gui::clipboard
