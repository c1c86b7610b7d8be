// links: zt_gui_app zt_gui_testing
// Headless frames of the whole window with 50 document tabs
// open (the tab strip lays out, caps and scrolls them). Prints the frame count, then
// the interface thread's CPU per frame: p50, p99 and the longest, in microseconds
// (frame_timing.hpp; under callgrind only the measured frames are counted).
//
// usage: bench_chrome [FRAMES]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame_timing.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/testing/harness.hpp"

using namespace zantorel;
using namespace zantorel::gui;

namespace {

// A one-page document of its own name.
base::SharedBytes one_page(int n) {
    std::string text = "%PDF-1.4\n";
    std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                             "<< /Title (Quarterly report " + std::to_string(n) + ") >>"};
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < 4; ++i) {
        offsets.push_back(text.size());
        text += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = text.size();
    text += "xref\n0 5\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        text += line;
    }
    text += "trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return base::SharedBytes::copy_of(std::string_view(text));
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    testing::Harness h;
    app::App app;
    for (int i = 0; i < 50; ++i) {
        auto doc = engine::prepare_open(app.engine.open_context(),
                                        engine::OpenRequest::file_bytes("report-" + std::to_string(i) + ".pdf",
                                                                        std::nullopt, one_page(i)));
        if (!doc || !add_document_tab(app, std::move(*doc))) {
            std::fprintf(stderr, "bench_chrome: document %d did not open\n", i);
            return 1;
        }
    }
    bench::print_frame_cpu(bench::thread_cpu_per_frame(h, frames, [&](Context& ctx) {
        app.app_logic(ctx);
        app.app_ui(ctx);
    }));
    return 0;
}
