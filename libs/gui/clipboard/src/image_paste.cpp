#include "zantorel/gui/clipboard/image_paste.hpp"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tool_process.hpp"
#include "zantorel/base/text.hpp"

namespace zantorel::gui::clipboard {

namespace {

constexpr std::string_view kPngType = "image/png";

bool set(const char* value) { return value && *value; }

std::string tool_failure(const std::string& tool, ToolReadFailure failure) {
    switch (failure) {
        case ToolReadFailure::TooLong: return tool + " did not answer in time";
        case ToolReadFailure::TooLarge: return "the clipboard's picture is too large";
        case ToolReadFailure::Broken: break;
    }
    return tool + " could not be read";
}

// The tool's whole output; a tool that is missing or fails has nothing to say.
std::expected<std::optional<std::vector<std::uint8_t>>, std::string> ask(const std::vector<std::string>& argv,
                                                                         const PasteLimits& limits) {
    auto started = start_tool(argv, ToolPipe::ReadsOutput);
    if (!started) {
        if (started.error() == ENOENT) return std::unexpected(std::string("the clipboard's pictures can't be read here"));
        return std::unexpected(argv.front() + ": " + std::strerror(started.error()));
    }
    auto out = read_tool_output(*started, limits.max_file_bytes, limits.timeout);
    if (!out) return std::unexpected(tool_failure(argv.front(), out.error()));
    if (out->status != 0) return std::optional<std::vector<std::uint8_t>>();
    return std::optional<std::vector<std::uint8_t>>(std::move(out->bytes));
}

// One kind a line, each line ended by a line feed (a carriage return before it too).
bool offers_png(const std::vector<std::uint8_t>& listing) {
    const std::string_view text(reinterpret_cast<const char*>(listing.data()), listing.size());
    const std::vector<std::string_view> kinds = base::split_at_any(text, "\r\n");
    return std::ranges::find(kinds, kPngType) != kinds.end();
}

}  // namespace

std::optional<PasteTool> paste_tool_for(const char* wayland_display, const char* x_display) {
    if (set(wayland_display))
        return PasteTool{{"wl-paste", "--list-types"}, {"wl-paste", "--no-newline", "--type", std::string(kPngType)}};
    if (set(x_display))
        return PasteTool{{"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"},
                         {"xclip", "-selection", "clipboard", "-t", std::string(kPngType), "-o"}};
    return std::nullopt;
}

std::expected<std::optional<PastedImage>, std::string> paste_image() {
    const std::optional<PasteTool> tool = paste_tool_for(std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
    if (!tool) return std::unexpected(std::string("the clipboard's pictures can't be read here"));
    return paste_image_with(*tool);
}

std::expected<std::optional<PastedImage>, std::string> paste_image_with(const PasteTool& tool,
                                                                        const PasteLimits& limits) {
    if (tool.list_types.empty() || tool.read_png.empty())
        return std::unexpected(std::string("the clipboard's pictures can't be read here"));
    auto listing = ask(tool.list_types, limits);
    if (!listing) return std::unexpected(std::move(listing.error()));
    if (!*listing || !offers_png(**listing)) return std::optional<PastedImage>();
    auto png = ask(tool.read_png, limits);
    if (!png) return std::unexpected(std::move(png.error()));
    if (!*png || (*png)->empty()) return std::optional<PastedImage>();
    auto image = decode_png_rgba(**png, limits.max_pixels);
    if (!image) return std::unexpected(std::move(image.error()));
    return std::optional<PastedImage>(std::move(*image));
}

std::expected<PastedImage, std::string> decode_png_rgba(const std::vector<std::uint8_t>& png, std::uint64_t max_pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        std::string message = std::string("the clipboard's picture can't be read: ") + image.message;
        png_image_free(&image);
        return std::unexpected(std::move(message));
    }
    if (image.width == 0 || image.height == 0 ||
        static_cast<std::uint64_t>(image.width) * image.height > max_pixels) {
        png_image_free(&image);
        return std::unexpected(std::string("the clipboard's picture is too large"));
    }
    image.format = PNG_FORMAT_RGBA;
    PastedImage out;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(static_cast<std::size_t>(PNG_IMAGE_SIZE(image)));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        std::string message = std::string("the clipboard's picture can't be read: ") + image.message;
        png_image_free(&image);
        return std::unexpected(std::move(message));
    }
    return out;
}

}  // namespace zantorel::gui::clipboard
