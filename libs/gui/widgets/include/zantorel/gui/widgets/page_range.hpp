// The page-range row of the page marks and export dialogs: all pages or pages from..to,
// each narrowed to the even or odd page numbers, and the 0-based page list it gives.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zantorel::gui {

class Context;

// Even and odd refer to the 1-based page number.
enum class PageSubset : std::uint8_t { All = 0, Even = 1, Odd = 2 };
inline constexpr std::array<PageSubset, 3> kPageSubsets{PageSubset::All, PageSubset::Even, PageSubset::Odd};
// "All pages in range", "Even pages only", "Odd pages only" (English; translated when shown).
std::string_view page_subset_label(PageSubset subset);

struct PageRangeChoice {
    std::uint64_t from = 1;  // 1-based
    std::uint64_t to = 1;    // 1-based
    PageSubset subset = PageSubset::All;
    bool all_pages = true;
    friend bool operator==(const PageRangeChoice&, const PageRangeChoice&) = default;
};

// The 0-based indices the choice names in a document of `page_count` pages, ascending:
// all pages, or from (0 counts as 1) to the smaller of `to` and the page count, then the
// subset. Empty when the first page is past the last.
std::vector<std::uint64_t> page_range_list(const PageRangeChoice& choice, std::uint64_t page_count);

// A fresh range 1 to 1 widened to the whole document (at least 1). The dialogs call it
// when they open on a document and when its page count changes, so that the user can
// still choose page 1 alone afterwards.
void widen_single_page_range(PageRangeChoice& choice, std::uint64_t page_count);

// The row: "All pages" / "Pages from" with two drag values over 1..=page count (at
// least 1), disabled while all pages are chosen, and the "Subset" drop-down `mark-subset`.
void page_range_row(Context& ctx, PageRangeChoice& choice, std::uint64_t page_count);

}  // namespace zantorel::gui
