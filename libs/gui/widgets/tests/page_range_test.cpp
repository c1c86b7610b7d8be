#include <gtest/gtest.h>

#include "window.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/widgets/page_range.hpp"

namespace zantorel::gui {
namespace {

using Pages = std::vector<std::uint64_t>;

TEST(PageRange, ListsThePagesOfAChoice) {
    struct Case {
        PageRangeChoice choice;
        std::uint64_t count;
        Pages want;
    };
    const Case cases[] = {
        {{1, 1, PageSubset::All, true}, 1, {0}},
        {{1, 1, PageSubset::All, false}, 1, {0}},
        {{1, 1, PageSubset::Even, true}, 1, {}},
        {{1, 1, PageSubset::Odd, true}, 5, {0, 2, 4}},
        {{2, 5, PageSubset::Even, false}, 5, {1, 3}},
        {{2, 5, PageSubset::Odd, false}, 5, {2, 4}},
        {{4, 2, PageSubset::All, false}, 5, {}},       // nothing clamps one bound to the other
        {{3, 99, PageSubset::All, false}, 4, {2, 3}},  // to is cut to the page count
        {{0, 2, PageSubset::All, false}, 4, {0, 1}},   // from 0 counts as 1
        {{1, 1, PageSubset::All, true}, 0, {}},
        {{1, 3, PageSubset::Even, true}, 4, {1, 3}},   // the subset applies with all pages too
    };
    for (const Case& c : cases) EXPECT_EQ(page_range_list(c.choice, c.count), c.want) << c.choice.from << ".." << c.choice.to;
}

TEST(PageRange, WidensOnlyAFreshSinglePageRange) {
    PageRangeChoice choice;
    widen_single_page_range(choice, 12);
    EXPECT_EQ(choice.to, 12u);
    choice.to = 1;  // the user asks for page 1 alone: kept until the page count changes
    PageRangeChoice other{2, 3, PageSubset::All, false};
    widen_single_page_range(other, 12);
    EXPECT_EQ(other.to, 3u);
    PageRangeChoice empty;
    widen_single_page_range(empty, 0);
    EXPECT_EQ(empty.to, 1u);
}

TEST(PageRange, DrawingTheRowKeepsPageOneAlone) {
    testing::Harness h;
    PageRangeChoice choice{1, 1, PageSubset::All, false};
    auto draw = testwin::in_window([&](Context& ctx) { page_range_row(ctx, choice, 9); });
    for (int i = 0; i < 3; ++i) h.frame(draw);
    EXPECT_EQ(choice, (PageRangeChoice{1, 1, PageSubset::All, false}));
    EXPECT_EQ(page_range_list(choice, 9), Pages{0});
}

}  // namespace
}  // namespace zantorel::gui
