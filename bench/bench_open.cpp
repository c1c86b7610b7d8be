// links: zt_gui_open zt_gui_app zt_engine
// Opening through the open worker: a File request submitted and its answer received
// (read, recognised and parsed on the worker's thread), then the document registered
// and given a tab on this thread.
//   bench_open FILE [RUNS]   prints the best submit-to-answer time and the tab time
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/open/worker.hpp"

using namespace zantorel;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_open FILE [RUNS]\n");
        return 2;
    }
    const std::string path = argv[1];
    const int runs = argc > 2 ? std::stoi(argv[2]) : 5;
    double best_open = 1e18, best_tab = 1e18;
    std::size_t pages = 0;
    for (int run = 0; run < runs; ++run) {
        gui::app::App app;
        auto worker = gui::open::OpenWorker::start().value();
        worker->set_open_context(app.engine.open_context());
        const auto t0 = Clock::now();
        auto channel = worker->submit(1, "bench.pdf", gui::app::OpenSource{path, {}}, std::nullopt).value();
        gui::app::Channel<gui::app::OpenAnswer>::Received received;
        while (std::holds_alternative<gui::app::Channel<gui::app::OpenAnswer>::Empty>(
                   received = channel.try_receive()))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const double open_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        auto* answer = std::get_if<gui::app::OpenAnswer>(&received);
        auto* opened = answer ? std::get_if<gui::app::OpenedAnswer>(&answer->kind) : nullptr;
        auto* doc = opened ? std::get_if<std::shared_ptr<engine::OpenDocument>>(&opened->result) : nullptr;
        if (!doc) {
            std::fprintf(stderr, "bench_open: %s did not open\n", path.c_str());
            return 1;
        }
        const auto t1 = Clock::now();
        // The tab is given what the worker read with the document, as the App's frame does.
        auto tab = gui::app::add_document_tab(app, std::move(**doc), true, opened->initial_view);
        const double tab_ms = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
        if (!tab) return 1;
        pages = app.engine.document(app.tabs[*tab].doc_id)->summary().page_count();
        best_open = std::min(best_open, open_ms);
        best_tab = std::min(best_tab, tab_ms);
    }
    std::printf("%.6f %.3f %zu\n", best_open / 1000.0, best_tab, pages);
    return 0;
}
