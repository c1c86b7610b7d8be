// links: zt_gui_chrome zt_gui_testing
// Headless frames of the whole window with the chrome installed: the command palette
// open on a one-letter query (its rows filtered once for the query; then in every frame
// the 12 rows take their place and sense the pointer, and their drawing is the one kept
// from the frame before) against the same frame with the palette closed, timed in
// alternating blocks (the query stays, so reopening does not filter again). Prints
// microseconds per frame: closed, then open.
//
// usage: bench_palette [FRAMES]
#include <cstdio>
#include <cstdlib>

#include "frame_timing.hpp"
#include "zantorel/gui/chrome/install.hpp"
#include "zantorel/gui/testing/harness.hpp"

using namespace zantorel;
using namespace zantorel::gui;

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    testing::Harness h;
    shell::App app;
    chrome::install_chrome(app);
    app.hooks.run_command = [](shell::App&, std::string_view) { return true; };

    app.palette_query = "e";
    auto frame = [&](Context& ctx) {
        app.app_logic(ctx);
        app.app_ui(ctx);
    };
    const auto [closed, open] = bench::paired_microseconds_per_frame(
        h, frames, frame, frame, [&] { app.palette_open = false; }, [&] { app.palette_open = true; });
    std::printf("%.1f %.1f\n", closed, open);
    return 0;
}
