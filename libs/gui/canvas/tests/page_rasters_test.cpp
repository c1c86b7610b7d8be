// Page placement, the current page, and what a drawn page shows and wants.
#include <gtest/gtest.h>

#include <cmath>

#include "page_view_fixture.hpp"
#include "zantorel/gui/canvas/page_rasters.hpp"
#include "zantorel/gui/canvas/placement.hpp"

namespace zantorel::gui::canvas {
namespace {

using testing::FakeTextureFactory;
using testing::texture_of;
using testing::uniform_pages;

TEST(Placement, CornersLandOnDevicePixelsAtFractionalScales) {
    for (float ppp : {1.0f, 1.25f, 1.5f, 2.0f}) {
        const Rect r = place_page({70.3, 1000.77, 682.3, 1792.77}, {0.2, -612.61}, 100.05, ppp);
        for (float c : {r.min.x, r.min.y}) EXPECT_NEAR(c * ppp, std::round(c * ppp), 1e-3) << ppp;
        EXPECT_NEAR(r.width(), 612, 1e-3);
        EXPECT_NEAR(r.height(), 792, 1e-3);
    }
}

TEST(Placement, FarDownALongDocumentPlacesToTheDevicePixel) {
    // 1,321 letter pages at 6400 %: the last page lies about 89 million points down.
    const double per_point = 64 * 4.0 / 3;
    const double top = 28 + 1320 * (792 * per_point + 14);
    const ContentRect last{70, top, 70 + 612 * per_point, top + 792 * per_point};
    for (double offset : {top - 300.0, top - 299.5, top - 300.25}) {
        const Rect r = place_page(last, {0, -offset}, 0, 1.0f);
        EXPECT_EQ(r.min.y, static_cast<float>(std::round(top - offset))) << offset;
    }
}

TEST(Placement, MeetingIsTestedWithEdgesIncluded) {
    const Rect view{{0, 100}, {800, 700}};
    EXPECT_TRUE(rects_meet({{0, 0}, {800, 100}}, view));  // bottom on the view's top
    EXPECT_FALSE(rects_meet({{0, 0}, {800, 99.9f}}, view));
    EXPECT_TRUE(rects_meet({{800, 300}, {900, 400}}, view));
}

TEST(CurrentPage, MostVisibleWithTiesAndTheCurrentPageKept) {
    const Rect view{{0, 0}, {800, 600}};
    struct Case {
        const char* name;
        std::size_t current;
        std::vector<std::pair<std::size_t, Rect>> pages;
        std::size_t chosen;
    };
    const Case cases[] = {
        {"equal: the earlier", 5, {{1, {{0, -100}, {800, 300}}}, {2, {{0, 300}, {800, 700}}}}, 1},
        {"equal: the current one of them", 2, {{1, {{0, -100}, {800, 300}}}, {2, {{0, 300}, {800, 700}}}}, 2},
        {"0.4 more visible: the current stays", 1, {{1, {{0, -100}, {800, 299.8f}}}, {2, {{0, 299.8f}, {800, 700}}}}, 1},
        {"0.6 more visible: takes over", 1, {{1, {{0, -100}, {800, 299.7f}}}, {2, {{0, 299.7f}, {800, 700}}}}, 2},
        {"the current wholly visible stays", 1, {{1, {{0, 10}, {800, 100}}}, {2, {{0, 100}, {800, 1000}}}}, 1},
        {"nothing drawn: stays", 3, {}, 3},
        {"only pages in the margin: stays", 3, {{4, {{0, 700}, {800, 900}}}}, 3},
    };
    for (const Case& c : cases) {
        CurrentPageChooser chooser(c.current);
        for (const auto& [page, rect] : c.pages) chooser.add(page, rect, view);
        EXPECT_EQ(chooser.chosen(), c.chosen) << c.name;
    }
}

// A letter page drawn at scale s, with the renderer's texture side M.
struct Letter {
    DocumentTab tab{DocId{1}, uniform_pages(1, 612, 792), ViewOptions{}};
    FakeTextureFactory factory;
    std::vector<RasterWant> wants;

    PagePaint plan(float s, std::uint32_t max_side, double now = 0, float ppp = 1, std::uint16_t rotation = 0,
                   Rect view = {{0, 0}, {1e6f, 1e6f}}) {
        const float w = 612 * s / ppp, h = 792 * s / ppp;
        DrawnPage page{{{0, 0}, rotation % 180 ? Vec2{h, w} : Vec2{w, h}}, 612, 792, rotation};
        wants.clear();
        return plan_page_rasters(tab, tab, PageRasterInput{0, page, s, scale_key(s), ppp, max_side, now, view}, wants);
    }
};

TEST(PageRasters, TiledAboveTheUntiledLimit) {
    Letter l;
    EXPECT_FALSE(l.plan(4096.0f / 792 - 0.001f, 16384).tiled);
    EXPECT_EQ(l.wants.size(), 1u);
    PagePaint tiled = l.plan(4096.0f / 792 + 0.001f, 16384);
    EXPECT_TRUE(tiled.tiled);
    const float backdrop = 2048.0f / 792;
    EXPECT_FLOAT_EQ(l.wants.front().scale, backdrop);
    EXPECT_EQ(l.wants.front().scale_key, scale_key(backdrop));
    EXPECT_FALSE(l.wants.front().tile);
    EXPECT_GT(l.wants.size(), 1u);
    // A smaller renderer limit tiles sooner; the backdrop fills exactly its long side.
    EXPECT_TRUE(l.plan(2048.0f / 792 + 0.001f, 2048).tiled);
    EXPECT_EQ(render::pixel_extent(792, l.wants.front().scale), 2048u);
}

TEST(PageRasters, TileSideAndGrid) {
    EXPECT_EQ(tile_side(12, 7344, 9504, 16384), 2376u);
    EXPECT_EQ(tile_side(24, 612 * 24, 792 * 24, 16384), 4096u);
    EXPECT_EQ(tile_side(12, 7344, 9504, 2000), 2000u);
    EXPECT_EQ(tile_side(NAN, 100, 100, 16384), 1024u);
    EXPECT_EQ(tile_side(12, 7344, 9504, 16), 64u);

    Letter l;
    l.plan(12, 16384);
    std::vector<RasterWant> tiles;
    for (const RasterWant& w : l.wants)
        if (w.tile) tiles.push_back(w);
    ASSERT_EQ(tiles.size(), 16u);  // 4 columns x 4 rows
    std::uint32_t narrow = 0;
    for (const RasterWant& w : tiles) {
        EXPECT_EQ(w.scale_key, scale_key(12));
        if (w.tile->x == 3 * 2376) {
            EXPECT_EQ(w.tile->width, 216u);
            ++narrow;
        }
        EXPECT_EQ(w.tile->height, 2376u);
    }
    EXPECT_EQ(narrow, 4u);
    // Nearest to the centre of the visible range first.
    const PixelRange all{0, 0, 7344, 9504};
    const std::vector<TileCell> cells = tile_cells(all, 2376);
    EXPECT_EQ(cells.front(), (TileCell{1, 1}));
    EXPECT_EQ(cells.back(), (TileCell{3, 3}));
}

TEST(PageRasters, VisibleRangeFollowsTheViewRotation) {
    DrawnPage page{{{0, 0}, {200, 100}}, 100, 200, 90};  // a portrait page shown sideways
    // Turned clockwise, the page's top edge is on the right: the right half of the screen
    // rectangle is the upper half of the unrotated page.
    EXPECT_EQ(visible_pixel_range(page, {{100, 0}, {300, 300}}, 1000, 2000), (PixelRange{0, 0, 1000, 1000}));
    EXPECT_EQ(visible_pixel_range(page, {{0, 0}, {100, 300}}, 1000, 2000), (PixelRange{0, 1000, 1000, 2000}));
    page.rotation = 0;
    page.rect = {{0, 0}, {100, 200}};
    EXPECT_EQ(visible_pixel_range(page, {{0, 50}, {100, 100}}, 1000, 2000), (PixelRange{0, 500, 1000, 1000}));
}

TEST(PageRasters, PixelForPixelStretchedAndSharperBackdrop) {
    Letter l;
    const float s = 1.5f;
    l.tab.page_rasters.insert_or_assign(0, CachedRaster{texture_of(l.factory, 918, 1188), scale_key(s)});
    PagePaint p = l.plan(s, 16384, 0, 1.0f);
    ASSERT_EQ(p.textures.size(), 1u);
    EXPECT_TRUE(p.exact_page_raster);
    EXPECT_EQ(p.textures[0].target.rect, (Rect{{0, 0}, {918, 1188}}));

    // View rotation 90: the target is as wide as the texture is high.
    p = l.plan(s, 16384, 0, 1.0f, 90);
    EXPECT_EQ(p.textures[0].target.rect.max, (Vec2{1188, 918}));

    // The raster of an earlier zoom is stretched over the page.
    p = l.plan(2.0f, 16384);
    EXPECT_FALSE(p.exact_page_raster);
    EXPECT_EQ(p.textures[0].target.rect.max, (Vec2{1224, 1584}));
    EXPECT_EQ(l.wants.front().scale_key, scale_key(2.0f));

    // Tiled: a raster sharper than the backdrop is kept as the backdrop.
    const float sharp = 3.5f;
    l.tab.page_rasters.insert_or_assign(0, CachedRaster{texture_of(l.factory, 2142, 2772), scale_key(sharp)});
    l.plan(12, 16384);
    EXPECT_EQ(l.wants.front().scale_key, scale_key(sharp));
    // A stale raster is not.
    l.tab.page_rasters.find(0)->key = kStaleKey;
    l.plan(12, 16384);
    EXPECT_EQ(l.wants.front().scale_key, scale_key(2048.0f / 792));
}

// The paper painted under a page and framed by its border is the extent of the raster
// that will lie on it, so the page's edge does not move when its raster comes: at a
// zoom where the page is a fraction of a pixel wide, a raster is one pixel more.
TEST(PageRasters, ThePaperIsWhatThePageRasterCovers) {
    struct Case {
        float scale, ppp;
        std::uint16_t rotation;
    };
    for (const Case c : {Case{0.98667f, 1, 0}, Case{0.98667f, 1, 90}, Case{1.5f, 1, 0}, Case{1.2345f, 1.25f, 0},
                         Case{2.3456f, 2, 270}}) {
        Letter l;
        const float w = 612 * c.scale / c.ppp, h = 792 * c.scale / c.ppp;
        const DrawnPage page{{{10, 20}, Vec2{10, 20} + (c.rotation % 180 ? Vec2{h, w} : Vec2{w, h})}, 612, 792,
                             c.rotation};
        const PageRasterInput in{0, page, c.scale, scale_key(c.scale), c.ppp, 16384, 0, {{0, 0}, {1e6f, 1e6f}}};
        const Rect paper = paper_rect(in);
        std::vector<RasterWant> wants;
        EXPECT_TRUE(plan_page_rasters(l.tab, l.tab, in, wants).placeholder) << c.scale;
        l.tab.page_rasters.insert_or_assign(
            0, CachedRaster{texture_of(l.factory, render::pixel_extent(612, c.scale), render::pixel_extent(792, c.scale)),
                            scale_key(c.scale)});
        const PagePaint raster = plan_page_rasters(l.tab, l.tab, in, wants);
        ASSERT_TRUE(raster.exact_page_raster) << c.scale;
        EXPECT_EQ(raster.textures.at(0).target.rect, paper) << c.scale << " " << c.rotation;
        // Never short of the page's own rectangle, and less than a device pixel beyond it.
        for (const float beyond : {paper.max.x - page.rect.max.x, paper.max.y - page.rect.max.y}) {
            EXPECT_GE(beyond, -1e-3f) << c.scale;
            EXPECT_LT(beyond * c.ppp, 1.0f) << c.scale;
        }
        EXPECT_EQ(paper.min, page.rect.min);
    }
    // A scale the view has not worked out yet leaves the page's rectangle.
    const DrawnPage page{{{0, 0}, {612, 792}}, 612, 792, 0};
    EXPECT_EQ(paper_rect(PageRasterInput{0, page, 0, 0, 1, 16384, 0, {}}), page.rect);
}

TEST(PageRasters, TilesAtOtherScalesUnderTheCurrentOnes) {
    Letter l;
    const float s = 12;
    l.tab.tiles.insert_or_assign(TileKey{0, scale_key(6), 0, 0}, texture_of(l.factory, 100, 100));
    l.tab.tiles.insert_or_assign(TileKey{0, scale_key(11), 0, 0}, texture_of(l.factory, 100, 100));
    l.tab.tiles.insert_or_assign(TileKey{0, scale_key(s), 2376, 0}, texture_of(l.factory, 2376, 2376));
    const PagePaint p = l.plan(s, 16384);
    ASSERT_EQ(p.textures.size(), 3u);
    EXPECT_EQ(p.textures[0].texture, l.tab.tiles.find(TileKey{0, scale_key(6), 0, 0})->get()->toolkit_id());
    EXPECT_EQ(p.textures[1].texture, l.tab.tiles.find(TileKey{0, scale_key(11), 0, 0})->get()->toolkit_id());
    // The current tile is painted pixel for pixel into its place.
    EXPECT_NEAR(p.textures[2].fractions[0], 2376.0 / 7344, 1e-6);
    EXPECT_NEAR(p.textures[2].fractions[2], 4752.0 / 7344, 1e-6);
    EXPECT_EQ(p.textures[2].target.rect.max, (Vec2{7344, 9504}));
}

TEST(PageRasters, PlaceholderTextAndErrorTile) {
    Letter l;
    EXPECT_EQ(l.plan(1, 16384, 100).placeholder, kRenderingText);
    EXPECT_EQ(l.plan(1, 16384, 106).placeholder, kRenderingText);
    EXPECT_EQ(l.plan(1, 16384, 106.01).placeholder, kStillRenderingText);
    EXPECT_EQ(l.tab.awaiting_rasters.at(0), 100);

    l.tab.page_rasters.insert_or_assign(0, CachedRaster{texture_of(l.factory, 612, 792), scale_key(1)});
    l.tab.page_errors[0] = "the page could not be drawn";
    const PagePaint p = l.plan(1, 16384);
    EXPECT_EQ(p.error, "the page could not be drawn");
    EXPECT_TRUE(p.textures.empty());
    EXPECT_TRUE(l.wants.empty());
}

}  // namespace
}  // namespace zantorel::gui::canvas
