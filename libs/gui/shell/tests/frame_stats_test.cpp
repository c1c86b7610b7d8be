#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <time.h>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "frame_stats.hpp"
#include "zantorel/gui/canvas/frame_counters.hpp"

namespace {

using namespace zantorel::gui;

TEST(FrameStats, LineCarriesTheFrameFiguresAndStartsTheCountersAgain) {
    canvas::FrameCounters& c = canvas::frame_counters();
    c.pool_call_ns = 1200;
    c.uploaded_bytes = 4096 * 4096 * 4;
    c.largest_upload = 4096 * 4096 * 4;
    c.inline_renders = 1;
    c.first_page_exact = true;
    c.page = 0;
    c.zoom = 4.0f;
    c.raster_memory = settings::RasterMemory{.page_count = 2, .page_bytes = 1 << 20};

    const auto line = nlohmann::json::parse(
        shell::frame_stats_line(7, 3'000'000, 16'000'000, 123'456'789, {500'000, 2'000'000, 500'000, 300'000, 400'000}));
    EXPECT_EQ(line["frame"], 7);
    EXPECT_EQ(line["cpu_ns"], 3'000'000);
    EXPECT_EQ(line["wall_ns"], 16'000'000);
    EXPECT_EQ(line["swap_monotonic_ns"], 123'456'789);
    EXPECT_EQ(line["logic_cpu_ns"], 500'000);
    EXPECT_EQ(line["ui_cpu_ns"], 2'000'000);
    EXPECT_EQ(line["render_cpu_ns"], 500'000);
    EXPECT_EQ(line["capture_cpu_ns"], 300'000);
    EXPECT_EQ(line["capture_wall_ns"], 400'000);
    EXPECT_EQ(line["pool_call_ns"], 1200);
    EXPECT_EQ(line["uploaded_bytes"], 4096ull * 4096 * 4);
    EXPECT_EQ(line["largest_upload"], 4096ull * 4096 * 4);
    EXPECT_EQ(line["inline_renders"], 1);
    EXPECT_EQ(line["first_page_exact"], true);
    EXPECT_EQ(line["page"], 1);  // pages count from 1 for the reader of the file
    EXPECT_EQ(line["zoom"], 4.0);
    EXPECT_EQ(line["raster_memory"]["page_count"], 2);
    EXPECT_EQ(line["raster_memory"]["page_bytes"], 1 << 20);

    // The next frame starts from nothing: no tab shown, nothing uploaded.
    const auto next = nlohmann::json::parse(shell::frame_stats_line(8, 0, 0, 0));
    EXPECT_EQ(next["uploaded_bytes"], 0);
    EXPECT_EQ(next["first_page_exact"], false);
    EXPECT_TRUE(next["page"].is_null());
    EXPECT_TRUE(next["zoom"].is_null());
    EXPECT_TRUE(next["raster_memory"].is_null());
}

TEST(FrameStats, FileFromTheEnvironmentGetsOneLineAFrame) {
    EXPECT_EQ(unsetenv("ZANTOREL_FRAME_STATS"), 0);
    EXPECT_EQ(shell::FrameStats::from_environment(), nullptr);
    EXPECT_EQ(setenv("ZANTOREL_FRAME_STATS", "/nonexistent-folder/stats.jsonl", 1), 0);
    EXPECT_EQ(shell::FrameStats::from_environment(), nullptr);

    const auto path = std::filesystem::temp_directory_path() / ("frame_stats_" + std::to_string(getpid()) + ".jsonl");
    ASSERT_EQ(setenv("ZANTOREL_FRAME_STATS", path.c_str(), 1), 0);
    {
        auto stats = shell::FrameStats::from_environment();
        ASSERT_NE(stats, nullptr);
        for (std::uint64_t frame = 1; frame <= 2; ++frame) {
            stats->frame_started();
            stats->logic_done();
            stats->ui_done();
            if (frame == 1) {  // the first frame reads itself back for a screenshot
                stats->capture_started();
                timespec from{}, now{};
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &from);
                do clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
                while (now.tv_sec == from.tv_sec && now.tv_nsec - from.tv_nsec < 1'000'000);
                stats->capture_done();
            }
            stats->before_swap();
            stats->after_swap(frame);
        }
    }
    unsetenv("ZANTOREL_FRAME_STATS");
    std::ifstream in(path);
    std::string first, second, rest;
    ASSERT_TRUE(std::getline(in, first));
    ASSERT_TRUE(std::getline(in, second));
    EXPECT_FALSE(std::getline(in, rest));
    const auto a = nlohmann::json::parse(first);
    const auto b = nlohmann::json::parse(second);
    EXPECT_EQ(a["frame"], 1);
    EXPECT_EQ(b["frame"], 2);
    EXPECT_GE(a["cpu_ns"].get<std::int64_t>(), 0);
    // The steps share out the frame's time.
    EXPECT_EQ(a["logic_cpu_ns"].get<std::int64_t>() + a["ui_cpu_ns"].get<std::int64_t>() +
                  a["render_cpu_ns"].get<std::int64_t>(),
              a["cpu_ns"].get<std::int64_t>());
    // The screenshot's part of the rendering is told apart, in its own frame only.
    EXPECT_GT(a["capture_cpu_ns"].get<std::int64_t>(), 0);
    EXPECT_LE(a["capture_cpu_ns"].get<std::int64_t>(), a["render_cpu_ns"].get<std::int64_t>());
    EXPECT_GE(a["capture_wall_ns"].get<std::int64_t>(), a["capture_cpu_ns"].get<std::int64_t>() / 2);
    EXPECT_EQ(b["capture_cpu_ns"], 0);
    EXPECT_EQ(b["capture_wall_ns"], 0);
    EXPECT_GE(b["swap_monotonic_ns"].get<std::int64_t>(), a["swap_monotonic_ns"].get<std::int64_t>());
    std::filesystem::remove(path);
}

}  // namespace
