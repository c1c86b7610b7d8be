#include "zantorel/gui/chrome/tabs.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zantorel/base/utf8.hpp"

namespace zantorel::gui::chrome {

namespace {

constexpr float kDragScrollEdge = 24;
constexpr float kDragScrollStep = 8;

}  // namespace

std::string short_tab_title(std::string_view title) {
    const base::ByteView bytes = base::as_bytes(title);
    std::size_t end = 0, characters = 0, cut = 0;
    while (end < bytes.size()) {
        if (characters == kTabTitleCharacters - 1) cut = end;
        std::size_t len;
        bool ok;
        base::decode_utf8_at(bytes, end, len, ok);
        end += len;
        if (++characters > kTabTitleCharacters) return std::string(title.substr(0, cut)) + "\u2026";
    }
    return std::string(title);
}

std::optional<float> tab_width_cap(std::span<const float> widths, float available, float spacing, float minimum) {
    if (widths.empty()) return std::nullopt;
    float room = available - spacing * float(widths.size() - 1);
    float total = 0;
    for (float w : widths) total += w;
    if (total <= room) return std::nullopt;
    std::vector<float> sorted(widths.begin(), widths.end());
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t j = 0; j < sorted.size(); ++j) {
        const float share = room / float(sorted.size() - j);
        if (std::isnan(share)) return minimum;
        if (sorted[j] > share) return std::max(share, minimum);
        room -= sorted[j];
    }
    return std::nullopt;
}

TabRowLayout tab_row_layout(std::span<const float> widths, float budget, float spacing) {
    float minimum_total = widths.empty() ? 0 : spacing * float(widths.size() - 1);
    for (float w : widths) minimum_total += std::min(w, kTabMinimumCap);
    TabRowLayout layout;
    layout.budget = budget;
    if (budget < minimum_total) {
        layout.overflow = true;
        layout.budget = std::max(0.f, budget - (spacing + kTabScrollArrowWidth) * 2);
    }
    layout.cap = tab_width_cap(widths, layout.budget, spacing, kTabMinimumCap);
    return layout;
}

float TabScroll::left_target(float spacing) const noexcept { return std::max(offset - (spacing + kTabMinimumCap), 0.f); }

float TabScroll::right_target(float spacing) const noexcept {
    return std::min(offset + spacing + kTabMinimumCap, maximum);
}

std::optional<float> TabScroll::drag_target(float pointer_x, float left, float right) const noexcept {
    if (!(maximum > 0)) return std::nullopt;
    float step = 0;
    if (pointer_x <= left + kDragScrollEdge) step = -kDragScrollStep;
    else if (pointer_x >= right - kDragScrollEdge) step = kDragScrollStep;
    else return std::nullopt;
    return std::min(maximum, std::max(0.f, offset + step));
}

std::size_t tab_drop_target(std::span<const TabExtent> tabs, std::size_t dragged, float pointer_x) {
    std::size_t target = 0;
    for (const TabExtent& tab : tabs)
        if (tab.index != dragged && (tab.left + tab.right) / 2 < pointer_x) ++target;
    return target;
}

std::optional<float> tab_drop_marker_x(std::span<const TabExtent> tabs, std::size_t dragged, std::size_t target,
                                       float spacing) {
    std::vector<const TabExtent*> others;
    std::optional<std::size_t> position;
    for (std::size_t p = 0; p < tabs.size(); ++p) {
        if (tabs[p].index == dragged) position = p;
        else others.push_back(&tabs[p]);
    }
    if (position == target) return std::nullopt;
    if (target == 0) {
        if (others.empty()) return std::nullopt;
        return others.front()->left - spacing / 2;
    }
    if (target > others.size()) return std::nullopt;
    return others[target - 1]->right + spacing / 2;
}

std::optional<TabPlace> cycle_tab(const TabPlaces& places, bool forward) {
    const std::size_t n = places.document_tabs + (places.combine_open ? 1 : 0);
    if (n == 0) return std::nullopt;
    std::optional<std::size_t> current = places.active_tab;
    if (!current && places.combine_open && places.combine_showing) current = n - 1;
    std::size_t next;
    if (!current || *current >= n) next = forward ? 0 : n - 1;
    else if (forward) next = *current + 1 == n ? 0 : *current + 1;
    else next = *current == 0 ? n - 1 : *current - 1;
    if (next < places.document_tabs) return TabPlace{next};
    return TabPlace{std::nullopt};
}

}  // namespace zantorel::gui::chrome
