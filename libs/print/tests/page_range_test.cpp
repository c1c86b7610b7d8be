#include <gtest/gtest.h>

#include "zantorel/print/page_range.hpp"

namespace zantorel::print {
namespace {

using Pages = std::vector<std::uint64_t>;

// Page numbers (1-based) of a parse, or the error message.
std::string parsed(std::uint64_t count, std::optional<std::string_view> text, const PageLabels& labels = {},
                   PageSubset subset = PageSubset::All, bool reverse = false) {
    auto r = parse_page_range(count, text, labels, subset, reverse);
    if (!r) return r.error().message();
    std::string out;
    for (std::uint64_t i : *r) out += (out.empty() ? "" : " ") + std::to_string(i + 1);
    return out;
}

TEST(PageRangeTest, NumbersRangesAndLists) {
    struct Case {
        std::uint64_t count;
        std::optional<std::string_view> text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {3, std::nullopt, "1 2 3"},
        {3, "", "1 2 3"},
        {3, " \u00a0 ", "1 2 3"},
        {3, ",", "there are no pages to print"},
        {10, "0", "page 0 is out of range (1\u201310)"},
        {10, "11", "page 11 is out of range (1\u201310)"},
        {10, "+3", "3"},
        {10, "3a", "3a is not a page number or label"},
        {10, " 1 2 ", "1 2 is not a page number or label"},
        {10, "+", "+ is not a page number or label"},
        {10, "99999999999999999999", "99999999999999999999 is not a page number or label"},
        {10, "-3", "1 2 3"},
        {10, "8-", "8 9 10"},
        {4, "-", "1 2 3 4"},
        {10, "10-8", "10 9 8"},
        {10, "1-3, 2", "1 2 3 2"},
        {10, "2-4; 6", "2 3 4 6"},
        {10, "2-x", "x is not a page number or label"},
        {0, "1", "page 1 is out of range (1\u20130)"},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.count, c.text), c.expected) << (c.text ? *c.text : "(none)");
}

TEST(PageRangeTest, SubsetsAndReversalCountPositionsInTheList) {
    EXPECT_EQ(parsed(10, "2-4; 6", {}, PageSubset::Odd), "2 4");
    EXPECT_EQ(parsed(10, "2-4; 6", {}, PageSubset::Even), "3 6");
    EXPECT_EQ(parsed(10, "2-4; 6", {}, PageSubset::Even, true), "6 3");
    EXPECT_EQ(parsed(10, "5", {}, PageSubset::Even), "there are no pages to print");
}

TEST(PageRangeTest, LabelsWinOverNumbers) {
    const PageLabels roman = {"i", "ii", "1", "2", "3"};
    EXPECT_EQ(parsed(5, "1", roman), "3");
    EXPECT_EQ(parsed(5, "ii-2", roman), "2 3 4");
    EXPECT_EQ(parsed(5, "4", roman), "4");
    EXPECT_EQ(parsed(5, "6", roman), "page 6 is out of range (1\u20135)");
    const PageLabels dashed = {"A-1", "A-2", "A-3", "A-4", "A-5"};
    EXPECT_EQ(parsed(5, "A-2", dashed), "2");
    EXPECT_EQ(parsed(5, "A-2-A-4", dashed), "2 3 4");
    EXPECT_EQ(parsed(5, "A-2 - A-4", dashed), "2 3 4");
    EXPECT_EQ(parsed(5, "A-2-", dashed), "2 3 4 5");
    // No side is a label, so the plain split reports its left side.
    EXPECT_EQ(parsed(5, "A-9", dashed), "A is not a page number or label");
}

TEST(PageRangeTest, ListsTheCallerHas) {
    EXPECT_EQ(pages_from_list(9, {9}, PageSubset::All, false).error().message(), "page 10 is out of range (1\u20139)");
    EXPECT_EQ(pages_from_list(9, {std::numeric_limits<std::uint64_t>::max()}, PageSubset::All, false).error().page(),
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(pages_from_list(9, {4, 2}, PageSubset::All, true), Pages({2, 4}));
    EXPECT_EQ(pages_from_list(9, {}, PageSubset::All, false).error().kind(), PageRangeError::Kind::NoPages);
}

TEST(PageRangeTest, MessagesAndTheirTranslation) {
    EXPECT_EQ(fill_placeholders("page {n} of {x}", {{"{n}", "7"}}), "page 7 of {x}");
    EXPECT_EQ(fill_placeholders("{n}{n} {open", {{"{n}", "{n}"}}), "{n}{n} {open");
    const auto shout = [](std::string_view text) { return "<" + std::string(text) + ">"; };
    EXPECT_EQ(PageRangeError::page_out_of_range(4, 3).localized(shout), "<page 4 is out of range (1\u20133)>");
    EXPECT_EQ(PageRangeError::not_a_page("x").localized(shout), "<x is not a page number or label>");
    EXPECT_EQ(PageRangeError::no_pages().localized(shout), "<there are no pages to print>");
    EXPECT_EQ(PageRangeError::printing("the printer is offline").localized(shout), "the printer is offline");
    EXPECT_EQ(PageRangeError::pdf(cos::CosError::not_pdf()).message(), cos::CosError::not_pdf().message());
}

}  // namespace
}  // namespace zantorel::print
