// links: zt_gui_chrome zt_gui_testing
// Headless frames of the whole window with the chrome installed: the command palette
// open on a one-letter query (fold the query, match and rank every command and tool,
// draw the 12 rows) against the same frame with the palette closed. Prints
// microseconds per frame: closed, then open.
//
// usage: bench_palette [FRAMES]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "zantorel/gui/chrome/install.hpp"
#include "zantorel/gui/testing/harness.hpp"

using namespace zantorel::gui;

namespace {

double microseconds_per_frame(testing::Harness& h, shell::App& app, int frames) {
    auto frame = [&](Context& ctx) {
        app.app_logic(ctx);
        app.app_ui(ctx);
    };
    for (int i = 0; i < 5; ++i) h.frame(frame);  // warm up: windows, fonts, icons
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) h.frame(frame);
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / frames;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    testing::Harness h;
    shell::App app;
    chrome::install_chrome(app);
    app.hooks.run_command = [](shell::App&, std::string_view) {};

    const double closed = microseconds_per_frame(h, app, frames);
    app.palette_open = true;
    app.palette_query = "e";
    const double open = microseconds_per_frame(h, app, frames);
    std::printf("%.1f %.1f\n", closed, open);
    return 0;
}
