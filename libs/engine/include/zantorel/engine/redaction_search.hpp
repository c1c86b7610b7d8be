// Finding text to mark for redaction: a page's glyphs as one run of characters, the
// glyphs a built-in pattern matches, and the search of every page for a phrase, a list
// of words and phrases or a pattern. The search reads a copy of what it needs, so it
// runs on any thread while the document goes on changing.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/redact/patterns.hpp"
#include "zantorel/render/page_text.hpp"

namespace zantorel::engine {

// The page text as the searches see it: each glyph's characters with white space as
// plain spaces, and one inserted space (no glyph) where a word or a line breaks, never
// two in a row. `glyph_of` names the glyph of each character.
struct PageTextSequence {
    std::u32string chars;
    std::vector<std::optional<std::size_t>> glyph_of;
};
PageTextSequence page_text_sequence(const render::PageText& text);

// The glyphs [start, end) that the pattern's matches cover, in the order found; a match
// of inserted spaces only covers nothing and is left out.
std::vector<render::GlyphMatch> pattern_glyph_ranges(const render::PageText& text, redact::SearchPattern pattern);

// What the search reads of a document, copied when it starts.
struct RedactionSearchSource {
    base::SharedBytes bytes;
    std::string password;
    std::vector<PageRecord> pages;
};
RedactionSearchSource redaction_search_source(const OpenDocument& doc);

// What to look for: the terms (a phrase or the entries of a word list) with the two
// text options, or, when `pattern` is set, that pattern alone (the options don't apply).
struct RedactionTerms {
    std::vector<std::string> terms;
    std::optional<redact::SearchPattern> pattern;
    bool case_sensitive = false;
    bool whole_words = false;
};

// QuadPoints of one area in PDF user space: upper-left, upper-right, lower-left,
// lower-right as the text is read.
using MatchQuad = std::array<double, 8>;
// The matches of one page, in match order (the first term's matches first), each with a
// quadrilateral per line it spans.
struct PageMatches {
    std::uint64_t page = 0;
    std::vector<std::vector<MatchQuad>> matches;
    friend bool operator==(const PageMatches&, const PageMatches&) = default;
};

// A displayed-page rectangle (x0, y0, x1, y1 at scale 1, y down) as QuadPoints of the page.
MatchQuad view_rect_to_quad(const PageRecord& page, const render::TextRect& rect);

// Searches every page in order; pages whose text can't be read are skipped. None when
// `cancel` was raised (checked before each page); `pages_done` counts the pages read.
std::optional<std::vector<PageMatches>> find_redaction_matches(const RedactionSearchSource& source,
                                                               const RedactionTerms& terms,
                                                               const std::atomic<bool>* cancel = nullptr,
                                                               std::atomic<std::uint64_t>* pages_done = nullptr);

}  // namespace zantorel::engine
