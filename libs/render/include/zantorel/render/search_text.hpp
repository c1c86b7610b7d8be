// What a text search needs of a page, kept after the page's text itself is let go: its
// characters in reading order, the glyph each belongs to and the top of each line. About a
// tenth of the page text's size, so that a document's every page can be searched again
// without reading its pages anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/render/page_text.hpp"

namespace zantorel::render {

struct SearchText {
    std::string chars;                         // UTF-8, white space as in PageText::find
    std::vector<std::uint32_t> owners;         // the glyph of each character
    std::vector<std::uint32_t> line_starts;    // the first glyph of each line, ascending
    std::vector<float> line_tops;              // the least top of each line's glyph boxes

    // The matches PageText::find_all finds on the page this was made from.
    std::vector<GlyphMatch> find_all(std::string_view query, bool case_sensitive, bool whole_words) const;
    // The top of the line that holds the glyph (0 for a page without lines).
    float top_of(std::size_t glyph) const;
    std::uint64_t bytes() const;
};

SearchText search_text_of(const PageText& text);

}  // namespace zantorel::render
