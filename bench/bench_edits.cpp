// links: zt_gui_edits
// How long the interface's own operations hold the frame.
//   bench_edits save FILE COPY   copies FILE to COPY, opens COPY, changes its title and
//                                times saving it in place (the time the frame waits)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "zantorel/gui/edits/install.hpp"
#include "zantorel/gui/edits/saving.hpp"

using namespace zantorel;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "save") {
        std::fprintf(stderr, "usage: bench_edits save FILE COPY\n");
        return 2;
    }
    std::filesystem::copy_file(argv[2], argv[3], std::filesystem::copy_options::overwrite_existing);
    gui::shell::App app;
    gui::edits::install_edits(app);
    auto doc = engine::prepare_open(app.engine.open_context(), engine::OpenRequest::file(argv[3]));
    if (!doc) {
        std::fprintf(stderr, "open: %s\n", doc.error().message().c_str());
        return 1;
    }
    const auto tab = app.add_document_tab(std::move(*doc));
    const engine::DocId id = app.tabs[tab.value()].doc_id;
    if (!app.apply_edit(engine::edits::SetDocumentInfo{"Title", "Benchmark"})) {
        std::fprintf(stderr, "edit: %s\n", app.toast.value_or("").c_str());
        return 1;
    }
    const auto t0 = Clock::now();
    const bool saved = gui::edits::save_document_as(app, id, argv[3]);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!saved) {
        std::fprintf(stderr, "save: %s\n", app.toast.value_or("").c_str());
        return 1;
    }
    std::printf("%.3f ms\n", ms);
    return 0;
}
