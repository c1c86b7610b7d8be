// The form's page list, the pages of widgets and the tab order.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "objects.hpp"
#include "widget_pages.hpp"

namespace zantorel::forms {

namespace {

constexpr std::size_t kMaxPageNodes = 1'000'000;

enum class PageTabs : std::uint8_t { Rows, Columns, Annotations };

struct TabEntry {
    geom::Rect rect;
    std::size_t field = 0;
    std::size_t widget = 0;
    std::size_t position = std::numeric_limits<std::size_t>::max();
};

// A key whose integer order is the total order of the doubles.
std::int64_t total_order_key(double value) {
    const auto bits = std::bit_cast<std::int64_t>(value);
    return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

PageTabs page_tab_order(const cos::Document& document, cos::ObjectId page) {
    const detail::Held held = detail::fetch(document, page);
    const cos::Dictionary* dict = held.dict();
    const std::optional<std::string_view> tabs = dict ? dict->get_name("Tabs") : std::nullopt;
    if (tabs == std::optional<std::string_view>("R")) return PageTabs::Rows;
    if (tabs == std::optional<std::string_view>("C")) return PageTabs::Columns;
    return PageTabs::Annotations;
}

// Sorts by the primary edge, cuts the list into bands (an entry joins the band
// while its edge lies within max(2, half the first entry's extent) of the band's
// first entry), and sorts each band by the secondary edge.
template <class Primary, class Extent, class Secondary>
void order_in_bands(std::vector<TabEntry>& entries, Primary primary, Extent extent, Secondary secondary) {
    std::stable_sort(entries.begin(), entries.end(), [&](const TabEntry& a, const TabEntry& b) {
        return total_order_key(primary(a)) < total_order_key(primary(b));
    });
    std::size_t start = 0;
    while (start < entries.size()) {
        const TabEntry& first = entries[start];
        const double reach = std::max(2.0, extent(first) / 2);
        std::size_t end = start + 1;
        while (end < entries.size() && std::fabs(primary(entries[end]) - primary(first)) < reach) ++end;
        std::stable_sort(entries.begin() + std::ptrdiff_t(start), entries.begin() + std::ptrdiff_t(end),
                         [&](const TabEntry& a, const TabEntry& b) {
                             return total_order_key(secondary(a)) < total_order_key(secondary(b));
                         });
        start = end;
    }
}

void order_page_entries(std::vector<TabEntry>& entries, PageTabs order) {
    switch (order) {
        case PageTabs::Annotations:
            std::stable_sort(entries.begin(), entries.end(),
                             [](const TabEntry& a, const TabEntry& b) { return a.position < b.position; });
            return;
        case PageTabs::Rows:
            // Top edge descending, then left edge ascending within a row.
            order_in_bands(
                entries, [](const TabEntry& e) { return -e.rect.y1; },
                [](const TabEntry& e) { return e.rect.y1 - e.rect.y0; }, [](const TabEntry& e) { return e.rect.x0; });
            return;
        case PageTabs::Columns:
            order_in_bands(
                entries, [](const TabEntry& e) { return e.rect.x0; },
                [](const TabEntry& e) { return e.rect.x1 - e.rect.x0; }, [](const TabEntry& e) { return -e.rect.y1; });
            return;
    }
}

}  // namespace

std::vector<cos::ObjectId> form_page_ids(const cos::Document& document) {
    std::vector<cos::ObjectId> pages;
    const std::optional<cos::ObjectId> catalog_id = document.catalog_id();
    if (!catalog_id) return pages;
    const detail::Held catalog = detail::fetch(document, *catalog_id);
    const std::optional<cos::ObjectId> root = catalog.dict() ? catalog.dict()->get_reference("Pages") : std::nullopt;
    if (!root) return pages;
    std::vector<cos::ObjectId> stack = {*root};
    std::unordered_set<cos::ObjectId> visited;
    while (!stack.empty()) {
        const cos::ObjectId id = stack.back();
        stack.pop_back();
        if (visited.size() >= kMaxPageNodes || !visited.insert(id).second) continue;
        const detail::Held node = detail::fetch(document, id);
        const cos::Dictionary* dict = node.dict();
        if (!dict) continue;
        if (dict->contains_key("Kids") && dict->get_name("Type") != std::optional<std::string_view>("Page")) {
            const detail::Resolved kids = detail::entry(document, *dict, "Kids");
            if (const cos::Array* array = kids.array())
                for (auto it = array->rbegin(); it != array->rend(); ++it)
                    if (const auto kid = it->as_reference()) stack.push_back(*kid);
            continue;
        }
        pages.push_back(id);
    }
    return pages;
}

namespace detail {

WidgetPlacement place_widgets(const cos::Document& document, const std::vector<cos::ObjectId>& pages) {
    WidgetPlacement placement;
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const Held page = fetch(document, pages[index]);
        const cos::Dictionary* dict = page.dict();
        if (!dict) continue;
        const Resolved annots = entry(document, *dict, "Annots");
        const cos::Array* array = annots.array();
        if (!array) continue;
        for (std::size_t position = 0; position < array->size(); ++position) {
            const auto id = (*array)[position].as_reference();
            if (!id) continue;
            if (placement.page.emplace(*id, index).second) placement.position.emplace(*id, position);
        }
    }
    return placement;
}

IdIndex page_indices(const std::vector<cos::ObjectId>& pages) {
    IdIndex indices;
    for (std::size_t i = 0; i < pages.size(); ++i) indices.emplace(pages[i], i);
    return indices;
}

void assign_tab_order(const cos::Document& document, const std::vector<cos::ObjectId>& pages,
                      const WidgetPlacement& placement, std::vector<FormField>& fields) {
    std::vector<std::vector<TabEntry>> by_page(pages.size());
    for (std::size_t f = 0; f < fields.size(); ++f) {
        for (std::size_t w = 0; w < fields[f].widgets.size(); ++w) {
            FieldWidget& widget = fields[f].widgets[w];
            widget.tab_order.reset();
            if (!widget.page || *widget.page >= pages.size()) continue;
            TabEntry entry{widget.rect, f, w};
            if (const auto found = placement.position.find(widget.id); found != placement.position.end())
                entry.position = found->second;
            by_page[*widget.page].push_back(entry);
        }
    }
    std::size_t next = 0;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        std::vector<TabEntry>& entries = by_page[page];
        if (entries.empty()) continue;
        order_page_entries(entries, page_tab_order(document, pages[page]));
        for (const TabEntry& entry : entries) fields[entry.field].widgets[entry.widget].tab_order = next++;
    }
}

}  // namespace detail

}  // namespace zantorel::forms
