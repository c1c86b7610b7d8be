// links: zt_engine
// Engine timings on one file.
//   bench_engine first-page FILE   opens the bytes through the engine (open_and_add) and
//                                  draws page 1 at 72 dpi through the document's pool
//   bench_engine edit-save FILE    opens, then times one SetDocumentInfo edit plus an
//                                  incremental save_bytes
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "zantorel/base/util.hpp"
#include "zantorel/engine/engine.hpp"

using namespace zantorel;
using Clock = std::chrono::steady_clock;

static double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_engine first-page|edit-save FILE\n");
        return 2;
    }
    const std::string mode = argv[1];
    const auto t_read = Clock::now();
    auto bytes = base::read_file(argv[2]);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().c_str());
        return 1;
    }
    base::SharedBytes shared(std::move(*bytes));
    engine::Engine eng;
    const auto t0 = Clock::now();
    auto id = eng.open(engine::OpenRequest::file_bytes("bench.pdf", std::nullopt, shared, std::nullopt));
    if (!id) {
        std::fprintf(stderr, "open: %s\n", id.error().message().c_str());
        return 1;
    }
    const double open_ms = ms_since(t0);
    if (mode == "first-page") {
        const engine::OpenDocument* doc = eng.document(*id);
        render::RasterRequest request;
        request.page = 0;
        request.scale = 1.0f;
        doc->render()->submit({request});
        std::optional<render::RenderOutput> out;
        while (!(out = doc->render()->poll())) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (out->error) {
            std::fprintf(stderr, "render: %s\n", out->error->c_str());
            return 1;
        }
        std::printf("open %.1f ms, first page %ux%u drawn %.1f ms after the bytes (read %.1f ms)\n", open_ms,
                    out->width, out->height, ms_since(t0), std::chrono::duration<double, std::milli>(t0 - t_read).count());
        return 0;
    }
    if (mode == "edit-save") {
        const auto t1 = Clock::now();
        auto edited = eng.apply_edit(*id, engine::edits::SetDocumentInfo{"Title", "Benchmark title"});
        if (!edited) {
            std::fprintf(stderr, "edit: %s\n", edited.error().message().c_str());
            return 1;
        }
        const double edit_ms = ms_since(t1);
        const auto t2 = Clock::now();
        auto saved = eng.save_bytes(*id);
        if (!saved) {
            std::fprintf(stderr, "save: %s\n", saved.error().message().c_str());
            return 1;
        }
        const double save_ms = ms_since(t2);
        std::printf("open %.1f ms; SetDocumentInfo %.2f ms + incremental save_bytes %.2f ms = %.2f ms (%zu -> %zu bytes)\n",
                    open_ms, edit_ms, save_ms, edit_ms + save_ms, shared.size(), saved->size());
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
