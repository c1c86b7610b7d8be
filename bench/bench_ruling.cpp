// links: zt_forms zt_cos zt_content zt_base
// The ruling of every page of a file (the boxes and lines field detection starts
// from): opens the file, reads each page's content once and prints what it found.
// The peer is mutool trace, which also interprets every page's content.
#include <cstdio>

#include "bench_document.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/forms/detection.hpp"

using namespace zantorel;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_ruling FILE\n");
        return 2;
    }
    std::optional<cos::Document> doc = bench::open_document(argv[1]);
    if (!doc) {
        std::fprintf(stderr, "%s: not a readable PDF\n", argv[1]);
        return 1;
    }
    const std::size_t pages = content::list_pages(*doc).size();
    std::size_t boxes = 0, lines = 0;
    for (std::size_t page = 0; page < pages; ++page) {
        const forms::PageRuling ruling = forms::detect_fields(*doc, page);
        boxes += ruling.boxes.size();
        lines += ruling.lines.size();
    }
    std::printf("pages %zu boxes %zu lines %zu\n", pages, boxes, lines);
    return 0;
}
