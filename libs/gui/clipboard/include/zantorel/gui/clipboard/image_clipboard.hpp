// Puts a picture on the system clipboard as PNG. The window toolkit's clipboard carries
// text only, so the picture goes to the desktop's clipboard tool: wl-copy on Wayland,
// xclip on X11, started with an argument vector and fed through a pipe.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::gui::clipboard {

// The clipboard tool for the session: its argument vector, or none without a display.
struct ImageTool {
    std::vector<std::string> argv;
};
std::optional<ImageTool> image_tool_for(const char* wayland_display, const char* x_display);

// Straight-colour RGBA pixels, rows from the top, put on the clipboard as PNG. Fails with
// "the clipboard can't take images here" without a tool, or with the tool's failure.
std::expected<void, std::string> copy_image(std::uint32_t width, std::uint32_t height,
                                            const std::vector<std::uint8_t>& rgba);
// The same through a given tool (tests hand a program of their own).
std::expected<void, std::string> copy_image_with(const ImageTool& tool, std::uint32_t width, std::uint32_t height,
                                                 const std::vector<std::uint8_t>& rgba);

// Starts the clipboard tool with the argument vector and feeds it the bytes on its
// standard input, then waits for it. A tool that isn't installed fails with
// `missing_tool`; one that quits early "{tool} did not take {what}".
std::expected<void, std::string> feed_clipboard_tool(const std::vector<std::string>& tool,
                                                     const std::vector<std::uint8_t>& bytes,
                                                     std::string_view missing_tool, std::string_view what);

}  // namespace zantorel::gui::clipboard
