// Page selection, text selection and find.
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {
namespace {


DocumentTab tab_of(std::size_t n) { return DocumentTab(DocId{1}, pages_of(n), ViewOptions{}); }

const Modifiers kShift = Modifiers::make_shift();
const Modifiers kCtrl = Modifiers::make_command();

TEST(PageSelection, Clicks) {
    DocumentTab tab = tab_of(10);
    tab.current_page = 2;
    tab.click_page(5, kShift, false);  // no anchor: from the current page
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{2, 3, 4, 5}));
    EXPECT_FALSE(tab.selection_anchor);
    tab.click_page(0, kShift, false);
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{0, 1, 2}));

    tab.click_page(7, {}, false);
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{7}));
    EXPECT_EQ(tab.selection_anchor, 7u);
    tab.click_page(7, kCtrl, true);  // the only selected page: the selection empties
    EXPECT_TRUE(tab.selected_pages.empty());
    tab.click_page(4, kCtrl, true);  // thumbnails panel: the current page joins
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{2, 4}));
    tab.click_page(9, kShift, false);  // from the anchor 4
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{4, 5, 6, 7, 8, 9}));
    tab.click_page(10, {}, false);  // beyond the document
    EXPECT_EQ(tab.selected_pages.size(), 6u);
    Modifiers both = kShift;
    both.command = true;
    tab.click_page(5, both, false);  // Shift wins
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{4, 5}));
}

TEST(PageSelection, ListsAllAndCurrent) {
    DocumentTab tab = tab_of(10);
    EXPECT_EQ(tab.selected_or_current_pages(), (std::vector<std::size_t>{0}));
    const std::vector<std::size_t> asked{5, 2, 99, 5};
    tab.select_pages(asked);
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{2, 5}));
    EXPECT_EQ(tab.current_page, 2u);
    EXPECT_TRUE(tab.back.empty());
    EXPECT_FALSE(tab.scroll_target);
    EXPECT_EQ(tab.selected_or_current_pages(), (std::vector<std::size_t>{2, 5}));

    EXPECT_FALSE(tab.select_all());  // no text on the current page
    tab.page_texts[2] = text_of({"ab", "c"});
    EXPECT_TRUE(tab.select_all());
    EXPECT_EQ(tab.text_selection, (PageTextSelection{2, GlyphRange{0, 2}}));
    EXPECT_EQ(tab.selected_text(), "ab\nc");

    tab.organize = true;
    EXPECT_TRUE(tab.select_all());
    EXPECT_EQ(tab.selected_pages.size(), 10u);
    EXPECT_EQ(tab.selection_anchor, 2u);
    DocumentTab empty = tab_of(0);
    empty.organize = true;
    EXPECT_FALSE(empty.select_all());
    EXPECT_FALSE(empty.selection_anchor);
}

TEST(TextSelection, RangesRectanglesAndQuads) {
    const auto text = text_of({"abcd efgh", "ijkl"});
    // Glyphs 3 to 7, whichever end came first.
    EXPECT_EQ(selection_text(*text, GlyphRange{7, 3}), "d efgh");
    EXPECT_EQ(selection_text(*text, GlyphRange{3, 7}), "d efgh");
    EXPECT_EQ(selection_rects(*text, GlyphRange{6, 9}).size(), 2u);  // two lines
    EXPECT_EQ(selection_text(*text, GlyphRange{0, std::numeric_limits<std::uint64_t>::max()}), "abcd efgh\nijkl");
    // The glyphs whose centres lie in the rectangle: "ab" on the first line, "ij" below.
    EXPECT_EQ(selection_text(*text, GlyphBox{{0, 100, 20, 140}}), "ab\nij");
    EXPECT_EQ(selection_rects(*text, GlyphBox{{0, 100, 20, 140}}).size(), 2u);

    // Quadrilaterals undo the page's own rotation.
    PageGeometry turned;
    turned.page_box = {0, 0, 600, 800};
    turned.size = {800, 600};
    turned.rotation = 90;
    const std::vector<PageGeometry> pages{turned};
    DocumentTab tab(DocId{1}, pages, ViewOptions{});
    EXPECT_FALSE(tab.text_selection_quads(pages));
    tab.page_texts[0] = text_of({"ab"});
    tab.text_selection = PageTextSelection{0, GlyphRange{0, 1}};
    const auto quads = tab.text_selection_quads(pages);
    ASSERT_TRUE(quads);
    ASSERT_EQ(quads->second.size(), 1u);
    // The run's box (0, 100)-(20, 112) in displayed units; displayed (x, y) on a page
    // turned a quarter is PDF (y, x) scaled onto the box: top-left (0, 100) -> (75, 0).
    const DocumentTab::Quad& q = quads->second[0];
    EXPECT_NEAR(q[0].first, 100 * 600.0 / 600, 1e-3);
    EXPECT_NEAR(q[0].second, 0, 1e-3);
    EXPECT_NEAR(q[3].first, 112, 1e-3);
    EXPECT_NEAR(q[3].second, 20, 1e-3);
    tab.text_selection = PageTextSelection{3, GlyphRange{0, 1}};
    EXPECT_FALSE(tab.text_selection_quads(pages));  // beyond the page list
}

TEST(Find, BlankQueriesAndCachedTextsOnly) {
    DocumentTab tab = tab_of(3);
    tab.run_find();  // the find bar is closed: nothing
    EXPECT_FALSE(tab.find);
    tab.page_texts[1] = text_of({"alpha beta", "Alpha"});
    tab.find = find_state("   ", "", {{0, 0, 1}}, 3);
    tab.run_find();
    EXPECT_TRUE(tab.find->hits.empty());
    EXPECT_FALSE(tab.find->current);
    EXPECT_EQ(tab.find->searched_query, "   ");

    tab.find->query = "alpha";
    tab.run_find();
    EXPECT_EQ(tab.find->hits, (std::vector<FindHit>{{1, 0, 5}, {1, 9, 14}}));
    EXPECT_EQ(tab.find->current, 0u);
    EXPECT_EQ(tab.current_page, 1u);
    tab.find->case_sensitive = true;
    tab.run_find();
    EXPECT_EQ(tab.find->hits, (std::vector<FindHit>{{1, 0, 5}}));
}

TEST(Find, CurrentHitWrapsAndShowsAboutSixtyPointsDown) {
    DocumentTab tab = tab_of(6);
    tab.page_texts[1] = text_of({"x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x"});
    tab.page_texts[4] = text_of({"y x"});
    tab.find = find_state("x");
    tab.current_page = 2;
    tab.run_find();
    EXPECT_EQ(tab.find->current, 12u);  // the hit on page 4
    EXPECT_EQ(tab.current_page, 4u);
    EXPECT_TRUE(tab.back.empty());
    // Its glyph's top is at 100 points: (100 - 60) / 792.
    ASSERT_TRUE(tab.scroll_target);
    EXPECT_EQ(tab.scroll_target->page, 4u);
    EXPECT_FLOAT_EQ(tab.scroll_target->fraction, 40.0f / 792);

    tab.current_page = 5;
    tab.run_find();
    EXPECT_EQ(tab.find->current, 0u);  // nothing after page 5: the first hit
    tab.step_find_hit(false);
    EXPECT_EQ(tab.find->current, 12u);  // backward from the first goes to the last
    tab.step_find_hit(true);
    EXPECT_EQ(tab.find->current, 0u);
    tab.step_find_hit(true);
    // Page 1's eleventh line is 300 points down: (320 - 60) / 792.
    tab.find->current = 11;
    tab.step_find_hit(false);
    EXPECT_EQ(tab.find->current, 10u);
    EXPECT_FLOAT_EQ(tab.scroll_target->fraction, (300.0f - 60) / 792);

    tab.show_current_hit(1);
    EXPECT_EQ(tab.scroll_target->page, 1u);
}

TEST(Find, ArrivingTextsReplaceTheirPagesHitsInPlace) {
    DocumentTab tab = tab_of(6);
    tab.page_texts[1] = text_of({"ab ab"});
    tab.page_texts[4] = text_of({"ab"});
    tab.find = find_state("ab");
    tab.current_page = 3;
    tab.run_find();
    ASSERT_EQ(tab.find->current, 2u);

    // Page 2's text arrives: its hits go between pages 1 and 4, the current hit stays.
    tab.scroll_target.reset();
    tab.page_texts[2] = text_of({"xab ab ab"});
    tab.refresh_find_hits(2);
    const std::vector<FindHit> want{{1, 0, 2}, {1, 2, 4}, {2, 1, 3}, {2, 3, 5}, {2, 5, 7}, {4, 0, 2}};
    EXPECT_EQ(tab.find->hits, want);
    EXPECT_EQ(tab.find->current, 5u);
    EXPECT_FALSE(tab.scroll_target);  // a current hit existed: no scrolling

    // The same list as a search from scratch gives.
    DocumentTab fresh = tab_of(6);
    fresh.page_texts = tab.page_texts;
    fresh.find = find_state("ab");
    fresh.run_find();
    EXPECT_EQ(fresh.find->hits, want);

    // The current hit's own page read again keeps it current.
    tab.refresh_find_hits(4);
    EXPECT_EQ(tab.find->hits, want);
    EXPECT_EQ(tab.find->current, 5u);

    // A failed page loses its hits; the current one is chosen again without scrolling.
    tab.page_texts.erase(4);
    tab.forget_find_hits(4);
    EXPECT_EQ(tab.find->hits.size(), 5u);
    EXPECT_EQ(tab.find->current, 0u);
    EXPECT_FALSE(tab.scroll_target);

    // With no current hit, the first text that brings one scrolls there; a second does not.
    DocumentTab waiting = tab_of(6);
    waiting.find = find_state("ab");
    waiting.run_find();
    waiting.page_texts[3] = text_of({"ab"});
    waiting.refresh_find_hits(3);
    EXPECT_EQ(waiting.find->current, 0u);
    EXPECT_EQ(waiting.current_page, 3u);
    ASSERT_TRUE(waiting.scroll_target);
    waiting.scroll_target.reset();
    waiting.page_texts[0] = text_of({"ab"});
    waiting.refresh_find_hits(0);
    EXPECT_FALSE(waiting.scroll_target);
    EXPECT_EQ(waiting.find->hits[waiting.find->current.value()].page, 3u);
}

}  // namespace
}  // namespace zantorel::gui::canvas
