// links: zt_engine zt_content
// Timings of damaged-file handling on one file (best of five runs each).
//   bench_repair open FILE        Engine::open; when the page reader is given a rewrite
//                                 of the repaired tree, also that rewrite alone
//   bench_repair full-save FILE   after one small edit: the full rewrite alone, and
//                                 full_save_bytes with its page checks (the page count
//                                 of the tree before, the reread of the output after)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/engine/engine.hpp"

using namespace zantorel;
using Clock = std::chrono::steady_clock;

namespace {

template <class F>
double best_ms(F&& run, int times = 5) {
    double best = 1e300;
    for (int i = 0; i < times; ++i) {
        const auto t0 = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}

int fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_repair open|full-save FILE\n");
        return 2;
    }
    const std::string mode = argv[1];
    auto read = base::read_file(argv[2]);
    if (!read) return fail(read.error());
    const base::SharedBytes bytes(std::move(*read));
    engine::Engine eng;
    auto id = eng.open(engine::OpenRequest::file_bytes("bench.pdf", std::nullopt, bytes));
    if (!id) return fail("open: " + id.error().message());
    const engine::OpenDocument* doc = eng.document(*id);
    if (!doc->editor()) return fail("no object tree: " + doc->not_editable_reason().value_or(""));
    const cos::Document& tree = doc->editor()->document;

    if (mode == "open") {
        bool ok = true;
        const double open_ms = best_ms([&] {
            engine::Engine fresh;
            ok = ok && fresh.open(engine::OpenRequest::file_bytes("bench.pdf", std::nullopt, bytes)).has_value();
        });
        if (!ok) return fail("open failed");
        std::printf("open %.1f ms, %llu pages, %s", open_ms, (unsigned long long)doc->summary().page_count(),
                    doc->reads_rewrite() ? "pages read from a rewrite" : "pages read from the file");
        if (doc->reads_rewrite()) {
            const double rewrite_ms = best_ms([&] { (void)cos::write_full(tree, cos::SaveOptions{}); });
            std::printf(", the rewrite alone %.1f ms", rewrite_ms);
        }
        std::printf("\n");
        return 0;
    }
    if (mode == "full-save") {
        if (!eng.apply_edit(*id, engine::edits::SetDocumentInfo{"Title", "Benchmark title"})) return fail("edit failed");
        cos::SaveOptions options;
        options.mod_date = cos::format_pdf_date(1700000000);
        std::size_t size = 0;
        const double alone_ms = best_ms([&] {
            auto out = cos::write_full(tree, options);
            size = out ? out->size() : 0;
        });
        bool ok = true;
        const double checked_ms = best_ms([&] { ok = ok && eng.full_save_bytes(*id).has_value(); });
        if (!ok) return fail("full_save_bytes: " + eng.full_save_bytes(*id).error().message());
        auto saved = cos::write_full(tree, options);
        const base::SharedBytes shared(std::move(*saved));
        const double reread_ms = best_ms([&] {
            auto again = cos::Document::open(shared, std::nullopt);
            if (again) (void)content::list_pages(*again);
        });
        std::printf("full rewrite alone %.1f ms (%zu bytes); full_save_bytes with its page checks %.1f ms "
                    "(of which the reread about %.1f ms); ratio %.2f (aim <= 1.3)\n",
                    alone_ms, size, checked_ms, reread_ms, checked_ms / alone_ms);
        return 0;
    }
    return fail("unknown mode " + mode);
}
