// The search panel's status line and its result lines.
#include <gtest/gtest.h>

#include "zantorel/gui/pagetools/search.hpp"

namespace zantorel::gui::pagetools {
namespace {

TEST(SearchPanel, StatusLineFollowsMatchesAndProgress) {
    const struct { std::string_view query; std::size_t matches, done, pages; std::string_view want; } cases[] = {
        {"  \t", 0, 3, 10, ""},
        {"pgf", 0, 3, 10, "Searching\u2026 3 of 10 pages"},
        {"pgf", 1, 3, 10, "1 instance (searching\u2026 3 of 10 pages)"},
        {"pgf", 1, 10, 10, "1 instance"},
        {"pgf", 0, 10, 10, "0 instances"},
        {"the", 2500, 10, 10, "2500 instances"},
    };
    for (const auto& c : cases) EXPECT_EQ(search_status_text(c.query, c.matches, c.done, c.pages), c.want) << c.want;
}

TEST(SearchPanel, ResultTextIsOneLineOfWords) {
    EXPECT_EQ(one_line("  one\ttwo\n\nthree \u00a0 four "), "one two three four");
    EXPECT_EQ(one_line("\n"), "");
}

TEST(SearchPanel, AtMostTwoThousandLinesWithHeadingsPerPage) {
    canvas::FindState find;
    for (std::size_t i = 0; i < 2500; ++i) find.hits.emplace_back(i / 1000, i % 1000, i % 1000 + 1);
    const std::vector<SearchLine> lines = search_lines(find, {});
    ASSERT_EQ(lines.size(), kSearchLines);
    EXPECT_TRUE(lines[0].heading);
    EXPECT_FALSE(lines[1].heading);
    EXPECT_TRUE(lines[1000].heading);
    EXPECT_EQ(lines[1000].page, 1u);
    EXPECT_FALSE(lines[0].text_known);  // pages without cached text show only their heading
}

// A page of one line: the letters of `text`, one glyph each, spaces as word breaks.
std::shared_ptr<const render::PageText> one_line_page(std::string_view text) {
    auto page = std::make_shared<render::PageText>();
    bool gap = false;
    for (char c : text) {
        if (c == ' ') {
            gap = true;
            continue;
        }
        page->glyphs.push_back({std::string(1, c)});
        page->lines.push_back(0);
        page->space_before.push_back(gap);
        gap = false;
    }
    return page;
}

TEST(SearchPanel, ContextIsThirtySixCharactersEachSide) {
    std::map<std::size_t, std::shared_ptr<const render::PageText>> texts;
    texts[0] = one_line_page(std::string(50, 'a') + "pgf" + std::string(50, 'b'));
    canvas::FindState find;
    find.hits = {canvas::FindHit(0, 50, 53), canvas::FindHit(0, 0, 2), canvas::FindHit(0, 100, 400)};
    const std::vector<SearchLine> lines = search_lines(find, texts);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].before, std::string(36, 'a'));
    EXPECT_EQ(lines[0].match, "pgf");
    EXPECT_EQ(lines[0].after, std::string(36, 'b'));
    EXPECT_EQ(lines[1].before, "");  // a match at the start of the page
    EXPECT_EQ(lines[1].match, "aa");
    EXPECT_EQ(lines[2].match, "bbb");  // cut at the page's end
    EXPECT_EQ(lines[2].after, "");
}

}  // namespace
}  // namespace zantorel::gui::pagetools
