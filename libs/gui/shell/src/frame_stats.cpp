#include "frame_stats.hpp"

#include <algorithm>
#include <ctime>
#include <utility>

#include <nlohmann/json.hpp>

#include "zantorel/base/log.hpp"
#include "zantorel/gui/canvas/frame_counters.hpp"

namespace zantorel::gui::shell {

namespace {

std::int64_t clock_ns(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

std::unique_ptr<FrameStats> FrameStats::from_environment() {
    const char* path = std::getenv("ZANTOREL_FRAME_STATS");
    if (!path || !*path) return nullptr;
    std::FILE* file = std::fopen(path, "we");
    if (!file) {
        base::log_warn("zantorel::shell", std::string("the frame statistics file can't be written: ") + path);
        return nullptr;
    }
    return std::make_unique<FrameStats>(file);
}

FrameStats::~FrameStats() { std::fclose(file_); }

void FrameStats::frame_started() {
    cpu_start_ns_ = clock_ns(CLOCK_THREAD_CPUTIME_ID);
    wall_start_ns_ = clock_ns(CLOCK_MONOTONIC);
}

void FrameStats::logic_done() { cpu_logic_done_ns_ = clock_ns(CLOCK_THREAD_CPUTIME_ID); }

void FrameStats::ui_done() { cpu_ui_done_ns_ = clock_ns(CLOCK_THREAD_CPUTIME_ID); }

void FrameStats::capture_started() {
    cpu_capture_started_ns_ = clock_ns(CLOCK_THREAD_CPUTIME_ID);
    wall_capture_started_ns_ = clock_ns(CLOCK_MONOTONIC);
}

void FrameStats::capture_done() {
    capture_ns_ += clock_ns(CLOCK_THREAD_CPUTIME_ID) - cpu_capture_started_ns_;
    capture_wall_ns_ += clock_ns(CLOCK_MONOTONIC) - wall_capture_started_ns_;
}

void FrameStats::before_swap() { cpu_before_swap_ns_ = clock_ns(CLOCK_THREAD_CPUTIME_ID); }

void FrameStats::after_swap(std::uint64_t frame) {
    const std::int64_t swapped = clock_ns(CLOCK_MONOTONIC);
    // A step a frame skipped (a frame ended early) counts as taking nothing.
    const std::int64_t logic = std::max(cpu_logic_done_ns_, cpu_start_ns_);
    const std::int64_t ui = std::max(cpu_ui_done_ns_, logic);
    const FramePhases phases{logic - cpu_start_ns_, ui - logic, std::max<std::int64_t>(cpu_before_swap_ns_ - ui, 0),
                             std::exchange(capture_ns_, 0), std::exchange(capture_wall_ns_, 0)};
    const std::string line =
        frame_stats_line(frame, cpu_before_swap_ns_ - cpu_start_ns_, swapped - wall_start_ns_, swapped, phases);
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

std::string frame_stats_line(std::uint64_t frame, std::int64_t cpu_ns, std::int64_t wall_ns, std::int64_t swap_ns,
                             const FramePhases& phases) {
    const canvas::FrameCounters c = canvas::take_frame_counters();
    nlohmann::json line{{"frame", frame},
                        {"cpu_ns", cpu_ns},
                        {"wall_ns", wall_ns},
                        {"swap_monotonic_ns", swap_ns},
                        {"logic_cpu_ns", phases.logic_ns},
                        {"ui_cpu_ns", phases.ui_ns},
                        {"render_cpu_ns", phases.render_ns},
                        {"capture_cpu_ns", phases.capture_ns},
                        {"capture_wall_ns", phases.capture_wall_ns},
                        {"pool_call_ns", c.pool_call_ns},
                        {"uploaded_bytes", c.uploaded_bytes},
                        {"largest_upload", c.largest_upload},
                        {"inline_renders", c.inline_renders},
                        {"vertices", c.vertices},
                        {"draw_commands", c.draw_commands},
                        {"textures", c.textures},
                        {"first_page_exact", c.first_page_exact}};
    line["page"] = c.page ? nlohmann::json(*c.page + 1) : nlohmann::json(nullptr);
    line["zoom"] = c.zoom ? nlohmann::json(*c.zoom) : nlohmann::json(nullptr);
    line["raster_memory"] = c.raster_memory ? c.raster_memory->serialize() : nlohmann::json(nullptr);
    return line.dump();
}

}  // namespace zantorel::gui::shell
