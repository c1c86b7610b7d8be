// The character matching behind a page's text search, shared by the page text and the
// smaller search text kept when a page's text is let go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/render/page_text.hpp"

namespace zantorel::render::textsearch {

// The query as the page is compared with it: folded unless case-sensitive, white-space
// runs made single spaces, trimmed.
std::u32string normalised_query(std::string_view query, bool case_sensitive);

// A page's characters in reading order with the glyph each belongs to: a space at each
// word break and line change, white-space runs as one space, folded when asked.
struct PageChars {
    std::vector<char32_t> chars;
    std::vector<std::uint32_t> owner;
};
PageChars page_chars(const PageText& text, bool fold);

// Non-overlapping matches of a non-empty query in reading order, at most `max_count`.
std::vector<GlyphMatch> match_chars(const std::vector<char32_t>& chars, const std::vector<std::uint32_t>& owner,
                                    const std::u32string& query, bool whole_words, std::size_t max_count);

}  // namespace zantorel::render::textsearch
