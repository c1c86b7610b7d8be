// The find bar's counter and its requests.
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "zantorel/gui/canvas/find_bar.hpp"

namespace zantorel::gui::canvas {
namespace {

TEST(FindBar, CounterText) {
    struct Case {
        std::string_view query;
        std::size_t hits;
        std::optional<std::size_t> current;
        std::size_t searched, pages;
        std::string_view shown;
    };
    const Case cases[]{
        {"   ", 0, std::nullopt, 1, 4, ""},
        {"", 3, 1, 4, 4, ""},
        {"pgf", 12, std::nullopt, 5, 40, "0 of 12+"},
        {"pgf", 12, 3, 40, 40, "4 of 12"},
        {" pgf ", 0, std::nullopt, 3, 40, "Searching\u2026 3/40"},
        {"pgf", 0, std::nullopt, 40, 40, "No matches"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_counter_text(c.query, c.hits, c.current, c.searched, c.pages), c.shown) << c.query;
}

TEST(FindBar, RequestsCloseAndStep) {
    DocumentTab tab(DocId{1}, pages_of(3), ViewOptions{});
    tab.page_texts[0] = text_of({"ab"});
    tab.text_failed.insert(2);
    EXPECT_EQ(pages_searched(tab), 2u);
    tab.find = FindState{};
    tab.find->hits = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    tab.find->current = 2;
    apply_find_bar(tab, {FindStep::Next, false});
    EXPECT_EQ(tab.find->current, 0u) << "wraps around";
    apply_find_bar(tab, {FindStep::Previous, false});
    EXPECT_EQ(tab.find->current, 2u);
    apply_find_bar(tab, {FindStep::None, true});
    EXPECT_FALSE(tab.find);
}

}  // namespace
}  // namespace zantorel::gui::canvas
