// links: zt_content zt_cos zt_base
// Parses and writes back the content of every page of a PDF; prints the totals and
// the seconds spent (loading, decoding, parsing, writing).
#include <chrono>
#include <cstdio>

#include "zantorel/base/util.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/content/page.hpp"

using namespace zantorel;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_content FILE\n");
        return 2;
    }
    const auto t0 = std::chrono::steady_clock::now();
    auto bytes = base::read_file(argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().c_str());
        return 1;
    }
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) {
        std::fprintf(stderr, "%s\n", doc.error().message().c_str());
        return 1;
    }
    std::size_t pages = 0, ops = 0, skipped = 0, in_bytes = 0, out_bytes = 0;
    for (const content::PageRef& page : content::list_pages(*doc)) {
        auto joined = content::load_page_content(*doc, page.dict);
        if (!joined) continue;
        const content::ParsedContent parsed = content::parse_content_from_vec(joined->bytes);
        const base::ByteVec written = content::write_content(parsed.operations);
        ++pages;
        ops += parsed.operations.size();
        skipped += parsed.skipped;
        in_bytes += joined->bytes.size();
        out_bytes += written.size();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("pages %zu operations %zu skipped %zu bytes-in %zu bytes-out %zu seconds %.3f\n", pages, ops, skipped,
                in_bytes, out_bytes, seconds);
    return skipped == 0 ? 0 : 1;
}
