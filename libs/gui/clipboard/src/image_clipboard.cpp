#include "zantorel/gui/clipboard/image_clipboard.hpp"

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "write_all.hpp"
#include "zantorel/gui/control/screenshots.hpp"

extern char** environ;

namespace zantorel::gui::clipboard {

namespace {

bool set(const char* value) { return value && *value; }

std::string errno_text(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }


// A PIPE signal must not end the program when the tool quits early.
struct IgnoreBrokenPipe {
    struct sigaction old {};
    IgnoreBrokenPipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &old);
    }
    ~IgnoreBrokenPipe() { sigaction(SIGPIPE, &old, nullptr); }
};

}  // namespace

std::optional<ImageTool> image_tool_for(const char* wayland_display, const char* x_display) {
    if (set(wayland_display)) return ImageTool{{"wl-copy", "--type", "image/png"}};
    if (set(x_display)) return ImageTool{{"xclip", "-selection", "clipboard", "-t", "image/png", "-i"}};
    return std::nullopt;
}

std::expected<void, std::string> copy_image(std::uint32_t width, std::uint32_t height,
                                            const std::vector<std::uint8_t>& rgba) {
    const std::optional<ImageTool> tool = image_tool_for(std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
    if (!tool) return std::unexpected(std::string("the clipboard can't take images here"));
    return copy_image_with(*tool, width, height, rgba);
}

std::expected<void, std::string> copy_image_with(const ImageTool& tool, std::uint32_t width, std::uint32_t height,
                                                 const std::vector<std::uint8_t>& rgba) {
    if (tool.argv.empty()) return std::unexpected(std::string("the clipboard can't take images here"));
    auto png = control::encode_png_rgba(static_cast<int>(width), static_cast<int>(height), rgba);
    if (!png) return std::unexpected(png.error());
    return feed_clipboard_tool(tool.argv, *png, "the clipboard can't take images here", "the picture");
}

std::expected<void, std::string> feed_clipboard_tool(const std::vector<std::string>& tool,
                                                     const std::vector<std::uint8_t>& bytes,
                                                     std::string_view missing_tool, std::string_view what) {
    if (tool.empty()) return std::unexpected(std::string(missing_tool));
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(errno_text("pipe"));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : tool) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[0]);
    if (spawned != 0) {
        ::close(pipe_fds[1]);
        if (spawned == ENOENT) return std::unexpected(std::string(missing_tool));
        return std::unexpected(tool[0] + ": " + std::strerror(spawned));
    }
    bool written = false;
    {
        const IgnoreBrokenPipe guard;
        written = write_all(pipe_fds[1], bytes);
    }
    ::close(pipe_fds[1]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!written) return std::unexpected(tool[0] + " did not take " + std::string(what));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::unexpected(tool[0] + " failed with status " + std::to_string(WEXITSTATUS(status)));
    return {};
}

}  // namespace zantorel::gui::clipboard
