// What field detection takes from a document: the words of a page's extracted
// text in page space, and the proposals it makes, page by page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/forms/detection.hpp"
#include "zantorel/render/page_text.hpp"

namespace zantorel::engine {

// A word of a page's text with its box in PDF page coordinates.
using DetectedWord = forms::TextItem;

// A field detection proposes for a page (0-based).
struct DetectedField {
    std::uint64_t page = 0;
    std::string name;
    Rect rect;
    forms::ProposedKind kind = forms::ProposedKind::Text;
    friend bool operator==(const DetectedField&, const DetectedField&) = default;
};

// The page's glyphs joined into words: a blank glyph, a new line, a word break and
// the edge between underscores and other text each end a word, so a run of
// underscores is a word of its own; boxes mapped from the displayed page to PDF space.
std::vector<DetectedWord> join_text_runs(const render::PageText& text, const PageRecord& page);

}  // namespace zantorel::engine
