// What a rewrite of one paragraph does to the rest of its page, read glyph by glyph
// from the page's own content: the glyphs of other text before the rewrite, then,
// after it, whether each is still drawn where it was, none was added, and whether the
// new paragraph draws over any of them; and whether the new paragraph keeps the rows
// its author ended.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"
#include "zantorel/edit/text_walk.hpp"

namespace zantorel::edit {

// A page's glyphs split by one of its paragraphs: its own (with any copy drawn over
// them, as a shadow or a second print for bold) and all the others; and the
// paragraph's text, its raw text row by row, the rows its author ended
// (rows_ended_early) and whether its rows run upright along the page's x.
struct ParagraphGlyphs {
    std::uint64_t page = 0;
    std::vector<PlacedGlyph> own;
    std::vector<PlacedGlyph> others;
    std::string text;
    std::vector<std::string> rows;
    std::vector<std::size_t> ended;
    bool upright = false;
};

// The glyphs of the page's content split by paragraph `paragraph` (both from 0), as
// rewrite_paragraph finds that paragraph.
EditResult<ParagraphGlyphs> paragraph_glyphs(const cos::Document& document, std::uint64_t page,
                                             std::uint64_t paragraph);

// A glyph of the new paragraph drawn over a glyph of other text that the paragraph
// did not cover before.
struct CoveredGlyph {
    PlacedGlyph covered;
    PlacedGlyph by;
};

// Compares the page after a rewrite of the paragraph with the glyphs read before it.
// Fails, naming the first such glyph and where it is, when a glyph of other text is
// no longer drawn, is drawn elsewhere, or is drawn twice; otherwise gives the first
// glyph of other text the new paragraph now covers, if any.
EditResult<std::optional<CoveredGlyph>> check_other_glyphs(const ParagraphGlyphs& before, const cos::Document& after);

// The reason a rewrite that covers other text is refused, naming both glyphs.
std::string covered_glyph_reason(const CoveredGlyph& covered);

// The reason a rewrite that changed only the text of an upright paragraph into `text`
// is refused where it ran a row its author ended into the next (run_on_row, the
// paragraph's glyphs before against those the page draws after that are not other
// text's), naming the row's first word and the word now before it; none when each
// such row still begins its line. `after_glyphs` are the new paragraph's glyphs.
std::optional<std::string> run_on_reason(const ParagraphGlyphs& before, std::span<const PlacedGlyph> after_glyphs,
                                         std::string_view text);

// A rewrite of a paragraph checked against the rest of its page: rewrite_paragraph's
// note, and the first glyph of other text the new paragraph covers, if any. Fails as
// check_other_glyphs does, and, for a rewrite of the text alone, as run_on_reason
// gives a reason; a refusal after the rewrite leaves the document rewritten, so
// callers rewrite a copy they drop on a refusal.
struct CheckedRewrite {
    std::optional<std::string> note;
    std::optional<CoveredGlyph> covered;
};
EditResult<CheckedRewrite> rewrite_paragraph_checked(cos::Document& document, std::uint64_t page,
                                                     std::uint64_t paragraph, std::optional<std::string_view> text,
                                                     const ParagraphStyle& style);

}  // namespace zantorel::edit
