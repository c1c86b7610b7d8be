// links: zt_render
// Drives the text device with arbitrary glyphs and marked content, builds the
// page text and runs its queries; checks the invariants of the result.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "text/text_device.hpp"
#include "text/text_extract.hpp"

using namespace zantorel::render;

namespace {

struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    double number() {
        std::uint8_t k = byte();
        switch (k) {
            case 0: return std::numeric_limits<double>::quiet_NaN();
            case 1: return std::numeric_limits<double>::infinity();
            case 2: return -std::numeric_limits<double>::infinity();
            case 3: return 1e30;
            default: break;
        }
        auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(byte()) << 8 | byte());
        return static_cast<double>(v) / (k % 2 ? 100.0 : 1.0);
    }
};

const char* const kTexts[] = {"a", "b", " ", "\t", "\u05D0", "\u05D1", "\u4E2D", "\u0E01", "\u0301", "fi", "", "."};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader r{data, size};
    TextDevice d;
    int glyphs = 0;
    while (r.n && glyphs < 400) {
        switch (r.byte() % 5) {
            case 0:
            case 1: {
                GlyphInfo info;
                std::uint8_t t = r.byte();
                if (t != 255) info.unicode = kTexts[t % (sizeof kTexts / sizeof kTexts[0])];
                info.type3 = t & 0x40;
                info.vertical = t & 0x80;
                if (r.byte() & 1) info.advance = r.number();
                TextMatrix tm{1, 0, 0, -1, 0, 800};
                TextMatrix g{r.number() / 1000, r.number() / 1000, r.number() / 1000, r.number() / 1000,
                             r.number(), r.number()};
                d.draw_glyph(info, tm, g);
                ++glyphs;
                break;
            }
            case 2: d.begin_marked_content(); break;
            case 3: {
                std::string at(r.byte() % 4, 'x');
                d.begin_marked_content(std::string_view(at));
                break;
            }
            default: d.end_marked_content(); break;
        }
    }
    d.finish_span();
    std::size_t captured = d.glyphs.size();
    PageText t = build_page_text(std::move(d), 600, 800);
    if (t.glyphs.size() != t.lines.size() || t.lines.size() != t.space_before.size()) std::abort();
    if (t.glyphs.size() > captured) std::abort();
    for (std::size_t i = 1; i < t.lines.size(); ++i)
        if (t.lines[i] < t.lines[i - 1]) std::abort();
    std::string full = t.full_text();
    for (auto [s, e] : t.find_all("a", false, true))
        if (!(s < e && e <= t.glyphs.size())) std::abort();
    std::vector<std::size_t> all(t.glyphs.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    (void)t.selection_text(all);
    (void)t.range_rects(0, t.glyphs.size());
    if (auto g = t.glyph_near(100, 100); g && *g >= t.glyphs.size()) std::abort();
    for (std::size_t i = 0; i < t.glyphs.size(); ++i) {
        auto w = t.word_at(i);
        if (!w || w->first > i || w->second < i) std::abort();
    }
    return 0;
}
