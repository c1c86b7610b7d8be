// links: zt_fonts
// CMap reading: the encoding reader and the ToUnicode reader over arbitrary bytes,
// then index building and lookups around every code the data defined.
#include <cstddef>
#include <cstdint>

#include "zantorel/fonts/cmap.hpp"
#include "zantorel/fonts/unicode_map.hpp"

using namespace zantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    base::ByteView bytes(data, size);

    auto cmap = fonts::read_encoding_cmap(bytes);
    for (const auto& range : cmap.codespace_ranges) (void)range.contains(range.low);
    for (const auto& range : cmap.cid_ranges) (void)range.cid_of(range.last_code);

    fonts::UnicodeMap map;
    fonts::read_to_unicode_cmap(bytes, map);
    map.build_index();
    std::size_t probes = 0;
    for (const auto& run : map.runs) {
        if (++probes > 4096) break;
        for (std::uint32_t c : {run.first_code, run.last_code, run.last_code + 1, run.first_code - 1})
            (void)map.lookup(c);
    }
    for (const auto& [code, entry] : map.singles) {
        if (++probes > 8192) break;
        (void)map.lookup(code);
    }
    for (std::uint32_t c = 0; c < 300; ++c) (void)map.lookup(c);
    return 0;
}
