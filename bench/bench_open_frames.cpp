// links: zt_gui_app zt_gui_testing
// Frames while a large document opens: a headless window (fixed display size, toolkit
// context, no window) with the App as the program sets it up (its page view started); a file is opened through the real open worker and engine,
// and whole frames (the frame's logic and drawing) run back to back until its tab is
// there and for a few frames after. Each frame's wall time is taken as the frame
// statistics take it (start of the frame to its end), with the interface thread's CPU
// time in the frame beside it: a frame whose wall time is far above its CPU time waited
// for a processor (the open's own threads keep every core busy for a while).
//
//   bench_open_frames FILE [RUNS]
//
// Prints one line: runs, frames during the opens, their wall p50, p99 and max and their
// CPU p99 and max (ms, over all runs), the median wall and CPU time of the frame that
// adds the tab (ms), the median time inside `add_document_tab` for the document read
// beforehand (ms), the median
// submit-to-tab time (s), the largest frame among the frames after the tab (ms) and the
// page count.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zantorel/base/regular_file.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/app/frame/chrome_actions.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/testing/harness.hpp"

using namespace zantorel;
using namespace zantorel::gui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFramesAfterTab = 30;
constexpr int kWarmUpFrames = 10;
// An open that takes longer than this is reported as failed.
constexpr std::chrono::seconds kGiveUpAfter{120};

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

struct RunFigures {
    std::vector<double> open_frames_ms;  // frames from the submit up to the one that adds the tab
    std::vector<double> open_frames_cpu_ms;
    double tab_frame_ms = 0;
    double tab_frame_cpu_ms = 0;
    double add_tab_ms = 0;
    double submit_to_tab_s = 0;
    double after_max_ms = 0;
    std::size_t pages = 0;
};

// The time the App takes to give an opened document its tab, the document read before.
double add_tab_ms(const std::string& path) {
    app::App app;
    auto bytes = base::read_regular_file(path, std::uint64_t{4} << 30);
    if (!bytes) return 0;
    auto doc = engine::prepare_open(app.engine.open_context(),
                                    engine::OpenRequest::file_bytes(path, path, base::SharedBytes(std::move(*bytes))));
    if (!doc) return 0;
    const auto start = Clock::now();
    const bool added = app::add_document_tab(app, std::move(*doc)).has_value();
    return added ? ms_between(start, Clock::now()) : 0;
}

std::optional<RunFigures> one_run(testing::Harness& h, const std::string& path) {
    app::App app;
    // The program's own set-up of the App, less the window.
    app::start_page_view(app, 8192);
    auto draw = [&](Context& ctx) {
        app.app_logic(ctx);
        app.app_ui(ctx);
    };
    for (int i = 0; i < kWarmUpFrames; ++i) h.frame(draw);

    RunFigures figures;
    const auto submitted = Clock::now();
    open_file(app, path);
    for (;;) {
        const auto start = Clock::now();
        const double cpu_start = thread_cpu_ms();
        h.frame(draw);
        const double cpu = thread_cpu_ms() - cpu_start;
        const auto end = Clock::now();
        if (!app.tabs.empty()) {
            figures.tab_frame_ms = ms_between(start, end);
            figures.tab_frame_cpu_ms = cpu;
            figures.submit_to_tab_s = ms_between(submitted, end) / 1000.0;
            break;
        }
        figures.open_frames_ms.push_back(ms_between(start, end));
        figures.open_frames_cpu_ms.push_back(cpu);
        if (app.pending_opens.empty() || end - submitted > kGiveUpAfter) {
            std::fprintf(stderr, "bench_open_frames: %s did not open%s%s\n", path.c_str(), app.toast ? ": " : "",
                         app.toast ? app.toast->c_str() : "");
            return std::nullopt;
        }
    }
    for (int i = 0; i < kFramesAfterTab; ++i) {
        const auto start = Clock::now();
        h.frame(draw);
        figures.after_max_ms = std::max(figures.after_max_ms, ms_between(start, Clock::now()));
    }
    if (const engine::OpenDocument* doc = app.engine.document(app.tabs.back().doc_id))
        figures.pages = doc->summary().page_count();
    figures.add_tab_ms = add_tab_ms(path);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_open_frames FILE [RUNS]\n");
        return 2;
    }
    const std::string path = argv[1];
    const int runs = argc > 2 ? std::max(1, std::stoi(argv[2])) : 3;
    testing::Harness h;
    std::vector<double> open_frames, open_frames_cpu, tab_frames, tab_frames_cpu, add_tabs, submit_to_tab, after;
    std::size_t pages = 0;
    for (int run = 0; run < runs; ++run) {
        std::optional<RunFigures> f = one_run(h, path);
        if (!f) return 1;
        open_frames.insert(open_frames.end(), f->open_frames_ms.begin(), f->open_frames_ms.end());
        open_frames_cpu.insert(open_frames_cpu.end(), f->open_frames_cpu_ms.begin(), f->open_frames_cpu_ms.end());
        tab_frames.push_back(f->tab_frame_ms);
        tab_frames_cpu.push_back(f->tab_frame_cpu_ms);
        add_tabs.push_back(f->add_tab_ms);
        submit_to_tab.push_back(f->submit_to_tab_s);
        after.push_back(f->after_max_ms);
        pages = f->pages;
    }
    auto largest = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    std::printf("%d %zu %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.6f %.3f %zu\n", runs, open_frames.size(),
                percentile(open_frames, 0.5), percentile(open_frames, 0.99), largest(open_frames),
                percentile(open_frames_cpu, 0.99), largest(open_frames_cpu), median(tab_frames),
                median(tab_frames_cpu), median(add_tabs), median(submit_to_tab), *std::max_element(after.begin(), after.end()),
                pages);
    return 0;
}
