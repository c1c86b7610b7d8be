#include <gtest/gtest.h>

#include <optional>

#include "zantorel/gui/canvas/page_selection.hpp"

namespace zantorel::gui::canvas {
namespace {

using Pages = std::vector<std::size_t>;

TEST(PageSelection, SelectionsAndTheirShortestText) {
    const struct {
        std::string_view text;
        std::size_t count;
        Pages pages;
        std::string_view formatted;
    } cases[] = {
        {"", 5, {}, ""},
        {" ,; , ", 5, {}, ""},
        {"+3", 5, {2}, "3"},
        {"3,1,2, 2-3", 5, {0, 1, 2}, "1-3"},
        {"9-4, 1;1", 10, {0, 3, 4, 5, 6, 7, 8}, "1, 4-9"},
        {" 1 - 2 ;\t5", 5, {0, 1, 4}, "1-2, 5"},
    };
    for (const auto& c : cases) {
        auto pages = parse_page_selection(c.text, c.count);
        ASSERT_TRUE(pages) << c.text << ": " << pages.error().message();
        EXPECT_EQ(*pages, c.pages) << c.text;
        EXPECT_EQ(format_page_ranges(*pages), c.formatted) << c.text;
    }
    EXPECT_EQ(format_page_ranges(Pages{0, 1, 2, 5, 7, 8}), "1-3, 6, 8-9");
}

TEST(PageSelection, ErrorsNameTheOffendingPiece) {
    const struct {
        std::string_view text;
        std::size_t count;
        std::string_view message;
    } cases[] = {
        {"2", 1, "page 2 is out of range (1\u20131)"},
        {"0", 10, "page 0 is out of range (1\u201310)"},
        {"-3", 10, " is not a page number or label"},
        {"3-", 10, " is not a page number or label"},
        {"1-2-3", 10, "2-3 is not a page number or label"},
        {"1, x ", 10, "x is not a page number or label"},
        {"1 - x", 10, " x is not a page number or label"},
        {"+", 10, "+ is not a page number or label"},
        {"99999999999999999999999", 10, "99999999999999999999999 is not a page number or label"},
        {"4-12", 10, "page 12 is out of range (1\u201310)"},
    };
    for (const auto& c : cases) {
        auto pages = parse_page_selection(c.text, c.count);
        ASSERT_FALSE(pages) << c.text;
        EXPECT_EQ(pages.error().message(), c.message) << c.text;
    }
}

// A token is read without the white space around it, every character of the Unicode
// White_Space property counted; a refused token is named as it was typed.
TEST(PageSelection, ATokenIsReadWithoutUnicodeWhiteSpaceAroundIt) {
    const struct {
        std::string_view token;
        std::optional<std::size_t> index;
    } cases[] = {
        {"\u00a07\u00a0", 6}, {"\u30007\u3000", 6}, {"\u2003 +3\t", 2}, {"\u0085" "007", 6},
        {"\u00a0x\u00a0", std::nullopt}, {"\u200b" "7", std::nullopt}, {"\u00a0-3", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto page = parse_page_number(c.token, 10);
        if (c.index) {
            EXPECT_EQ(page.value_or(99), *c.index) << c.token;
        } else {
            ASSERT_FALSE(page) << c.token;
            EXPECT_EQ(page.error(), (PageRangeError{PageRangeError::Kind::NotAPage, 0, 0, std::string(c.token)}));
        }
    }
    EXPECT_EQ(parse_page_selection("1,\u00a02\u3000", 5).value_or(Pages{}), Pages({0, 1}));
}

TEST(PageSelection, TheAllowanceIsCheckedBeforeARangeIsExpanded) {
    constexpr std::size_t million = 1'000'000;
    auto all = parse_page_selection("1-1000000", million);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), million);
    auto more = parse_page_selection("1-1000000, 1", million);
    ASSERT_FALSE(more);
    EXPECT_EQ(more.error(), (PageRangeError{PageRangeError::Kind::NotAPage, 0, 0, "1"}));

    // A range of every page of an enormous document is refused without building it.
    const std::size_t huge = std::size_t(1) << 40;
    auto refused = parse_page_selection("1-" + std::to_string(huge), huge);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "1-" + std::to_string(huge));
}

TEST(PageSelection, AnOverlongTextShowsItsFirstEightyCharacters) {
    std::string text = "\u00e9";  // two bytes: the excerpt must not split it
    while (text.size() <= kMaxPageSelectionBytes) text += "\u00e9";
    auto pages = parse_page_selection(text, 10);
    ASSERT_FALSE(pages);
    std::string expected;
    for (int i = 0; i < 80; ++i) expected += "\u00e9";
    EXPECT_EQ(pages.error().text, expected);

    std::string limit(kMaxPageSelectionBytes, ' ');
    limit.back() = '1';
    EXPECT_TRUE(parse_page_selection(limit, 1)) << "16,384 bytes are still read";
}

}  // namespace
}  // namespace zantorel::gui::canvas
