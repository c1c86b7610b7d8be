#include "zantorel/render/search_text.hpp"

#include <algorithm>
#include <cmath>

#include "text/char_search.hpp"
#include "text/text_unicode.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/render/search_fold.hpp"

namespace zantorel::render {

namespace {

void add_line_tops(SearchText& out, const PageText& text) {
    for (std::size_t g = 0; g < text.glyphs.size(); ++g) {
        const std::uint32_t line = g < text.lines.size() ? text.lines[g] : std::uint32_t(-1);
        const bool starts = g == 0 || line != (g - 1 < text.lines.size() ? text.lines[g - 1] : std::uint32_t(-1));
        const float top = text.glyphs[g].box()[1];
        if (starts) {
            out.line_starts.push_back(static_cast<std::uint32_t>(g));
            out.line_tops.push_back(top);
        } else if (!std::isnan(top)) {
            out.line_tops.back() = std::isnan(out.line_tops.back()) ? top : std::min(out.line_tops.back(), top);
        }
    }
}

}  // namespace

SearchText search_text_of(const PageText& text) {
    textsearch::PageChars page = textsearch::page_chars(text, false);
    SearchText out;
    out.chars.reserve(page.chars.size());
    for (char32_t c : page.chars) base::append_utf8(out.chars, c);
    out.owners = std::move(page.owner);
    out.owners.shrink_to_fit();
    add_line_tops(out, text);
    return out;
}

std::vector<GlyphMatch> SearchText::find_all(std::string_view query, bool case_sensitive, bool whole_words) const {
    const std::u32string q = textsearch::normalised_query(query, case_sensitive);
    if (q.empty()) return {};
    std::vector<char32_t> page;
    page.reserve(owners.size());
    for (std::size_t pos = 0; pos < chars.size();) {
        char32_t c = textu::next_char(chars, pos);
        if (!case_sensitive) c = c < 0x80 ? (c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c) : search_fold_char(c);
        page.push_back(c);
    }
    if (page.size() != owners.size()) return {};  // not made by search_text_of
    return textsearch::match_chars(page, owners, q, whole_words, static_cast<std::size_t>(-1));
}

float SearchText::top_of(std::size_t glyph) const {
    const auto after = std::upper_bound(line_starts.begin(), line_starts.end(), glyph);
    if (after == line_starts.begin()) return 0;
    const float top = line_tops[static_cast<std::size_t>(after - line_starts.begin()) - 1];
    return std::isnan(top) ? 0 : top;
}

std::uint64_t SearchText::bytes() const {
    return sizeof(SearchText) + chars.capacity() + owners.capacity() * sizeof(std::uint32_t) +
           line_starts.capacity() * sizeof(std::uint32_t) + line_tops.capacity() * sizeof(float);
}

}  // namespace zantorel::render
