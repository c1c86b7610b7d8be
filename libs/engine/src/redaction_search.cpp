// The text searches of "Find text and redact" over a copy of the document.
#include "zantorel/engine/redaction_search.hpp"

#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/comments.hpp"
#include "zantorel/render/text_reader.hpp"

namespace zantorel::engine {

namespace {

// Two glyphs lie on different lines when their line numbers differ; a glyph without a
// number is on the same line as another only when that one has none either.
bool new_line_between(const render::PageText& text, std::size_t g) {
    const bool has_this = g < text.lines.size();
    const bool has_before = g - 1 < text.lines.size();
    if (has_this != has_before) return true;
    return has_this && text.lines[g] != text.lines[g - 1];
}

}  // namespace

PageTextSequence page_text_sequence(const render::PageText& text) {
    PageTextSequence out;
    for (std::size_t g = 0; g < text.glyphs.size(); ++g) {
        if (g > 0) {
            const bool word_start = g < text.space_before.size() && text.space_before[g];
            if ((word_start || new_line_between(text, g)) && !out.chars.empty() && out.chars.back() != U' ') {
                out.chars.push_back(U' ');
                out.glyph_of.push_back(std::nullopt);
            }
        }
        base::for_each_utf8(text.glyphs[g].text, [&](char32_t c) {
            out.chars.push_back(base::is_white_space(c) ? U' ' : c);
            out.glyph_of.push_back(g);
        });
    }
    return out;
}

std::vector<render::GlyphMatch> pattern_glyph_ranges(const render::PageText& text, redact::SearchPattern pattern) {
    const PageTextSequence sequence = page_text_sequence(text);
    std::vector<render::GlyphMatch> ranges;
    for (const auto& [start, end] : redact::find_pattern_matches(pattern, sequence.chars)) {
        if (start >= end || end > sequence.chars.size()) continue;
        std::optional<std::size_t> first, last;
        for (std::size_t i = start; i < end; ++i)
            if (sequence.glyph_of[i]) {
                if (!first) first = sequence.glyph_of[i];
                last = sequence.glyph_of[i];
            }
        if (!first || *last < *first) continue;
        ranges.emplace_back(*first, *last + 1);
    }
    return ranges;
}

RedactionSearchSource redaction_search_source(const OpenDocument& doc) {
    return {doc.render_bytes(), doc.password().value_or(""), doc.summary().pages};
}

MatchQuad view_rect_to_quad(const PageRecord& page, const render::TextRect& r) {
    const Point tl = view_to_pdf(page, r[0], r[1]), tr = view_to_pdf(page, r[2], r[1]);
    const Point bl = view_to_pdf(page, r[0], r[3]), br = view_to_pdf(page, r[2], r[3]);
    return {tl.x, tl.y, tr.x, tr.y, bl.x, bl.y, br.x, br.y};
}

std::optional<std::vector<PageMatches>> find_redaction_matches(const RedactionSearchSource& source,
                                                               const RedactionTerms& terms,
                                                               const std::atomic<bool>* cancel,
                                                               std::atomic<std::uint64_t>* pages_done) {
    std::vector<PageMatches> found;
    if (!terms.pattern && terms.terms.empty()) return found;
    auto reader = render::TextReader::open(source.bytes, source.password);
    if (!reader) return found;
    for (std::uint64_t page = 0; page < source.pages.size(); ++page) {
        if (cancel && cancel->load()) return std::nullopt;
        auto text = reader->page_text(page);
        if (pages_done) pages_done->fetch_add(1);
        if (!text || !*text) continue;
        std::vector<render::GlyphMatch> ranges;
        if (terms.pattern) {
            ranges = pattern_glyph_ranges(**text, *terms.pattern);
        } else {
            for (const std::string& term : terms.terms) {
                const std::vector<render::GlyphMatch> hits =
                    (*text)->find_all(term, terms.case_sensitive, terms.whole_words);
                ranges.insert(ranges.end(), hits.begin(), hits.end());
            }
        }
        PageMatches matches{page, {}};
        for (const auto& [start, end] : ranges) {
            std::vector<MatchQuad> quads;
            for (const render::TextRect& r : (*text)->range_rects(start, end))
                quads.push_back(view_rect_to_quad(source.pages[page], r));
            if (!quads.empty()) matches.matches.push_back(std::move(quads));
        }
        if (!matches.matches.empty()) found.push_back(std::move(matches));
    }
    return found;
}

}  // namespace zantorel::engine
