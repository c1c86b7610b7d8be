// Per-frame figures for the benchmarks, written when ZANTOREL_FRAME_STATS names a file:
// one JSON object a line with the interface thread's CPU time up to the swap, the
// frame's wall time, the monotonic time after the swap, the page view's raster
// pipeline figures (render-pool calls, uploads) and the active tab's page, zoom and
// raster memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace zantorel::gui::shell {

class FrameStats {
public:
    // From the environment; none when the switch is not set or the file can't be made.
    static std::unique_ptr<FrameStats> from_environment();
    explicit FrameStats(std::FILE* file) : file_(file) {}
    ~FrameStats();
    FrameStats(const FrameStats&) = delete;
    FrameStats& operator=(const FrameStats&) = delete;

    void frame_started();
    void before_swap();
    void after_swap(std::uint64_t frame);

private:
    std::FILE* file_;
    std::int64_t cpu_start_ns_ = 0;
    std::int64_t wall_start_ns_ = 0;
    std::int64_t cpu_before_swap_ns_ = 0;
};

// The line written for one frame.
std::string frame_stats_line(std::uint64_t frame, std::int64_t cpu_ns, std::int64_t wall_ns, std::int64_t swap_ns);

}  // namespace zantorel::gui::shell
