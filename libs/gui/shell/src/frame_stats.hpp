// Per-frame figures for the benchmarks, written when ZANTOREL_FRAME_STATS names a file:
// one JSON object a line with the interface thread's CPU time up to the swap, the
// frame's wall time, the monotonic time after the swap, the page view's raster
// pipeline figures (render-pool calls, uploads) and the active tab's page, zoom and
// raster memory, and the frame's CPU time split into its steps (input and logic, the
// interface's drawing, rendering the draw lists) with the part of the rendering that read
// the frame back for a control-channel screenshot.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace zantorel::gui::shell {

// The interface thread's CPU time of a frame's steps, in nanoseconds.
struct FramePhases {
    std::int64_t logic_ns = 0;   // from the frame's start through the App's logic
    std::int64_t ui_ns = 0;      // the App's interface and the end of the toolkit frame
    std::int64_t render_ns = 0;  // rendering the draw lists, up to the swap
    std::int64_t capture_ns = 0;       // of render_ns: reading the frame back for screenshots
    std::int64_t capture_wall_ns = 0;  // the wall time of that readback
};

class FrameStats {
public:
    // From the environment; none when the switch is not set or the file can't be made.
    static std::unique_ptr<FrameStats> from_environment();
    explicit FrameStats(std::FILE* file) : file_(file) {}
    ~FrameStats();
    FrameStats(const FrameStats&) = delete;
    FrameStats& operator=(const FrameStats&) = delete;

    void frame_started();
    void logic_done();
    void ui_done();
    void capture_started();
    void capture_done();
    void before_swap();
    void after_swap(std::uint64_t frame);

private:
    std::FILE* file_;
    std::int64_t cpu_start_ns_ = 0;
    std::int64_t wall_start_ns_ = 0;
    std::int64_t cpu_logic_done_ns_ = 0;
    std::int64_t cpu_ui_done_ns_ = 0;
    std::int64_t cpu_before_swap_ns_ = 0;
    std::int64_t cpu_capture_started_ns_ = 0;
    std::int64_t wall_capture_started_ns_ = 0;
    std::int64_t capture_ns_ = 0;
    std::int64_t capture_wall_ns_ = 0;
};

// The line written for one frame.
std::string frame_stats_line(std::uint64_t frame, std::int64_t cpu_ns, std::int64_t wall_ns, std::int64_t swap_ns,
                             const FramePhases& phases = {});

}  // namespace zantorel::gui::shell
