// A tab's life: creation, reload, refresh, cache resets, per-frame sets, read-outs.
#include <gtest/gtest.h>

#include <limits>

#include "fakes.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {
namespace {


constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(TabCreation, EmptyAndOrdinaryDocuments) {
    DocumentTab empty(DocId{1}, {}, ViewOptions{});
    EXPECT_EQ(empty.current_page, 0u);
    EXPECT_EQ(empty.page_field, "1");
    EXPECT_TRUE(empty.page_heights.empty());
    empty.refresh_pages({});
    EXPECT_EQ(empty.current_page, 0u);
    EXPECT_EQ(empty.page_field, "1");

    auto pages = pages_of(3, 600, 800);
    pages[1].size = {800, 600};
    DocumentTab tab(DocId{2}, pages, ViewOptions{2.0f, FitMode::None, PageLayout::TwoUp, false, true});
    EXPECT_EQ(tab.page_count, 3u);
    EXPECT_EQ(tab.page_heights, (std::vector<float>{800, 600, 800}));
    EXPECT_EQ(tab.zoom, 2.0f);
    EXPECT_EQ(tab.fit, FitMode::None);
    EXPECT_EQ(tab.layout, PageLayout::TwoUp);
    EXPECT_FALSE(tab.continuous);
    EXPECT_TRUE(tab.highlight_fields);
    EXPECT_EQ(tab.viewport_size, (Vec2{800, 600}));
    EXPECT_GT(tab.viewport.min.x, tab.viewport.max.x);  // the empty rectangle
}

TEST(TabRefresh, DeletedPagesMoveToTheNewLastPageWithoutHistory) {
    DocumentTab tab(DocId{1}, pages_of(10), ViewOptions{});
    tab.go_to_page(8);
    tab.selected_pages = {1, 7, 9};
    tab.selection_anchor = 9;
    tab.scroll_target.reset();
    tab.zoom_anchor = ZoomAnchor{};
    const auto back = tab.back;
    tab.refresh_pages(pages_of(5));
    EXPECT_EQ(tab.current_page, 4u);
    EXPECT_EQ(tab.page_field, "5");
    EXPECT_EQ(tab.back, back);
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{1}));
    EXPECT_FALSE(tab.selection_anchor);
    EXPECT_FALSE(tab.scroll_target);
    EXPECT_FALSE(tab.zoom_anchor);
}

TEST(TabCaches, ResetKeepsImagesStaleAndEmptiesFindHits) {
    FakeTextureFactory textures;
    DocumentTab tab(DocId{1}, pages_of(4), ViewOptions{});
    tab.page_rasters.insert_or_assign(0, CachedRaster{texture_of(textures, 10, 10), 655360});
    tab.thumbnails.insert_or_assign(1, CachedRaster{texture_of(textures, 5, 5), 7});
    tab.print_previews.insert_or_assign(2, CachedRaster{texture_of(textures, 5, 5), 9});
    tab.tiles.insert_or_assign(TileKey{0, 1, 0, 0}, texture_of(textures, 4, 4));
    tab.page_texts[0] = text_of({"hello"});
    tab.page_errors[3] = "broken";
    tab.submitted.push_back(text_request(0));
    tab.text_selection = PageTextSelection{0, GlyphRange{0, 1}};
    tab.find = find_state("he", "he", {{0, 0, 2}}, 0);

    tab.reset_page_caches();
    ASSERT_TRUE(tab.page_rasters.find(0));
    EXPECT_EQ(tab.page_rasters.find(0)->key, kMax);
    EXPECT_TRUE(tab.stale_thumbnails.contains(1));
    EXPECT_EQ(tab.print_previews.find(2)->key, kMax);
    EXPECT_TRUE(tab.tiles.empty());
    EXPECT_TRUE(tab.page_texts.empty());
    EXPECT_TRUE(tab.page_errors.empty());
    EXPECT_TRUE(tab.submitted.empty());
    EXPECT_FALSE(tab.text_selection);
    ASSERT_TRUE(tab.find);
    EXPECT_TRUE(tab.find->hits.empty());
    EXPECT_FALSE(tab.find->current);
    EXPECT_EQ(tab.find->query, "he");
    EXPECT_EQ(textures.live(), 3);  // the tile went, the stale images stay
}

TEST(TabCaches, InvalidatingAPageKeepsTheCurrentZoomsTilesAsStale) {
    FakeTextureFactory textures;
    DocumentTab tab(DocId{1}, pages_of(4), ViewOptions{});
    tab.page_rasters.insert_or_assign(2, CachedRaster{texture_of(textures, 10, 10), 5});
    tab.thumbnails.insert_or_assign(2, CachedRaster{texture_of(textures, 5, 5), 7});
    tab.tiles.insert_or_assign(TileKey{2, 100, 0, 0}, texture_of(textures, 4, 4));
    tab.tiles.insert_or_assign(TileKey{2, 200, 0, 0}, texture_of(textures, 4, 4));
    tab.tiles.insert_or_assign(TileKey{2, 200, 64, 0}, texture_of(textures, 4, 4));
    tab.tiles.insert_or_assign(TileKey{3, 100, 0, 0}, texture_of(textures, 4, 4));
    tab.stale_tiles.insert(TileKey{2, 100, 0, 0});
    tab.page_texts[2] = text_of({"x"});
    tab.slow_pages.insert(2);
    tab.page_errors[2] = "e";
    tab.text_selection = PageTextSelection{2, GlyphRange{0, 0}};
    tab.submitted.push_back(text_request(1));

    // No layout yet: the largest key among the page's tiles is kept.
    tab.invalidate_page(2);
    EXPECT_EQ(tab.page_rasters.find(2)->key, kMax);
    EXPECT_TRUE(tab.stale_thumbnails.contains(2));
    EXPECT_FALSE(tab.tiles.contains(TileKey{2, 100, 0, 0}));
    EXPECT_TRUE(tab.tiles.contains(TileKey{3, 100, 0, 0}));
    EXPECT_EQ(tab.stale_tiles, (std::unordered_set<TileKey, TileKeyHash>{{2, 200, 0, 0}, {2, 200, 64, 0}}));
    EXPECT_FALSE(tab.page_texts.contains(2));
    EXPECT_FALSE(tab.slow_pages.contains(2));
    EXPECT_FALSE(tab.page_errors.contains(2));
    EXPECT_FALSE(tab.text_selection);
    EXPECT_TRUE(tab.submitted.empty());

    // With a layout the current zoom's key is kept, even when the page has none of it.
    tab.tile_key = 100;
    tab.invalidate_page(2);
    EXPECT_FALSE(tab.tiles.contains(TileKey{2, 200, 0, 0}));
    EXPECT_TRUE(tab.stale_tiles.empty());
}

TEST(TabReload, KeepsTheViewHistoryFindQueryAndStaleImages) {
    FakeTextureFactory textures;
    DocumentTab tab(DocId{7}, pages_of(6), ViewOptions{});
    tab.go_to_page(3);
    tab.zoom = 1.5f;
    tab.fit = FitMode::None;
    tab.layout = PageLayout::TwoUp;
    tab.continuous = false;
    tab.cover = true;
    tab.rotation = 90;
    tab.laid_out = true;
    tab.find = find_state("abc", "abc", {{1, 0, 1}});
    tab.page_rasters.insert_or_assign(3, CachedRaster{texture_of(textures, 10, 10), 99});
    tab.tiles.insert_or_assign(TileKey{3, 99, 0, 0}, texture_of(textures, 4, 4));
    tab.page_texts[3] = text_of({"abc"});

    tab.reload(pages_of(6));
    EXPECT_EQ(tab.doc_id, DocId{7});
    EXPECT_EQ(tab.current_page, 3u);
    EXPECT_EQ(tab.zoom, 1.5f);
    EXPECT_EQ(tab.fit, FitMode::None);
    EXPECT_EQ(tab.layout, PageLayout::TwoUp);
    EXPECT_FALSE(tab.continuous);
    EXPECT_TRUE(tab.cover);
    EXPECT_EQ(tab.rotation, 90);
    EXPECT_TRUE(tab.laid_out);
    EXPECT_EQ(tab.back, (std::vector<std::size_t>{0}));
    ASSERT_TRUE(tab.find);
    EXPECT_EQ(tab.find->query, "abc");
    EXPECT_TRUE(tab.find->hits.empty());
    ASSERT_TRUE(tab.page_rasters.find(3));
    EXPECT_EQ(tab.page_rasters.find(3)->key, kMax);
    EXPECT_TRUE(tab.tiles.empty());
    EXPECT_TRUE(tab.page_texts.empty());
    EXPECT_EQ(textures.live(), 1);
}

TEST(TabFrame, ThumbnailDemandIsBoundedAndVisiblePagesDisplace) {
    DocumentTab tab(DocId{1}, pages_of(600), ViewOptions{});
    for (std::size_t p = 0; p < 256; ++p) tab.flag_page(p, p % 2 == 1);
    tab.flag_page(999, true);  // beyond the document
    ASSERT_EQ(tab.thumbnail_demand.size(), 256u);
    tab.flag_page(300, false);
    EXPECT_FALSE(tab.thumbnail_demand.contains(300));
    tab.flag_page(301, true);  // displaces the first unflagged entry, page 0
    EXPECT_TRUE(tab.thumbnail_demand.contains(301));
    EXPECT_FALSE(tab.thumbnail_demand.contains(0));
    EXPECT_EQ(tab.thumbnail_demand.size(), 256u);
    tab.flag_page(2, true);  // already there: only its flag changes
    EXPECT_TRUE(*tab.thumbnail_demand.find(2));
    EXPECT_TRUE(tab.thumbnail_demand.contains(4));

    DocumentTab full(DocId{1}, pages_of(600), ViewOptions{});
    for (std::size_t p = 0; p < 256; ++p) full.flag_page(p, true);
    full.flag_page(400, true);
    EXPECT_FALSE(full.thumbnail_demand.contains(400));

    tab.visible_pages = {1, 2};
    tab.wanted.push_back(text_request(1));
    tab.begin_frame();
    EXPECT_TRUE(tab.thumbnail_demand.empty());
    EXPECT_TRUE(tab.visible_pages.empty());
    EXPECT_TRUE(tab.wanted.empty());
}

TEST(TabFrame, PrintPreviewRequests) {
    FakeTextureFactory textures;
    DocumentTab tab(DocId{1}, pages_of(5), ViewOptions{});
    tab.page_errors[3] = "bad";
    tab.print_previews.insert_or_assign(0, CachedRaster{texture_of(textures, 4, 4), print_preview_request(0, 2).key});
    tab.print_previews.insert_or_assign(4, CachedRaster{texture_of(textures, 4, 4), 1});
    const std::vector<std::pair<std::size_t, float>> asked{
        {0, 2.0f}, {1, 0.0f}, {1, -1.0f}, {1, std::numeric_limits<float>::infinity()},
        {1, std::numeric_limits<float>::quiet_NaN()}, {3, 1.0f}, {2, 1.5f}};
    tab.request_print_previews(asked);
    EXPECT_FALSE(tab.print_previews.contains(4));  // not asked for any more
    ASSERT_EQ(tab.wanted.size(), 1u);
    EXPECT_EQ(tab.wanted[0].page, 2u);
    EXPECT_EQ(tab.wanted[0].key, (std::uint64_t{1} << 60) | 98304u);
    EXPECT_EQ(request_kind(tab.wanted[0]), RequestKind::PrintPreview);
    EXPECT_FALSE(thumbnail_flag(tab.wanted[0]));
    // The dialog asks after the frame's plan: its previews wait for the next one.
    tab.wanted.push_back(text_request(1));
    tab.begin_frame();
    ASSERT_EQ(tab.wanted.size(), 1u);
    EXPECT_EQ(tab.wanted[0].page, 2u);
}

TEST(TabReadouts, RasterMemoryAndPageErrors) {
    FakeTextureFactory textures;
    DocumentTab tab(DocId{1}, pages_of(5), ViewOptions{});
    EXPECT_EQ(tab.raster_memory(), settings::RasterMemory{});
    tab.page_rasters.insert_or_assign(0, CachedRaster{texture_of(textures, 4096, 4096), 1});
    tab.page_rasters.insert_or_assign(1, CachedRaster{texture_of(textures, 10, 10), 1});
    tab.thumbnails.insert_or_assign(1, CachedRaster{texture_of(textures, 2, 3), 1});
    tab.tiles.insert_or_assign(TileKey{0, 1, 0, 0}, texture_of(textures, 0xffffffffu, 0xffffffffu));
    tab.tiles.insert_or_assign(TileKey{0, 1, 1, 0}, texture_of(textures, 1, 1));
    tab.flag_page(2, false);
    tab.submitted = {text_request(0), text_request(1)};
    const settings::RasterMemory m = tab.raster_memory();
    EXPECT_EQ(m.page_count, 2u);
    EXPECT_EQ(m.page_bytes, 67'108'864u + 400u);
    EXPECT_EQ(m.thumbnail_count, 1u);
    EXPECT_EQ(m.thumbnail_bytes, 24u);
    EXPECT_EQ(m.tile_count, 2u);
    EXPECT_EQ(m.tile_bytes, kMax);
    EXPECT_EQ(m.thumbnail_demand, 1u);
    EXPECT_EQ(m.pending_requests, 2u);

    tab.page_errors[4] = "four";
    tab.page_errors[1] = "one";
    EXPECT_EQ(tab.page_error_list(),
              (std::vector<std::pair<std::size_t, std::string>>{{1, "one"}, {4, "four"}}));
}

TEST(TabFrame, BackgroundTabSubmitsAnEmptyListOnceAndDrains) {
    FakeTextureFactory textures;
    DocumentTab tab(DocId{1}, pages_of(5), ViewOptions{});
    tab.page_rasters.insert_or_assign(0, CachedRaster{texture_of(textures, 4, 4), 1});
    tab.tiles.insert_or_assign(TileKey{0, 1, 0, 0}, texture_of(textures, 4, 4));
    tab.page_texts[0] = text_of({"kept"});
    tab.page_errors[1] = "kept too";
    tab.submitted = {text_request(0)};
    ScriptedSource source;
    source.deliver(ScriptedSource::raster_for(text_request(0), 1, 1));
    source.deliver(ScriptedSource::raster_for(text_request(1), 1, 1));

    tab.discard_rasters(source);
    EXPECT_EQ(source.submissions.size(), 1u);
    EXPECT_TRUE(source.submissions[0].empty());
    EXPECT_FALSE(source.poll());  // drained
    EXPECT_TRUE(tab.page_rasters.empty());
    EXPECT_TRUE(tab.tiles.empty());
    EXPECT_EQ(textures.live(), 0);
    EXPECT_TRUE(tab.page_texts.contains(0));
    EXPECT_TRUE(tab.page_errors.contains(1));

    tab.discard_rasters(source);
    EXPECT_EQ(source.submissions.size(), 1u);

    // An inline source is not drained: polling it would render on this thread.
    ScriptedSource inline_source;
    inline_source.inline_source = true;
    inline_source.submit({text_request(2)});
    tab.discard_rasters(inline_source);
    EXPECT_EQ(inline_source.queued(), 1u);
}

TEST(TabTextures, AreFreedWithTheTabOnItsOwnThread) {
    FakeTextureFactory textures;
    {
        DocumentTab tab(DocId{1}, pages_of(5), ViewOptions{});
        tab.page_rasters.insert_or_assign(0, CachedRaster{texture_of(textures, 4, 4), 1});
        tab.grid_cards.insert_or_assign(0, GridCard{4, texture_of(textures, 4, 4)});
        tab.tiles.insert_or_assign(TileKey{0, 1, 0, 0}, texture_of(textures, 4, 4));
        tab.page_rasters.insert_or_assign(0, CachedRaster{texture_of(textures, 8, 8), 2});  // replaces: frees the first
        EXPECT_EQ(textures.live(), 3);
        DocumentTab moved = std::move(tab);
        EXPECT_EQ(textures.live(), 3);
    }
    EXPECT_EQ(textures.live(), 0);
    EXPECT_FALSE(textures.book->freed_on_other_thread);
}

TEST(TabText, PagesLackingTextWrapFromTheStartPage) {
    DocumentTab tab(DocId{1}, pages_of(6), ViewOptions{});
    tab.page_texts[4] = text_of({"x"});
    tab.text_failed.insert(0);
    const std::vector<std::size_t> chosen{3};
    EXPECT_EQ(pages_lacking_text(tab, 3, 6, chosen), (std::vector<std::size_t>{5, 1, 2}));
    EXPECT_TRUE(pages_lacking_text(tab, 0, 0, {}).empty());
}

}  // namespace
}  // namespace zantorel::gui::canvas
