// Reads a picture from the system clipboard. The window toolkit's clipboard carries text
// only, so the desktop's clipboard tool is asked: wl-paste on Wayland, xclip on X11,
// started with an argument vector. The clipboard's PNG is decoded into straight-colour
// RGBA rows under a size limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace zantorel::gui::clipboard {

// The two questions asked of the clipboard tool: which kinds of data the clipboard offers
// (one per line), and the PNG picture itself.
struct PasteTool {
    std::vector<std::string> list_types;
    std::vector<std::string> read_png;
};
std::optional<PasteTool> paste_tool_for(const char* wayland_display, const char* x_display);

// A picture taken from the clipboard: 4 bytes a pixel (red, green, blue, alpha), rows from
// the top.
struct PastedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// What reading may take: the PNG file, the decoded pixels and the tool's time.
struct PasteLimits {
    std::uint64_t max_file_bytes = 268'435'456;
    std::uint64_t max_pixels = 67'108'864;
    std::chrono::milliseconds timeout{5000};
};

// The clipboard's picture; none when it offers no PNG (or nothing at all). Fails when
// there is no tool for the session, the tool can't be started, runs out of time or
// hands over more than the limit, or the PNG can't be decoded.
std::expected<std::optional<PastedImage>, std::string> paste_image();
std::expected<std::optional<PastedImage>, std::string> paste_image_with(const PasteTool& tool,
                                                                        const PasteLimits& limits = {});

// The pixels of a PNG file as RGBA rows; refused above `max_pixels`.
std::expected<PastedImage, std::string> decode_png_rgba(const std::vector<std::uint8_t>& png,
                                                        std::uint64_t max_pixels);

}  // namespace zantorel::gui::clipboard
