// Figures of the page view and its raster pipeline in the current frame, gathered for
// the frame statistics the benchmarks read. Interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "zantorel/gui/settings/raster_memory.hpp"

namespace zantorel::gui::canvas {

struct FrameCounters {
    std::uint64_t pool_call_ns = 0;    // time in the render pool's submit and poll
    std::uint64_t uploaded_bytes = 0;  // texture bytes made from finished rasters
    std::uint64_t largest_upload = 0;  // the largest single texture among them
    std::uint32_t inline_renders = 0;  // results the pool drew inside poll, on this thread
    std::uint64_t vertices = 0;        // vertices of the frame's draw lists
    std::uint64_t draw_commands = 0;   // their draw commands
    std::uint64_t textures = 0;        // the distinct textures those commands draw from
    bool first_page_exact = false;     // page 1 was drawn from its raster at the wanted scale
    // The active tab as the page view left it.
    std::optional<std::size_t> page;
    std::optional<float> zoom;
    std::optional<settings::RasterMemory> raster_memory;
};

// The counters of the frame under way.
FrameCounters& frame_counters();
// The counters gathered since the last call; they start again from zero.
FrameCounters take_frame_counters();

}  // namespace zantorel::gui::canvas
