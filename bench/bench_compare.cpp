// links: zt_engine
// Comparing two versions of a document through the engine, as the window's comparison
// job does, for bench/compare.sh to time as a whole process.
//
// usage: bench_compare text OLD NEW        the words of both compared: prints the counts
//        bench_compare visual OLD NEW DPI  the pages of both drawn at DPI and compared:
//                                          prints the number of differing areas
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "zantorel/base/util.hpp"
#include "zantorel/engine/comparing.hpp"
#include "zantorel/engine/engine.hpp"
#include "bench_engine_document.hpp"

using namespace zantorel;

namespace {

using bench::open_file;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_compare text|visual OLD NEW [DPI]\n");
        return 2;
    }
    const std::string mode = argv[1];
    engine::Engine eng;
    const auto old_doc = open_file(eng, argv[2]);
    const auto new_doc = open_file(eng, argv[3]);
    if (!old_doc || !new_doc) return 1;
    if (mode == "text") {
        auto comparison = engine::compare_documents(eng, *old_doc, *new_doc);
        if (!comparison) {
            std::fprintf(stderr, "compare: %s\n", comparison.error().message().c_str());
            return 1;
        }
        std::printf("%zu changes, %zu and %zu words\n", comparison->changes.size(), comparison->old_word_count,
                    comparison->new_word_count);
        return 0;
    }
    if (mode == "visual" && argc >= 5) {
        auto areas = engine::compare_pages_visually(eng, *old_doc, *new_doc, std::atof(argv[4]));
        if (!areas) {
            std::fprintf(stderr, "compare: %s\n", areas.error().message().c_str());
            return 1;
        }
        std::printf("%zu areas\n", areas->size());
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
