// Fitting, layout and scroll arithmetic of the page view.
#include <gtest/gtest.h>

#include <cmath>

#include "page_view_fixture.hpp"
#include "zantorel/gui/canvas/layout.hpp"

namespace zantorel::gui::canvas {
namespace {

using testing::uniform_pages;

DocumentTab tab_of(const std::vector<PageGeometry>& pages, FitMode fit = FitMode::None, float zoom = 1) {
    DocumentTab tab(DocId{1}, pages, ViewOptions{zoom, fit, PageLayout::Single, true, false});
    return tab;
}

TEST(Fitting, FitFormulasAndTheirClamps) {
    struct Case {
        const char* name;
        FitMode fit;
        PageLayout layout;
        PageSize page;
        Vec2 view;
        double expected;
    };
    const Case cases[] = {
        {"width, A4 in 1040", FitMode::Width, PageLayout::Single, {595, 842}, {1040, 800}, 900.0 / (595 * 4.0 / 3)},
        {"width, two-up in 240", FitMode::Width, PageLayout::TwoUp, {300, 400}, {240, 800},
         (100.0 - 14) / (300 * 4.0 / 3 * 2)},
        {"page, wide and low", FitMode::Page, PageLayout::Single, {612, 792}, {1400, 500}, (500.0 - 56) / (792 * 4.0 / 3)},
        {"page, narrow and tall", FitMode::Page, PageLayout::Single, {612, 792}, {500, 1400},
         (500.0 - 140) / (612 * 4.0 / 3)},
        {"height", FitMode::Height, PageLayout::Single, {612, 792}, {500, 900}, (900.0 - 56) / (792 * 4.0 / 3)},
        {"none keeps", FitMode::None, PageLayout::Single, {612, 792}, {500, 900}, 2.5},
        {"tiny page clamps to 64", FitMode::Width, PageLayout::Single, {1, 1}, {1440, 900}, 64},
        {"view lower than the margin clamps to 8 %", FitMode::Height, PageLayout::Single, {612, 792}, {500, 20}, 0.08},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(fitted_zoom(c.fit, c.layout, c.page, c.view, 2.5f), c.expected, 1e-5) << c.name;
}

TEST(Fitting, ReferenceSizeIsTheCurrentPageOnlyInSinglePageReading) {
    std::vector<PageGeometry> pages = uniform_pages(3, 600, 800);
    pages[1].size = {1000, 500};
    DocumentTab tab = tab_of(pages);
    EXPECT_EQ(reference_page_size(tab, pages), (PageSize{1000, 800}));
    tab.continuous = false;
    EXPECT_EQ(reference_page_size(tab, pages), (PageSize{600, 800}));
    tab.current_page = 1;
    tab.rotation = 90;
    EXPECT_EQ(reference_page_size(tab, pages), (PageSize{500, 1000}));
    tab.layout = PageLayout::TwoUp;  // two-up reading fits the largest page
    EXPECT_EQ(reference_page_size(tab, pages), (PageSize{800, 1000}));
}

// A tab laid out last frame with pages 0 and 1 drawn around the view's top edge at 100.
DocumentTab resized_tab(const std::vector<PageGeometry>& pages) {
    DocumentTab tab = tab_of(pages, FitMode::Width);
    tab.laid_out = true;
    tab.viewport = {{0, 100}, {800, 700}};
    tab.drawn_pages = {{0, Rect{{70, -300}, {730, 150}}}, {1, Rect{{70, 164}, {730, 614}}}};
    return tab;
}

TEST(Fitting, AFitChangeKeepsThePointAtTheTopEdgeAndCentresIt) {
    const auto pages = uniform_pages(4, 612, 792);
    DocumentTab tab = resized_tab(pages);
    apply_fitted_zoom(tab, 1.5f, {900, 600});
    EXPECT_EQ(tab.zoom, 1.5f);
    ASSERT_TRUE(tab.zoom_anchor);
    EXPECT_EQ(tab.zoom_anchor->page, 0u);
    EXPECT_NEAR(tab.zoom_anchor->fy, 400.0 / 450, 1e-6);
    EXPECT_EQ(tab.zoom_anchor->sy, 0);
    EXPECT_EQ(tab.zoom_anchor->fx, 0.5f);
    EXPECT_EQ(tab.zoom_anchor->sx, 450);

    // The top edge in the gap: the next page keeps its distance below it.
    tab = resized_tab(pages);
    tab.viewport.min.y = 155;
    apply_fitted_zoom(tab, 1.5f, {900, 600});
    EXPECT_EQ(tab.zoom_anchor->page, 1u);
    EXPECT_EQ(tab.zoom_anchor->fy, 0);
    EXPECT_EQ(tab.zoom_anchor->sy, 9);

    // Below every drawn page: the last one's bottom.
    tab = resized_tab(pages);
    tab.viewport.min.y = 700;
    apply_fitted_zoom(tab, 1.5f, {900, 600});
    EXPECT_EQ(tab.zoom_anchor->page, 1u);
    EXPECT_EQ(tab.zoom_anchor->fy, 1);
    EXPECT_EQ(tab.zoom_anchor->sy, 0);

    // Nothing drawn: the current page's top, 28 points down.
    tab = resized_tab(pages);
    tab.drawn_pages.clear();
    tab.current_page = 2;
    apply_fitted_zoom(tab, 1.5f, {900, 600});
    EXPECT_EQ(tab.zoom_anchor, (ZoomAnchor{2, 0.5f, 0, 450, 28}));
}

TEST(Fitting, NoAnchorBeforeTheFirstLayoutWithPendingNavigationOrForATinyChange) {
    const auto pages = uniform_pages(4, 612, 792);
    DocumentTab tab = resized_tab(pages);
    tab.laid_out = false;
    apply_fitted_zoom(tab, 1.5f, {900, 600});
    EXPECT_FALSE(tab.zoom_anchor);
    tab = resized_tab(pages);
    tab.scroll_target = ScrollTarget{3, 0};
    apply_fitted_zoom(tab, 1.5f, {900, 600});
    EXPECT_FALSE(tab.zoom_anchor);
    tab = resized_tab(pages);
    apply_fitted_zoom(tab, tab.zoom + 0.00005f, {900, 600});
    EXPECT_FALSE(tab.zoom_anchor);
}

TEST(Layout, SinglePagesStackCentredWithTheirMargins) {
    const auto pages = uniform_pages(3, 600, 750);
    DocumentTab tab = tab_of(pages, FitMode::None, 0.75f);  // 600 x 750 points drawn
    const PageViewLayout l = lay_out_pages(tab, pages, 1000);
    EXPECT_EQ(l.content_width, 1000);
    ASSERT_EQ(l.page_rects.size(), 3u);
    EXPECT_EQ(l.page_rects[0], (ContentRect{200, 28, 800, 778}));
    EXPECT_EQ(l.page_rects[1].top, 778 + 14);
    EXPECT_EQ(l.content_top, 0);
    EXPECT_EQ(l.content_height, l.page_rects[2].bottom + 28);
    EXPECT_EQ(l.candidate_pages, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_TRUE(l.shown_pages.empty());
    // Wider than the view: the content grows and keeps the side margin.
    const PageViewLayout wide = lay_out_pages(tab, pages, 500);
    EXPECT_EQ(wide.content_width, 600 + 140);
    EXPECT_EQ(wide.page_rects[0].left, 70);
}

TEST(Layout, TwoUpWithCoverPutsTheCoverRightOfTheCentreLine) {
    const auto pages = uniform_pages(5, 300, 400);
    DocumentTab tab = tab_of(pages, FitMode::None, 0.75f);  // 300 x 400 drawn
    tab.layout = PageLayout::TwoUp;
    tab.cover = true;
    const PageViewLayout l = lay_out_pages(tab, pages, 1000);
    EXPECT_EQ(l.page_rects[0].left, 500 + 7);
    EXPECT_EQ(l.page_rects[1].left, (1000 - 614) / 2.0);
    EXPECT_EQ(l.page_rects[2].left, l.page_rects[1].right + 14);
    EXPECT_EQ(l.page_rects[1].top, 28 + 400 + 14);
    EXPECT_EQ(l.page_rects[2].top, l.page_rects[1].top);
    tab.cover = false;
    const PageViewLayout pairs = lay_out_pages(tab, pages, 1000);
    EXPECT_EQ(pairs.page_rects[0].left, 193);  // (1000 - 614) / 2
    EXPECT_EQ(pairs.page_rects[4].left, 350);  // the odd last page alone, centred
}

TEST(Layout, TwoUpRowsCentreShorterPagesVertically) {
    auto pages = uniform_pages(2, 300, 400);
    pages[1].size = {300, 200};
    DocumentTab tab = tab_of(pages, FitMode::None, 0.75f);
    tab.layout = PageLayout::TwoUp;
    const PageViewLayout l = lay_out_pages(tab, pages, 1000);
    EXPECT_EQ(l.page_rects[1].top, 28 + 100);
}

TEST(Layout, PagesShownInPageByPageReading) {
    struct Case {
        PageLayout layout;
        bool cover;
        std::size_t current, count;
        std::vector<std::size_t> shown;
    };
    const Case cases[] = {
        {PageLayout::Single, false, 4, 10, {4}},      {PageLayout::Single, false, 12, 10, {9}},
        {PageLayout::TwoUp, true, 4, 10, {3, 4}},     {PageLayout::TwoUp, true, 3, 10, {3, 4}},
        {PageLayout::TwoUp, true, 0, 10, {0}},        {PageLayout::TwoUp, false, 4, 10, {4, 5}},
        {PageLayout::TwoUp, false, 5, 10, {4, 5}},    {PageLayout::TwoUp, false, 4, 5, {4}},
        {PageLayout::TwoUp, true, 4, 5, {3, 4}},      {PageLayout::TwoUp, true, 5, 6, {5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown_page_indices(c.layout, c.cover, c.current, c.count), c.shown)
            << int(c.layout) << c.cover << " " << c.current << "/" << c.count;
}

TEST(Layout, PageByPageExtentsAndFit) {
    const auto pages = uniform_pages(6, 600, 750);
    DocumentTab tab = tab_of(pages, FitMode::None, 0.75f);
    tab.continuous = false;
    tab.current_page = 2;
    const PageViewLayout l = lay_out_pages(tab, pages, 1000);
    EXPECT_EQ(l.candidate_pages, (std::vector<std::size_t>{2}));
    EXPECT_EQ(l.content_top, l.page_rects[2].top - 28);
    EXPECT_EQ(l.content_height, 750 + 56);
    EXPECT_TRUE(shown_pages_fit(l, 750 + 56 - 1));
    EXPECT_FALSE(shown_pages_fit(l, 750 + 56 - 1.5));
}

TEST(ScrollOffsets, FirstFrameStartsTopLeftEvenWhenWider) {
    const auto pages = uniform_pages(3, 2000, 750);
    DocumentTab tab = tab_of(pages);
    const PageViewLayout l = lay_out_pages(tab, pages, 800);
    tab.scroll_target = ScrollTarget{1, 0};
    const InitialOffsets o = take_initial_offsets(tab, l, {800, 600});
    EXPECT_TRUE(tab.laid_out);
    EXPECT_EQ(o.x, 0.0);
    // The scroll target of the same frame overrides the vertical offset.
    EXPECT_EQ(o.y, l.page_rects[1].top - 14);
    EXPECT_FALSE(tab.scroll_target);
}

TEST(ScrollOffsets, AnchorTargetAndDestination) {
    const auto pages = uniform_pages(3, 600, 750);
    DocumentTab tab = tab_of(pages, FitMode::None, 0.75f);
    tab.laid_out = true;
    const PageViewLayout l = lay_out_pages(tab, pages, 1000);

    tab.zoom_anchor = ZoomAnchor{9, 0.5f, 0.25f, 100, 50};  // a page past the end is the last one
    tab.scroll_target = ScrollTarget{0, 0};
    InitialOffsets o = take_initial_offsets(tab, l, {800, 600});
    EXPECT_EQ(o.x, 200 + 300 - 100);
    EXPECT_EQ(o.y, l.page_rects[2].top + 0.25 * 750 - 50);
    EXPECT_FALSE(tab.zoom_anchor);
    EXPECT_TRUE(tab.scroll_target);  // waits for the next frame

    o = take_initial_offsets(tab, l, {800, 600});
    EXPECT_FALSE(o.x);
    EXPECT_EQ(o.y, l.page_rects[0].top - 14);  // 28 - 14

    // A destination with only an x part changes only the horizontal offset, within range.
    tab.destination_target = DestinationTarget{true, 1.0f, false, 0, 1, 0, 0};
    o = take_initial_offsets(tab, l, {800, 600});
    EXPECT_EQ(o.x, 1000 - 800);
    EXPECT_FALSE(o.y);
    tab.destination_target = DestinationTarget{false, 0, true, 0.0f, 0, 0, 500};
    o = take_initial_offsets(tab, l, {800, 600});
    EXPECT_EQ(o.y, 0);
}

TEST(RasterScale, ChangesStartTheSettleWindow) {
    const auto pages = uniform_pages(1, 600, 750);
    DocumentTab tab = tab_of(pages);
    const float s = raster_scale_of(1.25f, 1.5f);
    EXPECT_FLOAT_EQ(s, 2.5f);
    EXPECT_TRUE(update_raster_scale(tab, s, 10));
    EXPECT_EQ(tab.raster_scale, s);
    EXPECT_EQ(tab.tile_key, 163840u);
    EXPECT_DOUBLE_EQ(tab.zoom_settle_until, 10.35);
    EXPECT_FALSE(update_raster_scale(tab, s, 11));
    EXPECT_DOUBLE_EQ(tab.zoom_settle_until, 10.35);
}

TEST(ScrollMotion, MovesOverTwoPointsStartTheScrollWindow) {
    const auto pages = uniform_pages(1, 600, 750);
    DocumentTab tab = tab_of(pages);
    EXPECT_FALSE(record_scroll_motion(tab, {1.2, 1.5}, 5));
    EXPECT_EQ(tab.scrolled_until, 0);
    EXPECT_TRUE(record_scroll_motion(tab, {1.2, 3.6}, 6));
    EXPECT_DOUBLE_EQ(tab.scrolled_until, 6.25);
    EXPECT_EQ(tab.last_scroll_offset, (ContentPoint{1.2, 3.6}));
}

TEST(EdgeState, OnlyPageByPageReadingWithPagesOnScreen) {
    const auto pages = uniform_pages(3, 600, 750);
    DocumentTab tab = tab_of(pages, FitMode::None, 1);
    tab.continuous = false;
    const PageViewLayout l = lay_out_pages(tab, pages, 1000);  // content 1000 + 56 high
    record_edge_state(tab, l, 15, 600, 0);
    EXPECT_EQ(tab.at_top, true);
    EXPECT_FALSE(tab.at_bottom);
    record_edge_state(tab, l, l.content_height - 600 - 1, 600, 0);
    EXPECT_EQ(tab.at_top, false);
    EXPECT_TRUE(tab.at_bottom);
    record_edge_state(tab, l, 0, 600, std::nullopt);
    EXPECT_FALSE(tab.at_top);
    tab.continuous = true;
    record_edge_state(tab, l, 0, 600, 0);
    EXPECT_FALSE(tab.at_top);
}

TEST(WheelSum, ZoomEndsTheSumAndShiftScrollsSideways) {
    FrameInput in;
    in.line_scroll_speed = 40;
    in.events = {WheelEvent{WheelUnit::Lines, {0, -1}, TouchPhase::Move, {}},
                 WheelEvent{WheelUnit::Points, {3, 5}, TouchPhase::Move, Modifiers::make_shift()},
                 WheelEvent{WheelUnit::Points, {0, 10}, TouchPhase::Move, Modifiers::make_command()},
                 WheelEvent{WheelUnit::Points, {0, 100}, TouchPhase::Move, {}}};
    const WheelSum sum = sum_view_wheel(in);
    EXPECT_TRUE(sum.zoom_seen);
    EXPECT_EQ(sum.delta, (Vec2{8, -40}));
}

TEST(TextSelectionActions, RowPlacesBelowAboveAndInsideTheView) {
    const Rect view{{0, 0}, {1000, 800}};
    // Below the selection, left-aligned with it.
    EXPECT_EQ(text_selection_actions_position({{100, 200}, {300, 220}}, view), (Vec2{100, 226}));
    // Near the bottom: 44 points above the selection's top, never above the view's top + 6.
    EXPECT_EQ(text_selection_actions_position({{100, 700}, {300, 760}}, view), (Vec2{100, 656}));
    EXPECT_EQ(text_selection_actions_position({{100, 20}, {300, 790}}, view), (Vec2{100, 6}));
    // Near the right edge: 520 points from it; a narrow view keeps left + 8.
    EXPECT_EQ(text_selection_actions_position({{900, 100}, {950, 120}}, view).x, 480);
    EXPECT_EQ(text_selection_actions_position({{900, 100}, {950, 120}}, {{0, 0}, {300, 800}}).x, 8);
}

}  // namespace
}  // namespace zantorel::gui::canvas
