// Page selection, text selection, and finding text in the cached page texts.
#include <algorithm>
#include <limits>
#include <set>

#include "zantorel/base/text.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {

namespace {

constexpr float kHitTopMargin = 60.0f;  // points between the viewport's top and a shown hit

// The range's glyphs as [first, end).
std::pair<std::size_t, std::size_t> glyph_span(const GlyphRange& r) {
    const std::uint64_t lo = std::min(r.start, r.end);
    const std::uint64_t hi = std::max(r.start, r.end);
    const std::uint64_t end = hi == std::numeric_limits<std::uint64_t>::max() ? hi : hi + 1;
    return {static_cast<std::size_t>(lo), static_cast<std::size_t>(end)};
}

bool searching(const FindState& f) { return !base::trim_ascii(f.searched_query).empty(); }

std::vector<FindHit> hits_on(std::size_t page, const PageText& text, const FindState& f) {
    std::vector<FindHit> out;
    for (const auto& [start, end] : text.find_all(f.searched_query, f.case_sensitive, f.whole_words))
        out.push_back(FindHit{page, start, end, start < text.glyphs.size() ? text.glyphs[start].box()[1] : 0.0f});
    return out;
}

std::vector<FindHit> hits_on(std::size_t page, const render::SearchText& text, const FindState& f) {
    std::vector<FindHit> out;
    for (const auto& [start, end] : text.find_all(f.searched_query, f.case_sensitive, f.whole_words))
        out.push_back(FindHit{page, start, end, text.top_of(start)});
    return out;
}

void mark_searched(FindState& f, std::size_t page) {
    if (f.searched_pages.size() <= page) f.searched_pages.resize(page + 1, false);
    f.searched_pages[page] = true;
}

// The first hit on or after `page`, else the first of all.
std::optional<std::size_t> first_hit_from(const std::vector<FindHit>& hits, std::size_t page) {
    if (hits.empty()) return std::nullopt;
    const auto it = std::ranges::find_if(hits, [page](const FindHit& h) { return h.page >= page; });
    return it == hits.end() ? 0 : static_cast<std::size_t>(it - hits.begin());
}

}  // namespace

void PageViewRecord::click_page(std::size_t page, Modifiers modifiers, bool add_current) {
    if (page >= page_count) return;
    if (modifiers.shift) {
        const std::size_t a = selection_anchor.value_or(current_page);
        selected_pages.clear();
        for (std::size_t p = std::min(a, page); p <= std::max(a, page); ++p) selected_pages.insert(p);
        return;
    }
    if (modifiers.command) {
        if (add_current && selected_pages.empty() && page != current_page) selected_pages.insert(current_page);
        if (!selected_pages.erase(page)) selected_pages.insert(page);
        selection_anchor = page;
        return;
    }
    selected_pages = {page};
    selection_anchor = page;
}

void PageViewRecord::select_pages(std::span<const std::size_t> pages) {
    selected_pages.clear();
    for (std::size_t p : pages)
        if (p < page_count) selected_pages.insert(p);
    if (!selected_pages.empty()) set_current(*selected_pages.begin());
}

bool DocumentTab::select_all() {
    if (organize) {
        selected_pages.clear();
        for (std::size_t p = 0; p < page_count; ++p) selected_pages.insert(p);
        selection_anchor = page_count > 0 ? std::optional(current_page) : std::nullopt;
        return page_count > 0;
    }
    const auto text = page_texts.find(current_page);
    if (text == page_texts.end() || !text->second || text->second->glyphs.empty()) return false;
    text_selection = PageTextSelection{current_page, GlyphRange{0, text->second->glyphs.size() - 1}};
    return true;
}

std::vector<std::size_t> PageViewRecord::selected_or_current_pages() const {
    if (selected_pages.empty()) return {current_page};
    return {selected_pages.begin(), selected_pages.end()};
}

std::string selection_text(const PageText& text, const TextSelection& selection) {
    if (const auto* range = std::get_if<GlyphRange>(&selection)) {
        const auto [first, end] = glyph_span(*range);
        return text.text_between(first, end);
    }
    const std::vector<std::size_t> inside = text.glyphs_in_rect(std::get<GlyphBox>(selection).rect);
    return text.selection_text(inside);
}

std::vector<render::TextRect> selection_rects(const PageText& text, const TextSelection& selection) {
    if (const auto* range = std::get_if<GlyphRange>(&selection)) {
        const auto [first, end] = glyph_span(*range);
        return text.range_rects(first, end);
    }
    const std::vector<std::size_t> inside = text.glyphs_in_rect(std::get<GlyphBox>(selection).rect);
    return text.rects_for_glyphs(inside);
}

std::optional<std::string> DocumentTab::selected_text() const {
    if (!text_selection) return std::nullopt;
    const auto text = page_texts.find(text_selection->page);
    if (text == page_texts.end() || !text->second) return std::nullopt;
    std::string out = selection_text(*text->second, text_selection->selection);
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::pair<std::size_t, std::vector<DocumentTab::Quad>>> DocumentTab::text_selection_quads(
    std::span<const PageGeometry> pages) const {
    if (!text_selection) return std::nullopt;
    const std::size_t page = text_selection->page;
    const auto text = page_texts.find(page);
    if (text == page_texts.end() || !text->second || page >= pages.size()) return std::nullopt;
    std::vector<Quad> quads;
    for (const render::TextRect& r : selection_rects(*text->second, text_selection->selection))
        quads.push_back(pages[page].view_rect_to_pdf_corners(r[0], r[1], r[2], r[3]));
    if (quads.empty()) return std::nullopt;
    return std::pair{page, std::move(quads)};
}

void DocumentTab::run_find() {
    if (!find) return;
    FindState& f = *find;
    f.searched_query = f.query;
    f.hits.clear();
    f.current.reset();
    f.searched_pages.clear();
    if (base::trim_ascii(f.query).empty()) return;
    // The pages go in order and each page's matches come in page order, so the list is
    // born sorted. A page whose text was let go is searched in its search text.
    std::set<std::size_t> pages;
    for (const auto& [page, text] : page_texts)
        if (text) pages.insert(page);
    for (const auto& entry : search_texts) pages.insert(entry.first);
    for (std::size_t page : pages) {
        const auto text = page_texts.find(page);
        std::vector<FindHit> found;
        if (text != page_texts.end() && text->second) {
            found = hits_on(page, *text->second, f);
            if (!search_texts.contains(page)) keep_search_text(*this, page, *text->second);
        } else {
            found = hits_on(page, *search_texts.at(page), f);
        }
        mark_searched(f, page);
        f.hits.insert(f.hits.end(), found.begin(), found.end());
    }
    f.current = first_hit_from(f.hits, current_page);
    if (f.current) scroll_to_hit(f.hits[*f.current]);
}

void DocumentTab::step_find_hit(bool to_forward) {
    if (!find || find->hits.empty()) return;
    const std::size_t n = find->hits.size();
    const std::size_t c = find->current.value_or(0) % n;
    find->current = to_forward ? (c + 1) % n : (c + n - 1) % n;
    scroll_to_hit(find->hits[*find->current]);
}

void DocumentTab::show_current_hit(std::size_t page) {
    if (!find || !find->current || *find->current >= find->hits.size()) return;
    FindHit hit = find->hits[*find->current];
    hit.page = page;
    scroll_to_hit(hit);
}

void DocumentTab::scroll_to_hit(const FindHit& hit) {
    float fraction = 0;
    const auto text = page_texts.find(hit.page);
    const bool held = text != page_texts.end() && text->second && hit.start < text->second->glyphs.size();
    if (hit.page < page_heights.size() && page_heights[hit.page] > 0) {
        const float top = held ? text->second->glyphs[hit.start].box()[1] : hit.top;
        fraction = std::clamp((top - kHitTopMargin) / page_heights[hit.page], 0.0f, 1.0f);
        if (std::isnan(fraction)) fraction = 0;
    }
    if (held) note_text_use(hit.page);
    scroll_target = ScrollTarget{hit.page, fraction};
    set_current(hit.page);
}

void DocumentTab::refresh_find_hits(std::size_t page) {
    if (!find || !searching(*find)) return;
    const auto text = page_texts.find(page);
    std::vector<FindHit> fresh;
    if (text != page_texts.end() && text->second) {
        mark_searched(*find, page);
        fresh = hits_on(page, *text->second, *find);
    }
    replace_page_hits(page, std::move(fresh), true);
}

bool DocumentTab::page_searched(std::size_t page) const {
    return find && page < find->searched_pages.size() && find->searched_pages[page];
}

std::size_t DocumentTab::searched_page_count() const {
    return find ? static_cast<std::size_t>(std::ranges::count(find->searched_pages, true)) : 0;
}

void DocumentTab::note_text_use(std::size_t page) {
    if (page_texts.contains(page)) page_text_uses[page] = ++page_text_clock;
}

void DocumentTab::forget_find_hits(std::size_t page) {
    if (find) replace_page_hits(page, {}, false);
}

void DocumentTab::replace_page_hits(std::size_t page, std::vector<FindHit> fresh, bool may_scroll) {
    FindState& f = *find;
    const bool had_current = f.current.has_value();
    std::optional<std::size_t> remembered;
    if (f.current && *f.current < f.hits.size()) remembered = *f.current;

    // The page's hits sit together in the sorted list: replace that run in place
    // rather than sorting the whole list again.
    const auto first = std::ranges::lower_bound(f.hits, page, {}, &FindHit::page);
    const auto last = std::ranges::upper_bound(first, f.hits.end(), page, {}, &FindHit::page);
    const std::size_t from = static_cast<std::size_t>(first - f.hits.begin());
    const std::size_t to = static_cast<std::size_t>(last - f.hits.begin());
    std::optional<FindHit> on_page;
    if (remembered && *remembered >= from && *remembered < to) on_page = f.hits[*remembered];
    const auto at = f.hits.erase(first, last);
    f.hits.insert(at, fresh.begin(), fresh.end());

    // The current hit keeps its place: before the page's run, after it (moved by the
    // change in the run's length), or in it if the page still has that hit.
    f.current.reset();
    if (on_page) {
        const auto run = std::ranges::subrange(f.hits.begin() + static_cast<std::ptrdiff_t>(from),
                                               f.hits.begin() + static_cast<std::ptrdiff_t>(from + fresh.size()));
        const auto again = std::ranges::find(run, *on_page);
        if (again != run.end()) f.current = static_cast<std::size_t>(again - f.hits.begin());
    } else if (remembered) {
        f.current = *remembered < from ? *remembered : *remembered - (to - from) + fresh.size();
    }
    if (!f.current) f.current = first_hit_from(f.hits, current_page);
    if (may_scroll && !had_current && f.current) scroll_to_hit(f.hits[*f.current]);
}

}  // namespace zantorel::gui::canvas
