// The page view's raster demand: ordering, tile retention, slow pages and texts.
#include <gtest/gtest.h>

#include <cmath>

#include "fakes.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"

namespace zantorel::gui::canvas {
namespace {


struct Demand {
    Demand() : tab(DocId{1}, pages_of(20), ViewOptions{}) {
        tab.raster_scale = 2.0f;
        tab.tile_key = scale_key(2.0f);
        tab.current_page = 5;
    }
    // With the Hand tool unless asked otherwise, so that no text requests join the pages'.
    DemandFrame frame(std::vector<RasterWant> wants, std::vector<std::size_t> on_screen, double now = 10.0,
                      bool hand_tool = true) {
        return DemandFrame{std::move(wants), std::move(on_screen), now, hand_tool, 20};
    }
    RasterWant whole(std::uint64_t page, float scale = 2.0f) { return {page, scale_key(scale), scale, std::nullopt}; }
    RasterWant tile(std::uint64_t page, std::uint32_t x, float scale = 2.0f) {
        return {page, scale_key(scale), scale, Tile{x, 0, 256, 256}};
    }
    DocumentTab tab;
    FakeTextureFactory factory;
};

TEST(Demand, OnScreenFirstThenNearestThenWholePagesBeforeTiles) {
    Demand d;
    build_raster_demand(d.tab, d.frame({d.whole(4), d.tile(5, 256), d.whole(9), d.tile(5, 0), d.whole(5), d.whole(6)},
                                       {4, 5, 6}));
    std::vector<std::pair<std::uint64_t, bool>> got;
    for (const RasterRequest& r : d.tab.wanted) got.emplace_back(r.page, r.tile.has_value());
    EXPECT_EQ(got, (std::vector<std::pair<std::uint64_t, bool>>{
                       {5, false}, {5, true}, {5, true}, {4, false}, {6, false}, {9, false}}));
    EXPECT_EQ(d.tab.wanted[1].tile->x, 256u);  // ties keep the pass's order
    EXPECT_EQ(d.tab.visible_pages, (std::unordered_set<std::size_t>{4, 5, 6}));
}

TEST(Demand, BackdropsCarryTheThumbnailFlag) {
    Demand d;
    build_raster_demand(d.tab, d.frame({d.whole(5), d.whole(6, 1.0f), d.tile(5, 0)}, {5, 6}));
    ASSERT_EQ(d.tab.wanted.size(), 3u);
    EXPECT_FALSE(thumbnail_flag(d.tab.wanted[0]));
    EXPECT_FALSE(thumbnail_flag(d.tab.wanted[1]));  // the tile
    EXPECT_TRUE(thumbnail_flag(d.tab.wanted[2]));   // a whole page at another scale
    EXPECT_EQ(d.tab.wanted[2].key, scale_key(1.0f));
    d.tab.raster_scale = std::nanf("");
    build_raster_demand(d.tab, d.frame({d.whole(5)}, {5}));
    EXPECT_TRUE(thumbnail_flag(d.tab.wanted[0]));  // NaN differs from every scale
}

TEST(Demand, TilesNearTheCurrentPageStay) {
    Demand d;
    const std::uint64_t now_key = d.tab.tile_key, old_key = scale_key(1.0f);
    for (std::uint64_t p : {3, 7, 8, 2}) d.tab.tiles.insert_or_assign(TileKey{p, now_key, 0, 0}, texture_of(d.factory, 4, 4));
    d.tab.tiles.insert_or_assign(TileKey{5, old_key, 0, 0}, texture_of(d.factory, 4, 4));
    d.tab.tiles.insert_or_assign(TileKey{6, old_key, 0, 0}, texture_of(d.factory, 4, 4));
    build_raster_demand(d.tab, d.frame({d.whole(5), d.tile(5, 0), d.whole(6)}, {5, 6}));
    EXPECT_TRUE(d.tab.tiles.contains(TileKey{3, now_key, 0, 0}));   // two pages away, off screen
    EXPECT_TRUE(d.tab.tiles.contains(TileKey{7, now_key, 0, 0}));
    EXPECT_FALSE(d.tab.tiles.contains(TileKey{8, now_key, 0, 0}));  // three pages away
    EXPECT_FALSE(d.tab.tiles.contains(TileKey{2, now_key, 0, 0}));
    EXPECT_TRUE(d.tab.tiles.contains(TileKey{5, old_key, 0, 0}));   // a substitute on a tiled page
    EXPECT_FALSE(d.tab.tiles.contains(TileKey{6, old_key, 0, 0}));  // page 6 uses no tiles now
    EXPECT_EQ(d.factory.live(), 3);
}

TEST(Demand, AtMostSixtyFourTilesOfOtherScales) {
    Demand d;
    // 70 old tiles on the tiled current page: scales 2 / 1.1^k and 2 x 1.1^k alternate.
    std::vector<std::uint64_t> keys;
    for (int k = 1; k <= 35; ++k) {
        keys.push_back(scale_key(2.0f / std::pow(1.1f, static_cast<float>(k))));
        keys.push_back(scale_key(2.0f * std::pow(1.1f, static_cast<float>(k))));
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
        d.tab.tiles.insert_or_assign(TileKey{5, keys[i], static_cast<std::uint32_t>(i), 0}, texture_of(d.factory, 4, 4));
    build_raster_demand(d.tab, d.frame({d.whole(5), d.tile(5, 0)}, {5}));
    EXPECT_EQ(d.tab.tiles.size(), 64u);
    // The six farthest in ratio, three on either side, went.
    for (std::size_t i = 64; i < 70; ++i)
        EXPECT_FALSE(d.tab.tiles.contains(TileKey{5, keys[i], static_cast<std::uint32_t>(i), 0})) << i;
}

TEST(Demand, SlowPagesWaitWhileTheViewMoves) {
    Demand d;
    d.tab.slow_pages = {5};
    d.tab.page_rasters.insert_or_assign(5, CachedRaster{texture_of(d.factory, 4, 4), scale_key(1.0f)});
    const double zoomed_at = 10.0;
    d.tab.zoom_settle_until = zoomed_at + 0.35;
    EXPECT_EQ(build_raster_demand(d.tab, d.frame({d.whole(5), d.whole(6)}, {5, 6}, zoomed_at + 0.1)),
              std::optional<double>(zoomed_at + 0.35))
        << "the time from which the held-back page is wanted, for the frame that asks for it";
    EXPECT_EQ(d.tab.wanted.size(), 1u);  // only the page that was never slow
    EXPECT_EQ(d.tab.wanted[0].page, 6u);
    EXPECT_EQ(build_raster_demand(d.tab, d.frame({d.whole(5), d.whole(6)}, {5, 6}, zoomed_at + 0.35)), std::nullopt);
    EXPECT_EQ(d.tab.wanted.size(), 2u);
    d.tab.zoom_settle_until = zoomed_at + 5;  // still settling, but nothing slow is wanted
    EXPECT_EQ(build_raster_demand(d.tab, d.frame({d.whole(6)}, {6}, zoomed_at + 1)), std::nullopt);
    d.tab.zoom_settle_until = 0;

    // What a slow page still asks for while scrolling: a backdrop, a first raster, a first tile.
    d.tab.scrolled_until = 20.0;
    build_raster_demand(d.tab, d.frame({d.whole(5, 1.0f), d.tile(5, 0)}, {5}, 15.0));
    ASSERT_EQ(d.tab.wanted.size(), 1u);
    EXPECT_FALSE(d.tab.wanted[0].tile);
    d.tab.page_rasters.clear();
    build_raster_demand(d.tab, d.frame({d.whole(5), d.tile(5, 0)}, {5}, 15.0));
    EXPECT_EQ(d.tab.wanted.size(), 2u);
}

// The view chooses the tiles to let go while the tab stays as it is; the tab lets them go
// after the drawing. The slow pages are held back as if those tiles were gone already.
TEST(Demand, TheTilesToDropAreChosenWithoutTouchingTheTabAndHoldBackCountsThemGone) {
    Demand d;
    const std::uint64_t key = d.tab.tile_key;
    d.tab.tiles.insert_or_assign(TileKey{9, key, 0, 0}, texture_of(d.factory, 4, 4));  // four pages away
    d.tab.tiles.insert_or_assign(TileKey{6, key, 0, 0}, texture_of(d.factory, 4, 4));  // near: stays
    d.tab.slow_pages = {6, 9};
    d.tab.scrolled_until = 20.0;
    const RasterDemand demand =
        demand_rasters(d.tab, d.tab, d.frame({d.tile(6, 0), d.tile(9, 0)}, {6, 9}, 15.0));
    EXPECT_EQ(demand.dropped_tiles, (std::vector<TileKey>{{9, key, 0, 0}}));
    EXPECT_EQ(d.tab.tiles.size(), 2u) << "the tab keeps its tiles until the drawing is over";
    // Page 6 has a tile to show and waits; page 9's only tile goes, so it is asked for.
    ASSERT_EQ(d.tab.wanted.size(), 1u);
    EXPECT_EQ(d.tab.wanted[0].page, 9u);
    EXPECT_EQ(demand.held_until, std::optional<double>(20.0));
    drop_tiles(d.tab, demand.dropped_tiles);
    EXPECT_FALSE(d.tab.tiles.contains(TileKey{9, key, 0, 0}));
    EXPECT_TRUE(d.tab.tiles.contains(TileKey{6, key, 0, 0}));
    EXPECT_EQ(d.factory.live(), 1);
}

TEST(Demand, TextsForPagesOnScreenAndForASearch) {
    Demand d;
    d.tab.page_texts[5] = text_of({"x"});
    d.tab.text_failed = {6};
    build_raster_demand(d.tab, d.frame({}, {4, 5, 6, 7}, 10.0, false));
    std::vector<std::uint64_t> texts;
    for (const RasterRequest& r : d.tab.wanted) {
        EXPECT_TRUE(extracts_text(r));
        EXPECT_EQ(r.key, std::uint64_t{1} << 62);
        EXPECT_EQ(r.scale, 1.0f);
        texts.push_back(r.page);
    }
    EXPECT_EQ(texts, (std::vector<std::uint64_t>{4, 7}));

    build_raster_demand(d.tab, d.frame({}, {4, 5}));  // the Hand tool asks for no text
    EXPECT_TRUE(d.tab.wanted.empty());

    d.tab.find = find_state("   ");
    build_raster_demand(d.tab, d.frame({}, {}, 10.0, false));
    EXPECT_TRUE(d.tab.wanted.empty());

    d.tab.find->query = "x";
    d.tab.run_find();  // as the page view does for a changed query: page 5's text is searched
    build_raster_demand(d.tab, d.frame({d.whole(5)}, {7}, 10.0, false));
    texts.clear();
    for (const RasterRequest& r : d.tab.wanted)
        if (extracts_text(r)) texts.push_back(r.page);
    // Page 7 on screen first, then from the current page 5 on, wrapping; 5 has text,
    // 6 failed for good.
    std::vector<std::uint64_t> want{7};
    for (std::uint64_t p = 8; p < 20; ++p) want.push_back(p);
    for (std::uint64_t p = 0; p < 5; ++p) want.push_back(p);
    EXPECT_EQ(texts, want);
    EXPECT_FALSE(extracts_text(d.tab.wanted[0]));

    // A search goes on with the Hand tool, in the search's own order from the current page.
    build_raster_demand(d.tab, d.frame({}, {9}));
    texts.clear();
    for (const RasterRequest& r : d.tab.wanted) texts.push_back(r.page);
    EXPECT_EQ(texts, want);

    // Page 5 was searched and its text let go: on screen it is read again first, with the
    // Hand tool too, so that its hits are drawn.
    d.tab.page_texts.erase(5);
    build_raster_demand(d.tab, d.frame({}, {5}));
    ASSERT_FALSE(d.tab.wanted.empty());
    EXPECT_EQ(d.tab.wanted.front().page, 5u);
    EXPECT_TRUE(extracts_text(d.tab.wanted.front()));
}

}  // namespace
}  // namespace zantorel::gui::canvas
