// Raster request planning: budgets, retention, thumbnails, texts and the hand-over.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "fakes.hpp"
#include "zantorel/gui/canvas/find_bar.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::canvas {
namespace {

struct Bench {
    explicit Bench(std::vector<PageGeometry> p) : pages(std::move(p)), tab(DocId{3}, pages, ViewOptions{}) {
        source.holds = [](const RasterRequest&) { return true; };  // nothing finishes unless a test says so
    }
    void plan(float ppp = 1.0f) { plan_render_requests(tab, ppp, pages, source, services); }
    RasterRequest page_want(std::size_t page, float scale = 1.0f) {
        return page_request(page, scale_key(scale), scale, std::nullopt, false);
    }
    std::vector<PageGeometry> pages;
    DocumentTab tab;
    FakeTextureFactory factory;
    std::shared_ptr<gui::testing::FakeRepainter> repainter = std::make_shared<gui::testing::FakeRepainter>();
    RasterServices services{factory, repainter.get(), [] { return std::chrono::nanoseconds{0}; }, {}};
    ScriptedSource source;
};

std::vector<std::uint64_t> pages_in(const std::vector<RasterRequest>& list) {
    std::vector<std::uint64_t> out;
    for (const RasterRequest& r : list) out.push_back(r.page);
    return out;
}

TEST(Planner, ThirtyPagesOfFourMegabytesPlanTwentyFour) {
    Bench b(pages_of(30, 1024, 1024));
    for (std::size_t p = 0; p < 30; ++p) b.tab.wanted.push_back(b.page_want(p));
    b.plan();
    ASSERT_EQ(b.tab.submitted.size(), 24u);
    EXPECT_EQ(b.tab.submitted.back().page, 23u);
    ASSERT_EQ(b.source.submissions.size(), 1u);
    EXPECT_TRUE(b.tab.wanted.empty());
    EXPECT_EQ(b.repainter->earliest_delay(), std::chrono::milliseconds(30));

    // The same wishes again: nothing is sent.
    for (std::size_t p = 0; p < 30; ++p) b.tab.wanted.push_back(b.page_want(p));
    b.plan();
    EXPECT_EQ(b.source.submissions.size(), 1u);
}

// A source that announces finished pages is not polled every 30 ms for them; pending
// text jobs and results left over by the per-frame limits still are.
TEST(Planner, AnnouncedPagesAreNotPolledForOnATimer) {
    struct Case {
        bool announces;
        bool text_pending;
        bool left_over;
        std::chrono::milliseconds delay;
    };
    const Case cases[] = {
        {false, false, false, std::chrono::milliseconds(30)},
        {true, false, false, std::chrono::milliseconds(1000)},
        {true, true, false, std::chrono::milliseconds(30)},
        {true, false, true, std::chrono::milliseconds(30)},
    };
    for (const Case& c : cases) {
        Bench b(pages_of(20, 100, 100));
        b.source.announces = c.announces;
        for (std::size_t p = 0; p < 12; ++p) b.tab.wanted.push_back(b.page_want(p));
        if (c.text_pending) b.tab.wanted.push_back(text_request(5));
        // Pages 2.. stay queued; with a left-over, ten pages finished, more than a frame takes.
        b.source.holds = [&](const RasterRequest& r) { return r.page >= (c.left_over ? 10u : 2u); };
        b.plan();
        EXPECT_EQ(b.repainter->earliest_delay(), c.delay)
            << "announces " << c.announces << " text " << c.text_pending << " left over " << c.left_over;
    }
}

TEST(Planner, VisiblePagesAreNeverRefusedButCount) {
    Bench b(pages_of(6, 4096, 3840));  // 60 MiB each at scale 1
    b.tab.visible_pages = {0, 1, 2};
    for (std::size_t p = 0; p < 5; ++p) b.tab.wanted.push_back(b.page_want(p));
    b.tab.wanted.push_back(b.page_want(1));  // the same page twice: once
    b.tab.wanted.push_back(b.page_want(99));  // beyond the document
    b.plan();
    EXPECT_EQ(pages_in(b.tab.submitted), (std::vector<std::uint64_t>{0, 1, 2}));
}

TEST(Planner, HeldPagesStayNearestFirst) {
    Bench b(pages_of(30, 4096, 2560));  // 40 MiB each
    b.tab.current_page = 10;
    for (std::size_t p : {20, 12, 0}) b.tab.page_rasters.insert_or_assign(p, CachedRaster{texture_of(b.factory, 4096, 2560), 1});
    b.tab.visible_pages = {10};
    b.tab.wanted.push_back(b.page_want(10));
    b.tab.wanted.push_back(b.page_want(11));
    b.plan();
    // 80 MiB planned: of the held pages only page 12 (distance 2) fits beside them.
    EXPECT_TRUE(b.tab.page_rasters.contains(12));
    EXPECT_FALSE(b.tab.page_rasters.contains(20));
    EXPECT_FALSE(b.tab.page_rasters.contains(0));
    EXPECT_EQ(b.factory.live(), 1);
}

// Small pages all fit the budgets, yet beside the planned page only the four held pages
// nearest to it stay: a long scroll does not leave a trail of page textures behind it.
TEST(Planner, OnlyTheNearestFewHeldPagesStayBesideThePlanned) {
    Bench b(pages_of(30, 100, 100));
    b.tab.current_page = 10;
    for (std::size_t p = 0; p < 30; ++p)
        b.tab.page_rasters.insert_or_assign(p, CachedRaster{texture_of(b.factory, 100, 100), 1});
    b.tab.visible_pages = {10};
    b.tab.wanted.push_back(b.page_want(10));
    b.plan();
    std::vector<std::size_t> held;
    for (const auto& entry : b.tab.page_rasters) held.push_back(entry.key);
    std::ranges::sort(held);
    EXPECT_EQ(held, (std::vector<std::size_t>{8, 9, 10, 11, 12}));
    EXPECT_EQ(b.factory.live(), 5);
}

TEST(Planner, ThumbnailsShareTheirBudget) {
    EXPECT_FLOAT_EQ(thumbnail_factor(2.0f, 1), 2.0f);
    EXPECT_NEAR(thumbnail_factor(2.0f, 256), 0.554f, 5e-4);
    EXPECT_FLOAT_EQ(thumbnail_factor(2.0f, 256), std::sqrt(98'304.0f / 307'200.0f) * 0.98f);
    EXPECT_FLOAT_EQ(thumbnail_factor(10.0f, 0), std::min(4.0f, std::sqrt(25'165'824.0f / 307'200.0f) * 0.98f));
    EXPECT_FLOAT_EQ(thumbnail_factor(0.1f, 2), 0.25f);

    Bench b(pages_of(3));
    b.tab.flag_page(1, false);
    b.plan(2.0f);
    ASSERT_EQ(b.tab.submitted.size(), 1u);
    const RasterRequest& t = b.tab.submitted[0];
    EXPECT_EQ(request_kind(t), RequestKind::Thumbnail);
    EXPECT_TRUE(thumbnail_flag(t));
    EXPECT_NEAR(t.scale, 0.7843f, 1e-4);
    EXPECT_EQ(t.key, kThumbnailKeyBit | std::bit_cast<std::uint32_t>(t.scale));
    EXPECT_EQ(page_raster_bytes(b.pages[1], t.scale), 1'194'240u);  // 480 x 622
}

// A thumbnail fits a box of 240 by 320 points times the shared factor; a page of no size
// counts as 1 by 1, so it asks for 240 times the factor.
TEST(Planner, ThumbnailScalesFitTheBoxAndAPageOfNoSizeCountsAsOne) {
    std::vector<PageGeometry> pages{pages_of(1, 0, 0)[0], pages_of(1, 480, 320)[0]};
    Bench b(std::move(pages));
    b.tab.flag_page(0, false);
    b.tab.flag_page(1, false);
    b.plan(1.0f);
    const float f = thumbnail_factor(1.0f, 2);
    std::map<std::uint64_t, float> scales;
    for (const RasterRequest& r : b.tab.submitted)
        if (request_kind(r) == RequestKind::Thumbnail) scales[r.page] = r.scale;
    ASSERT_EQ(scales.size(), 2u);
    EXPECT_FLOAT_EQ(scales[0], 240.0f * f);
    EXPECT_FLOAT_EQ(scales[1], 0.5f * f);
}

TEST(Planner, ThumbnailKeysMoveWhenTheDemandCrossesAPowerOfTwo) {
    Bench b(pages_of(8));
    b.source.holds = {};
    for (std::size_t p = 0; p < 4; ++p) b.tab.flag_page(p, true);
    b.plan(4.0f);
    ASSERT_EQ(b.tab.thumbnails.size(), 4u);
    const std::uint64_t four = b.tab.thumbnails.find(0)->key;
    b.source.holds = [](const RasterRequest&) { return true; };
    b.tab.begin_frame();
    for (std::size_t p = 0; p < 5; ++p) b.tab.flag_page(p, true);
    b.plan(4.0f);
    // A fifth thumbnail halves the share: every thumbnail is asked for anew.
    EXPECT_EQ(b.tab.submitted.size(), 5u);
    EXPECT_NE(b.tab.submitted[0].key, four);
}

TEST(Planner, VisibleWorkHoldsBackThumbnailsAndTexts) {
    Bench b(pages_of(4));
    b.tab.visible_pages = {0};
    b.tab.wanted = {b.page_want(0), text_request(0)};
    b.tab.flag_page(2, true);
    b.plan();
    EXPECT_EQ(pages_in(b.tab.submitted), (std::vector<std::uint64_t>{0}));

    b.tab.page_rasters.insert_or_assign(0, CachedRaster{texture_of(b.factory, 612, 792), b.page_want(0).key});
    b.tab.visible_pages = {0};
    b.tab.wanted = {b.page_want(0), text_request(0)};
    b.tab.flag_page(2, true);
    b.plan();
    ASSERT_EQ(b.tab.submitted.size(), 2u);
    EXPECT_EQ(request_kind(b.tab.submitted[0]), RequestKind::Thumbnail);
    EXPECT_EQ(request_kind(b.tab.submitted[1]), RequestKind::Text);

    // A visible page with an error holds nothing back; its thumbnail is not asked for.
    b.tab.page_rasters.clear();
    b.tab.page_errors[0] = "broken";
    b.tab.visible_pages = {0};
    b.tab.wanted = {b.page_want(0)};
    b.tab.flag_page(0, true);
    b.plan();
    EXPECT_EQ(pages_in(b.tab.submitted), (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(request_kind(b.tab.submitted[1]), RequestKind::Thumbnail);
}

TEST(Planner, OrderOfTheSubmittedList) {
    Bench b(pages_of(6));
    b.tab.wanted = {text_request(5), page_request(1, kGridCardKey, 0.5f, std::nullopt, true), b.page_want(2),
                    print_preview_request(3, 1.0f), page_request(4, scale_key(2), 2, Tile{0, 0, 64, 64}, false)};
    b.tab.flag_page(0, false);
    b.tab.page_errors[3] = "no preview for a failed page";
    b.plan();
    std::vector<RequestKind> kinds;
    for (const RasterRequest& r : b.tab.submitted) kinds.push_back(request_kind(r));
    EXPECT_EQ(kinds, (std::vector<RequestKind>{RequestKind::Page, RequestKind::Tile, RequestKind::GridCard,
                                               RequestKind::Thumbnail, RequestKind::Text}));
}

TEST(Planner, TilesOfAnUnplannedZoomStay) {
    Bench b(pages_of(4));
    const std::uint64_t old_key = scale_key(2), new_key = scale_key(4);
    b.tab.tiles.insert_or_assign(TileKey{1, old_key, 0, 0}, texture_of(b.factory, 64, 64));
    b.tab.tiles.insert_or_assign(TileKey{1, new_key, 0, 0}, texture_of(b.factory, 64, 64));
    b.tab.tiles.insert_or_assign(TileKey{1, new_key, 64, 0}, texture_of(b.factory, 64, 64));  // scrolled away
    b.tab.stale_tiles.insert(TileKey{1, new_key, 64, 0});
    b.tab.visible_pages = {1};
    b.tab.wanted = {page_request(1, new_key, 4, Tile{0, 0, 64, 64}, false)};
    b.plan();
    EXPECT_TRUE(b.tab.tiles.contains(TileKey{1, old_key, 0, 0}));
    EXPECT_TRUE(b.tab.tiles.contains(TileKey{1, new_key, 0, 0}));
    EXPECT_FALSE(b.tab.tiles.contains(TileKey{1, new_key, 64, 0}));
    EXPECT_TRUE(b.tab.stale_tiles.empty());
    EXPECT_TRUE(b.tab.submitted.empty());  // the wanted tile is held and fresh
}

TEST(Planner, PageTextsAreTrimmedOutsideASearch) {
    Bench b(pages_of(40));
    for (std::size_t p = 0; p < 30; ++p) b.tab.page_texts[p] = text_of({"t"});
    b.tab.current_page = 20;
    b.tab.find = find_state("t", " t ");
    b.plan();
    EXPECT_EQ(b.tab.page_texts.size(), 30u);  // a search is under way

    b.tab.find = find_state("t", "  ", {{0, 0, 1}});
    b.tab.visible_pages = {2};
    b.tab.text_selection = PageTextSelection{1, GlyphRange{}};
    b.plan();
    // Protected: visible 2, the selection's 1, the hit's 0; then the 24 nearest to page 20.
    EXPECT_EQ(b.tab.page_texts.size(), 27u);
    for (std::size_t p : {0, 1, 2, 6, 20, 29}) EXPECT_TRUE(b.tab.page_texts.contains(p)) << p;
    for (std::size_t p : {3, 4, 5}) EXPECT_FALSE(b.tab.page_texts.contains(p)) << p;
}

// A search over a long document reads every page's text once and keeps every hit, but
// holds only the texts that fit the budget: the least recently used go first, the page
// on screen keeps its own. A new query reads the pages let go again.
TEST(Planner, ASearchHoldsItsPageTextsWithinTheBudget) {
    constexpr std::size_t kPages = 150;
    Bench b(pages_of(kPages));
    std::vector<std::string> words(1000, "the cat the");
    const std::shared_ptr<const PageText> text = text_of(words);  // 9,000 glyphs, 2,000 hits
    const std::uint64_t page_bytes = page_text_bytes(*text);
    ASSERT_GT(page_bytes * kPages, 2 * kPageTextBudget) << "the pages must not all fit";
    b.source.holds = {};
    b.source.answer = [&](const RasterRequest& r) {
        RenderResult out;
        out.request = r;
        out.text = text;
        return out;
    };
    b.tab.visible_pages = {50};
    b.tab.find = find_state("the");
    b.tab.run_find();

    const auto frame = [&] {
        for (std::size_t p : pages_lacking_text(b.tab, b.tab.current_page, kPages, {}))
            b.tab.wanted.push_back(text_request(p));
        b.plan();
        std::uint64_t held = 0;
        for (const auto& entry : b.tab.page_texts) held += page_text_bytes(*entry.second);
        return held;
    };
    std::uint64_t most = 0;
    for (int i = 0; i < 100 && !pages_lacking_text(b.tab, 0, kPages, {}).empty(); ++i) most = std::max(most, frame());
    frame();  // the last texts that arrived are trimmed too
    const std::uint64_t held = frame();

    EXPECT_TRUE(pages_lacking_text(b.tab, 0, kPages, {}).empty());
    EXPECT_EQ(pages_searched(b.tab), kPages);
    EXPECT_EQ(b.tab.find->hits.size(), kPages * 2000) << "every page keeps its hits";
    EXPECT_LE(held, kPageTextBudget);
    EXPECT_LE(most, kPageTextBudget + 8 * page_bytes) << "a frame takes at most 8 results beyond the trim";
    EXPECT_LT(b.tab.page_texts.size(), kPages / 2);
    EXPECT_TRUE(b.tab.page_texts.contains(50)) << "the page on screen keeps its text";
    EXPECT_FALSE(b.tab.page_texts.contains(1)) << "the least recently used went first";
    EXPECT_TRUE(b.tab.page_texts.contains(kPages - 1));
    for (std::size_t p = 0; p < kPages; ++p) ASSERT_EQ(b.source.times_rendered(text_request(p)), 1) << p;

    // A hit on a page whose text was let go still scrolls to its line.
    b.tab.page_heights.assign(kPages, 792.0f);
    b.tab.find->current = 2000 * 1 + 19;
    b.tab.step_find_hit(true);  // page 1's first hit of line 10, at 300 points
    ASSERT_TRUE(b.tab.scroll_target);
    EXPECT_EQ(b.tab.scroll_target->page, 1u);
    EXPECT_FLOAT_EQ(b.tab.scroll_target->fraction, (300.0f - 60) / 792);

    // Another query goes over every page at once, the texts let go through the search
    // texts kept of them, and reads no page again; its hits on those pages scroll too.
    EXPECT_LE(b.tab.search_text_bytes, kSearchTextBudget);
    EXPECT_EQ(b.tab.search_texts.size(), kPages);
    b.tab.find->query = "cat";
    b.tab.run_find();
    EXPECT_TRUE(pages_lacking_text(b.tab, 0, kPages, {}).empty());
    EXPECT_EQ(b.tab.find->hits.size(), kPages * 1000);
    EXPECT_EQ(b.tab.find->hits[1000 * 1 + 10], (FindHit{1, 9 * 10 + 3, 9 * 10 + 6}));  // page 1, line 10's "cat"
    b.tab.find->current = 1000 * 1 + 9;
    b.tab.step_find_hit(true);
    ASSERT_TRUE(b.tab.scroll_target);
    EXPECT_EQ(b.tab.scroll_target->page, 1u);
    EXPECT_FLOAT_EQ(b.tab.scroll_target->fraction, (300.0f - 60) / 792);
    frame();
    for (std::size_t p = 0; p < kPages; ++p) ASSERT_EQ(b.source.times_rendered(text_request(p)), 1) << p;

    // A page changed loses its search text with its text: the next search reads it.
    b.tab.invalidate_page(3);
    b.tab.run_find();
    EXPECT_EQ(pages_lacking_text(b.tab, 0, kPages, {}), std::vector<std::size_t>{3});
}

// The intake turns away a raster that fits the plan but not the textures held (stale
// images of other sizes count there). It is not asked for again until its cache shrinks.
TEST(Planner, ARefusedRasterIsNotRenderedAgainUntilItsCacheShrinks) {
    Bench b(pages_of(10, 4096, 1920));  // 30 MiB a page at scale 1
    b.source.holds = [](const RasterRequest& r) { return r.page < 3; };  // the visible pages are slow
    for (std::size_t p = 0; p < 3; ++p)  // their images of the last zoom: 40 MiB each
        b.tab.page_rasters.insert_or_assign(p, CachedRaster{texture_of(b.factory, 4096, 2560), scale_key(1.333f)});
    b.source.answer = [](const RasterRequest& r) { return ScriptedSource::raster_for(r, 4096, 1920); };

    const RasterRequest hidden = b.page_want(5);
    const RasterRequest card = page_request(9, kGridCardKey, 0.25f, std::nullopt, true);
    auto frame = [&](bool with_card) {
        b.tab.begin_frame();
        b.tab.visible_pages = {0, 1, 2};
        b.tab.wanted = {b.page_want(0), b.page_want(1), b.page_want(2), hidden};
        if (with_card) b.tab.wanted.push_back(card);
        b.plan();
    };
    // The list changes every other frame, and each change is handed to the workers.
    for (int i = 0; i < 12; ++i) frame(i % 2 == 0);
    EXPECT_EQ(b.source.times_rendered(hidden), 1);
    EXPECT_GE(b.source.submissions.size(), 12u);
    EXPECT_FALSE(b.tab.page_rasters.contains(5));
    frame(false);
    const std::vector<RasterRequest> settled = b.tab.submitted;
    frame(false);
    frame(false);
    EXPECT_EQ(b.tab.submitted, settled);
    EXPECT_EQ(std::ranges::count(b.tab.submitted, hidden), 0);

    // The visible pages arrive at their new, smaller size: the cache shrinks, and the
    // page is asked for and taken.
    b.source.holds = {};
    for (int i = 0; i < 6; ++i) frame(false);
    EXPECT_TRUE(b.tab.page_rasters.contains(5));
    EXPECT_EQ(b.source.times_rendered(hidden), 2);
    EXPECT_TRUE(b.tab.refused.empty());
}

}  // namespace
}  // namespace zantorel::gui::canvas
