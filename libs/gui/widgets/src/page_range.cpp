#include "zantorel/gui/widgets/page_range.hpp"

#include <algorithm>

namespace zantorel::gui {

std::string_view page_subset_label(PageSubset subset) {
    switch (subset) {
        case PageSubset::Even: return "Even pages only";
        case PageSubset::Odd: return "Odd pages only";
        case PageSubset::All: break;
    }
    return "All pages in range";
}

namespace {

bool kept(PageSubset subset, std::uint64_t number) {
    switch (subset) {
        case PageSubset::Even: return number % 2 == 0;
        case PageSubset::Odd: return number % 2 == 1;
        case PageSubset::All: break;
    }
    return true;
}

}  // namespace

std::vector<std::uint64_t> page_range_list(const PageRangeChoice& choice, std::uint64_t page_count) {
    const std::uint64_t first = choice.all_pages ? 1 : std::max<std::uint64_t>(choice.from, 1);
    const std::uint64_t last = choice.all_pages ? page_count : std::min(choice.to, page_count);
    std::vector<std::uint64_t> pages;
    if (first > last) return pages;
    pages.reserve(choice.subset == PageSubset::All ? last - first + 1 : (last - first) / 2 + 1);
    for (std::uint64_t n = first; n <= last; ++n)
        if (kept(choice.subset, n)) pages.push_back(n - 1);
    return pages;
}

void widen_single_page_range(PageRangeChoice& choice, std::uint64_t page_count) {
    if (choice.from == 1 && choice.to == 1) choice.to = std::max<std::uint64_t>(page_count, 1);
}

}  // namespace zantorel::gui
