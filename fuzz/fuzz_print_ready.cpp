// links: tavrin_print
// Reads arbitrary bytes as a print-ready PDF, as the print back end does before a job,
// and checks what a successful read promises: at least one page, each with a
// normalised finite box and a quarter-turn rotation, and the caller's bytes kept.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tavrin/print/sheets/reader.hpp"

using namespace zantorel;

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const base::SharedBytes source = base::SharedBytes::copy_of(base::ByteView(data, size));
    const auto read = tavrin::print::read_print_ready_pdf(source);
    if (!read) {
        require(!read.error().empty(), "a failure carries a message");
        return 0;
    }
    require(!read->pages.empty(), "a read has pages");
    require(read->source.same_buffer(source), "the bytes are the caller's");
    for (const auto& page : read->pages) {
        const auto& b = page.box;
        require(std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1),
                "finite box");
        require(b.x0 < b.x1 && b.y0 < b.y1, "normalised box");
        require(page.rotation % 90 == 0 && page.rotation < 360, "quarter-turn rotation");
    }
    return 0;
}
