// The thumbnail column, its selection rules, drops and deletes.
#include "zantorel/gui/panels/pages.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/gui/canvas/organise.hpp"

namespace zantorel::gui::panels {

float thumbnail_width(float available) { return std::max(1.0f, std::min(available - 40, 150.0f)); }

void lay_out_column(ThumbnailColumn& column, std::span<const engine::PageRecord> pages, engine::DocId doc,
                    std::uint64_t revision, float width, float caption, float gap) {
    if (column.filled && column.doc == doc && column.revision == revision && column.width == width &&
        column.caption == caption && column.gap == gap && column.tops.size() == pages.size())
        return;
    column = ThumbnailColumn{revision, doc, width, caption, gap, {}, {}, 0, true};
    column.tops.reserve(pages.size());
    column.heights.reserve(pages.size());
    float y = 0;
    for (const engine::PageRecord& page : pages) {
        const double w = std::max(page.width, 1.0), h = std::max(page.height, 0.0);
        const float area = static_cast<float>(h * width / w) + 16;
        column.tops.push_back(y);
        column.heights.push_back(area);
        y += area + caption + gap;
    }
    column.total = y;
}

PageRange pages_near(const ThumbnailColumn& column, float top, float bottom, float margin) {
    const float from = top - margin, to = bottom + margin;
    // The first page whose block ends below `from`, then every page that starts above `to`.
    const auto first = std::upper_bound(column.tops.begin(), column.tops.end(), from) - column.tops.begin();
    std::size_t start = first > 0 ? static_cast<std::size_t>(first - 1) : 0;
    while (start < column.tops.size() && column.tops[start] + column.heights[start] + column.caption < from) ++start;
    const auto end = std::lower_bound(column.tops.begin(), column.tops.end(), to) - column.tops.begin();
    return {start, std::max(start, static_cast<std::size_t>(end))};
}

std::optional<std::size_t> drop_index(const ThumbnailColumn& column, float y) {
    const std::size_t n = column.tops.size();
    if (n == 0 || !std::isfinite(y)) return std::nullopt;
    auto centre = [&](std::size_t i) { return column.tops[i] + column.heights[i] / 2; };
    // Centres ascend: the nearest one is beside the first centre at or below y.
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (centre(mid) < y) lo = mid + 1;
        else hi = mid;
    }
    std::size_t nearest = lo >= n ? n - 1 : lo;
    if (lo > 0 && lo < n && y - centre(lo - 1) <= centre(lo) - y) nearest = lo - 1;
    return nearest + (y >= centre(nearest) ? 1 : 0);
}

void drop_pages_at(canvas::DocumentTab& tab, std::span<const std::size_t> dragged, std::size_t p) {
    std::vector<std::size_t> pages(dragged.begin(), dragged.end());
    std::ranges::sort(pages);
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    const std::optional<engine::edits::MovePages> move = canvas::drop_move(pages, p);
    if (!move) return;
    const std::size_t j = static_cast<std::size_t>(move->target), f = pages.size();
    const std::size_t current = tab.current_page;
    if (const auto it = std::ranges::find(pages, current); it != pages.end()) {
        tab.current_page = j + static_cast<std::size_t>(it - pages.begin());
    } else {
        const auto below = static_cast<std::size_t>(std::ranges::count_if(pages, [&](std::size_t q) { return q < current; }));
        std::size_t moved = current - below;
        if (moved >= j) moved += f;
        tab.current_page = moved;
    }
    tab.selected_pages.clear();
    for (std::size_t i = 0; i < f; ++i) tab.selected_pages.insert(j + i);
    tab.pending_edit = *move;
}

std::optional<std::size_t> click_thumbnail(canvas::DocumentTab& tab, std::size_t page, ClickKeys keys) {
    if (keys.shift) {
        const std::size_t anchor = tab.selection_anchor.value_or(tab.current_page);
        tab.selected_pages.clear();
        for (std::size_t i = std::min(anchor, page); i <= std::max(anchor, page); ++i) tab.selected_pages.insert(i);
        return std::nullopt;
    }
    if (keys.command) {
        if (tab.selected_pages.empty() && page != tab.current_page) tab.selected_pages.insert(tab.current_page);
        if (!tab.selected_pages.erase(page)) tab.selected_pages.insert(page);
        tab.selection_anchor = page;
        return std::nullopt;
    }
    tab.selected_pages.clear();
    tab.selection_anchor = page;
    return page;
}

std::vector<std::size_t> start_page_drag(canvas::DocumentTab& tab, std::size_t page) {
    if (tab.selected_pages.contains(page)) return {tab.selected_pages.begin(), tab.selected_pages.end()};
    tab.selected_pages = {page};
    tab.selection_anchor = page;
    return {page};
}

void select_for_menu(canvas::DocumentTab& tab, std::size_t page) {
    if (tab.selected_pages.contains(page)) return;
    tab.selected_pages = {page};
    tab.selection_anchor = page;
}

void clear_page_selection(canvas::DocumentTab& tab) {
    tab.selected_pages.clear();
    tab.selection_anchor = tab.current_page;
}

bool can_delete_selected_pages(const canvas::DocumentTab& tab, std::size_t page_count) {
    const std::vector<std::size_t> pages = tab.selected_or_current_pages();
    return !pages.empty() && pages.size() < page_count;
}

void request_delete_selected_pages(canvas::DocumentTab& tab, std::size_t page_count) {
    std::vector<std::size_t> pages = tab.selected_or_current_pages();
    std::ranges::sort(pages);
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    if (pages.empty() || pages.size() >= page_count) return;
    const std::size_t current = tab.current_page;
    const auto before = static_cast<std::size_t>(std::ranges::count_if(pages, [&](std::size_t p) { return p < current; }));
    const auto floored = [](std::ptrdiff_t v) { return static_cast<std::size_t>(std::max<std::ptrdiff_t>(v, 0)); };
    tab.current_page = std::min(floored(static_cast<std::ptrdiff_t>(page_count - pages.size()) - 1),
                                floored(static_cast<std::ptrdiff_t>(current) - static_cast<std::ptrdiff_t>(before)));
    tab.selected_pages.clear();
    tab.selection_anchor.reset();
    tab.pending_edit = engine::edits::DeletePages{engine::PageList(pages.begin(), pages.end())};
}

}  // namespace zantorel::gui::panels
