// links: zt_gui_chrome zt_gui_testing
// Headless frames of the whole window with the chrome installed: the command palette
// open on a one-letter query (fold the query, match and rank every command and tool,
// draw the 12 rows) against the same frame with the palette closed. Prints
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

namespace {

double app_frame_time(testing::Harness& h, shell::App& app, int frames) {
    return bench::microseconds_per_frame(h, frames, [&](Context& ctx) {
        app.app_logic(ctx);
        app.app_ui(ctx);
    });
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    testing::Harness h;
    shell::App app;
    chrome::install_chrome(app);
    app.hooks.run_command = [](shell::App&, std::string_view) {};

    const double closed = app_frame_time(h, app, frames);
    app.palette_open = true;
    app.palette_query = "e";
    const double open = app_frame_time(h, app, frames);
    std::printf("%.1f %.1f\n", closed, open);
    return 0;
}
