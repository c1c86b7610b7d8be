// links: zt_render
// Extracts the text of the first pages of arbitrary bytes read as a PDF.
#include <cstdint>
#include <cstdlib>

#include "zantorel/render/text_reader.hpp"

using namespace zantorel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reader = render::TextReader::open(base::SharedBytes::copy_of(base::ByteView(data, size)));
    if (!reader) return 0;
    for (std::uint64_t p = 0; p < reader->page_count() && p < 3; ++p) {
        auto text = reader->page_text(p);
        if (text && *text) {
            const auto& t = **text;
            if (t.glyphs.size() != t.lines.size() || t.lines.size() != t.space_before.size()) std::abort();
            (void)t.full_text();
        }
    }
    return 0;
}
