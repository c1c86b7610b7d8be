#include "zantorel/gui/clipboard/image_clipboard.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "tool_process.hpp"
#include "write_all.hpp"
#include "zantorel/gui/control/screenshots.hpp"

namespace zantorel::gui::clipboard {

namespace {

bool set(const char* value) { return value && *value; }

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
    auto started = start_tool(tool, ToolPipe::FeedsInput);
    if (!started) {
        if (started.error() == ENOENT) return std::unexpected(std::string(missing_tool));
        return std::unexpected(tool[0] + ": " + std::strerror(started.error()));
    }
    bool written = false;
    {
        const IgnoreBrokenPipe guard;
        written = write_all(started->pipe, bytes);
    }
    ::close(started->pipe);
    const int status = wait_tool(started->pid);
    if (!written) return std::unexpected(tool[0] + " did not take " + std::string(what));
    if (status != 0) return std::unexpected(tool[0] + " failed with status " + std::to_string(status));
    return {};
}

}  // namespace zantorel::gui::clipboard
