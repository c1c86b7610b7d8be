// How much raster memory the active document tab holds, as the control channel's
// state reply reports it under "raster_memory".
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace zantorel::gui::settings {

// Texture counts and their sizes (width x height x 4 bytes each, summed with
// saturation at 2^64 - 1), the thumbnail demand and the pending render requests.
struct RasterMemory {
    std::uint64_t thumbnail_count = 0;
    std::uint64_t thumbnail_bytes = 0;
    std::uint64_t page_count = 0;
    std::uint64_t page_bytes = 0;
    std::uint64_t tile_count = 0;
    std::uint64_t tile_bytes = 0;
    std::uint64_t thumbnail_demand = 0;
    std::uint64_t pending_requests = 0;

    // The JSON object with all eight figures under their field names.
    nlohmann::json serialize() const;

    friend bool operator==(const RasterMemory&, const RasterMemory&) = default;
};

// The bytes of a width x height texture at 4 bytes a pixel; 2^64 - 1 when the pixel
// count reaches 2^62.
std::uint64_t texture_bytes(std::uint64_t width, std::uint64_t height);
// A running byte sum that stays at 2^64 - 1 once it would pass it.
std::uint64_t add_bytes(std::uint64_t sum, std::uint64_t bytes);

}  // namespace zantorel::gui::settings
