// links: zt_gui_app zt_gui_testing
// Headless frames of the whole window with the command palette
// open on the one-letter query "e". Prints the frame count, then the interface thread's
// CPU per frame: p50, p99 and the longest, in microseconds (frame_timing.hpp; under
// callgrind only the measured frames are counted).
//
// usage: bench_palette [FRAMES]
#include <cstdio>
#include <cstdlib>

#include "frame_timing.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/testing/harness.hpp"

using namespace zantorel;
using namespace zantorel::gui;

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    testing::Harness h;
    app::App app;
    app.palette_query = "e";
    app.palette_open = true;
    bench::print_frame_cpu(bench::thread_cpu_per_frame(h, frames, [&](Context& ctx) {
        app.app_logic(ctx);
        app.app_ui(ctx);
    }));
    return 0;
}
