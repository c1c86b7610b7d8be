// Written web addresses that are not links yet, found in the text of the pages.
#include <algorithm>

#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/comments.hpp"
#include "zantorel/engine/redaction_search.hpp"
#include "zantorel/render/text_reader.hpp"

namespace zantorel::engine {

namespace {

bool overlaps(const Rect& a, const Rect& b) { return a.x1 > b.x0 && a.x0 < b.x1 && a.y1 > b.y0 && a.y0 < b.y1; }

Rect pdf_rect(const PageRecord& page, const render::TextRect& r) {
    const Point corners[] = {view_to_pdf(page, r[0], r[1]), view_to_pdf(page, r[2], r[1]),
                             view_to_pdf(page, r[0], r[3]), view_to_pdf(page, r[2], r[3])};
    Rect out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Point& p : corners) {
        out.x0 = std::min(out.x0, p.x);
        out.y0 = std::min(out.y0, p.y);
        out.x1 = std::max(out.x1, p.x);
        out.y1 = std::max(out.y1, p.y);
    }
    return out;
}

}  // namespace

Point view_to_pdf(const PageRecord& page, double x, double y) {
    double a = x / std::max(page.width, 0.001), b = y / std::max(page.height, 0.001);
    switch (page.rotation) {
        case 90: std::tie(a, b) = std::pair{b, 1 - a}; break;
        case 180: std::tie(a, b) = std::pair{1 - a, 1 - b}; break;
        case 270: std::tie(a, b) = std::pair{1 - b, a}; break;
        default: break;
    }
    const Rect& box = page.box;
    return {box.x0 + (box.x1 - box.x0) * a, box.y1 - (box.y1 - box.y0) * b};
}

std::vector<render::GlyphSpan> flatten_page_text(const render::PageText& text,
                                                 std::vector<annot::AddressMatch>& matches) {
    const PageTextSequence sequence = page_text_sequence(text);
    const std::vector<std::optional<std::size_t>>& glyph_of = sequence.glyph_of;
    matches = annot::find_web_addresses(sequence.chars);
    std::vector<render::GlyphSpan> spans;
    spans.reserve(matches.size());
    for (const annot::AddressMatch& m : matches) {
        std::optional<std::size_t> first, last;
        for (std::size_t i = m.start; i < m.end && i < glyph_of.size(); ++i)
            if (glyph_of[i]) {
                if (!first) first = glyph_of[i];
                last = glyph_of[i];
            }
        // A match without any glyph (only inserted spaces) covers nothing.
        spans.push_back(first ? render::GlyphSpan{*first, *last} : render::GlyphSpan{1, 0});
    }
    return spans;
}

WebAddressSource web_address_source(const OpenDocument& doc) {
    WebAddressSource source{doc.bytes(), doc.password().value_or(""), doc.summary().pages, {}};
    source.link_areas.reserve(doc.links().size());
    for (const LinkRecord& link : doc.links()) source.link_areas.emplace_back(link.page, link.rect);
    return source;
}

std::vector<LinkCandidate> find_web_address_links(const WebAddressSource& source) {
    auto reader = render::TextReader::open(source.bytes, source.password);
    if (!reader) return {};
    std::vector<LinkCandidate> candidates;
    const std::vector<PageRecord>& pages = source.pages;
    for (std::uint64_t page = 0; page < pages.size(); ++page) {
        auto text = reader->page_text(page);
        if (!text || !*text) continue;
        std::vector<annot::AddressMatch> matches;
        const std::vector<render::GlyphSpan> spans = flatten_page_text(**text, matches);
        for (std::size_t k = 0; k < spans.size(); ++k) {
            const auto [first, last] = spans[k];
            if (first > last) continue;
            LinkCandidate candidate{page, matches[k].address, {}};
            for (const render::TextRect& r : (*text)->range_rects(first, last + 1)) {
                const Rect rect = pdf_rect(pages[page], r);
                const bool linked = std::ranges::any_of(source.link_areas, [&](const auto& link) {
                    return link.first == page && overlaps(rect, link.second);
                });
                if (!linked) candidate.rects.push_back(rect);
            }
            if (!candidate.rects.empty()) candidates.push_back(std::move(candidate));
        }
    }
    return candidates;
}

std::vector<LinkCandidate> Engine::find_web_address_links(DocId id) const {
    const OpenDocument* doc = document(id);
    if (!doc) return {};
    return engine::find_web_address_links(web_address_source(*doc));
}

}  // namespace zantorel::engine
