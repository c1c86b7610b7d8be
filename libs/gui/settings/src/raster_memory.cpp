#include "zantorel/gui/settings/raster_memory.hpp"

#include <limits>

namespace zantorel::gui::settings {

namespace {
constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kPixelLimit = std::uint64_t{1} << 62;
}  // namespace

nlohmann::json RasterMemory::serialize() const {
    // nlohmann's default object keeps its keys sorted, so the text lists them in
    // ascending byte order.
    return nlohmann::json{
        {"thumbnail_count", thumbnail_count},   {"thumbnail_bytes", thumbnail_bytes},
        {"page_count", page_count},             {"page_bytes", page_bytes},
        {"tile_count", tile_count},             {"tile_bytes", tile_bytes},
        {"thumbnail_demand", thumbnail_demand}, {"pending_requests", pending_requests},
    };
}

std::uint64_t texture_bytes(std::uint64_t width, std::uint64_t height) {
    if (width != 0 && height > (kPixelLimit - 1) / width) return kMaxBytes;
    const std::uint64_t pixels = width * height;
    return pixels >= kPixelLimit ? kMaxBytes : pixels * 4;
}

std::uint64_t add_bytes(std::uint64_t sum, std::uint64_t bytes) {
    return sum > kMaxBytes - bytes ? kMaxBytes : sum + bytes;
}

}  // namespace zantorel::gui::settings
