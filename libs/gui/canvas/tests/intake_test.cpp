// Raster intake: limits per frame, admission and eviction, errors, texts and names.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "fakes.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::canvas {
namespace {


struct Intake {
    Intake() : tab(DocId{3}, pages_of(40), ViewOptions{}) {}
    void take() { take_finished_rasters(tab, source, services); }
    // A finished raster for a request the plan holds.
    void finish(const RasterRequest& r, std::uint32_t w, std::uint32_t h) {
        tab.submitted.push_back(r);
        source.deliver(ScriptedSource::raster_for(r, w, h));
    }
    DocumentTab tab;
    FakeTextureFactory factory;
    std::shared_ptr<gui::testing::FakeRepainter> repainter = std::make_shared<gui::testing::FakeRepainter>();
    std::vector<std::string> warnings;
    // A clock that stands still: the time budget never cuts a test's intake short.
    RasterServices services{factory, repainter.get(), [] { return std::chrono::nanoseconds{0}; },
                            [this](const std::string& w) { warnings.push_back(w); }};
    ScriptedSource source;
};

RasterRequest page_at(std::size_t page, float scale = 1.0f) {
    return page_request(page, scale_key(scale), scale, std::nullopt, false);
}

TEST(Intake, ResultsTheLatestPlanNoLongerHoldsAreDropped) {
    Intake in;
    in.source.deliver(ScriptedSource::raster_for(page_at(1), 4, 4));
    in.take();
    EXPECT_TRUE(in.tab.page_rasters.empty());
    EXPECT_TRUE(in.tab.page_errors.empty());
    EXPECT_TRUE(in.factory.book->made.empty());
    EXPECT_EQ(in.repainter->repaints(), 0);
}

TEST(Intake, EightResultsAFrameAndOneFromAnInlineSource) {
    Intake in;
    for (std::size_t p = 0; p < 9; ++p) in.finish(page_at(p), 4, 4);
    in.take();
    EXPECT_EQ(in.tab.page_rasters.size(), 8u);
    in.take();
    EXPECT_EQ(in.tab.page_rasters.size(), 9u);

    Intake inline_in;
    inline_in.source.inline_source = true;
    for (std::size_t p = 0; p < 3; ++p) inline_in.finish(page_at(p), 4, 4);
    inline_in.take();
    EXPECT_EQ(inline_in.tab.page_rasters.size(), 1u);
}

TEST(Intake, StopsAfterSixteenMegabytesOrFourMilliseconds) {
    Intake in;
    in.tab.visible_pages = {0};
    in.finish(page_at(0), 5000, 4000);  // 80,000,000 bytes
    in.finish(page_at(1), 4, 4);
    in.take();
    EXPECT_TRUE(in.tab.page_rasters.contains(0));
    EXPECT_FALSE(in.tab.page_rasters.contains(1));
    EXPECT_EQ(in.factory.book->made[0].width, 5000u);

    Intake slow;
    std::chrono::nanoseconds now{0};
    slow.services.clock = [&] { return now += std::chrono::milliseconds(5); };
    for (std::size_t p = 0; p < 4; ++p) slow.finish(page_at(p), 4, 4);
    slow.take();  // each look at the clock finds 5 ms more: the first result is the only one
    EXPECT_EQ(slow.tab.page_rasters.size(), 1u);
}

TEST(Intake, PageCacheEvictsTheFarthestPages) {
    Intake in;
    in.tab.current_page = 10;
    for (std::size_t p : {2, 9, 30}) in.tab.page_rasters.insert_or_assign(p, CachedRaster{texture_of(in.factory, 4096, 2560), 1});
    in.finish(page_at(10), 4096, 1280);  // 20 MiB
    in.take();
    EXPECT_FALSE(in.tab.page_rasters.contains(30));
    EXPECT_TRUE(in.tab.page_rasters.contains(2));
    EXPECT_TRUE(in.tab.page_rasters.contains(9));
    EXPECT_TRUE(in.tab.page_rasters.contains(10));
    EXPECT_EQ(held_bytes(in.tab.page_rasters), 100u << 20);
}

TEST(Intake, VisiblePagesAreAlwaysStoredAndOthersMayBeRefused) {
    Intake in;
    in.tab.visible_pages = {0, 1, 2, 3};
    for (std::size_t p : {0, 1, 2}) in.tab.page_rasters.insert_or_assign(p, CachedRaster{texture_of(in.factory, 4096, 3840), 1});
    in.finish(page_at(3), 4096, 3840);  // visible pages alone exceed 128 MiB
    in.take();
    EXPECT_TRUE(in.tab.page_rasters.contains(3));

    in.finish(page_at(5), 16, 16);  // not visible, and nothing may be evicted for it
    in.take();
    EXPECT_FALSE(in.tab.page_rasters.contains(5));
    ASSERT_EQ(in.tab.refused.size(), 1u);
    EXPECT_EQ(in.tab.refused[0].request, page_at(5));
}

// Textures whose ids, as the GL driver's names are, come back once freed: the lowest free
// id is the next one handed out.
class ReusingTextureFactory final : public TextureFactory {
public:
    class Made final : public Texture {
    public:
        Made(std::set<std::uint64_t>& live, std::uint64_t id, std::uint32_t w, std::uint32_t h)
            : Texture(w, h), live_(live), id_(id) {
            live_.insert(id_);
        }
        ~Made() override { live_.erase(id_); }
        std::uint64_t toolkit_id() const override { return id_; }

    private:
        std::set<std::uint64_t>& live_;
        std::uint64_t id_;
    };
    TextureHandle create(std::string_view, std::uint32_t width, std::uint32_t height,
                         std::span<const std::uint8_t>) override {
        std::uint64_t id = 1;
        while (live.contains(id)) ++id;
        return std::make_unique<Made>(live, id, width, height);
    }
    std::set<std::uint64_t> live;
};

// A page's new raster never has the id of the raster it replaces, so whoever waits for
// the page to be drawn again (the preview of a moved item) sees it come in.
TEST(Intake, APagesNewRasterHasAnotherIdThanItsOldOne) {
    ReusingTextureFactory reusing;  // outlives the tab's textures
    Intake in;
    RasterServices services{reusing, nullptr, [] { return std::chrono::nanoseconds{0}; }, [](const std::string&) {}};
    in.tab.visible_pages = {0};
    std::vector<std::uint64_t> ids;
    for (int drawn = 0; drawn < 3; ++drawn) {
        in.finish(page_at(0), 4, 4);
        take_finished_rasters(in.tab, in.source, services);
        const CachedRaster* raster = in.tab.page_rasters.find(0);
        ASSERT_TRUE(raster && raster->texture);
        ids.push_back(raster->texture->toolkit_id());
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_EQ(reusing.live.size(), 1u) << "the old textures are freed";
}

TEST(Intake, ThumbnailsAndTilesWithinTheirBudgets) {
    Intake in;
    in.tab.visible_pages = {1, 2};
    in.tab.thumbnails.insert_or_assign(1, CachedRaster{texture_of(in.factory, 1000, 1000), 7});
    in.finish(thumbnail_request(2, 2.0f), 2600, 2600);  // 27 MB: more than 24 MiB even alone
    in.take();
    EXPECT_TRUE(in.tab.thumbnails.empty());  // the other one was released trying
    in.finish(thumbnail_request(3, 0.5f), 100, 100);
    in.tab.stale_thumbnails.insert(3);
    in.take();
    EXPECT_TRUE(in.tab.thumbnails.contains(3));
    EXPECT_FALSE(in.tab.stale_thumbnails.contains(3));

    in.tab.tiles.insert_or_assign(TileKey{4, 9, 0, 0}, texture_of(in.factory, 4096, 8192));  // 128 MiB
    const RasterRequest hidden_tile = page_request(5, 9, 1, Tile{0, 0, 64, 64}, false);
    in.finish(hidden_tile, 64, 64);
    in.take();
    EXPECT_FALSE(in.tab.tiles.contains(TileKey{5, 9, 0, 0}));
    const RasterRequest shown_tile = page_request(1, 9, 1, Tile{64, 0, 64, 64}, false);
    in.tab.stale_tiles.insert(TileKey{1, 9, 64, 0});
    in.finish(shown_tile, 64, 64);
    in.take();
    EXPECT_TRUE(in.tab.tiles.contains(TileKey{1, 9, 64, 0}));
    EXPECT_TRUE(in.tab.stale_tiles.empty());
}

TEST(Intake, FailuresSlowPagesAndBadPixels) {
    Intake in;
    RenderResult failed = ScriptedSource::raster_for(page_at(4), 0, 0);
    failed.error = "the page could not be drawn";
    in.tab.submitted.push_back(page_at(4));
    in.source.deliver(failed);
    RenderResult slow = ScriptedSource::raster_for(page_at(6), 4, 4);
    slow.render_ms = 600;
    in.tab.submitted.push_back(page_at(6));
    in.source.deliver(slow);
    RenderResult bad = ScriptedSource::raster_for(page_at(7), 4, 4);
    bad.pixels.pop_back();
    in.tab.submitted.push_back(page_at(7));
    in.source.deliver(bad);
    in.tab.awaiting_rasters[6] = 1.0;
    in.take();
    EXPECT_EQ(in.warnings, (std::vector<std::string>{"page 5: the page could not be drawn"}));
    EXPECT_EQ(in.tab.page_errors.at(4), "the page could not be drawn");
    EXPECT_TRUE(in.tab.slow_pages.contains(6));
    EXPECT_TRUE(in.tab.page_rasters.contains(6));
    EXPECT_FALSE(in.tab.awaiting_rasters.contains(6));
    EXPECT_FALSE(in.tab.page_rasters.contains(7));
    EXPECT_EQ(in.repainter->repaints(), 3);
}

TEST(Intake, TextsRefreshTheFindHits) {
    Intake in;
    in.tab.find = find_state("ab", "ab");
    in.tab.current_page = 5;
    RenderResult first;
    first.request = text_request(8);
    first.text = text_of({"ab"});
    in.tab.submitted.push_back(first.request);
    in.source.deliver(first);
    in.take();
    EXPECT_EQ(in.tab.find->current, 0u);
    EXPECT_EQ(in.tab.current_page, 8u);
    ASSERT_TRUE(in.tab.scroll_target);

    in.tab.scroll_target.reset();
    RenderResult second;
    second.request = text_request(9);
    second.text = text_of({"ab"});
    in.tab.submitted.push_back(second.request);
    in.source.deliver(second);
    RenderResult failed;
    failed.request = text_request(8);
    failed.error = "no text";
    in.source.deliver(failed);
    in.take();
    EXPECT_FALSE(in.tab.scroll_target);
    EXPECT_EQ(in.tab.find->hits, (std::vector<FindHit>{{9, 0, 2}}));
    EXPECT_TRUE(in.tab.text_failed.contains(8));
    EXPECT_EQ(in.warnings, (std::vector<std::string>{"page 9 text: no text"}));
}

TEST(Intake, TextureNamesAndCaches) {
    Intake in;
    in.tab.visible_pages = {2};
    in.finish(page_request(2, 7, 1, Tile{128, 256, 4, 4}, false), 4, 4);
    in.finish(page_at(2), 4, 4);
    in.finish(thumbnail_request(2, 0.5f), 4, 4);
    in.finish(page_request(2, kGridCardKey, 0.5f, std::nullopt, true), 6, 4);
    in.finish(print_preview_request(2, 1.0f), 4, 4);
    in.take();
    std::vector<std::string> names;
    for (const auto& t : in.factory.book->made) names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{"tile-DocId(3)-2-128-256", "page-DocId(3)-2", "thumb-DocId(3)-2",
                                               "grid-DocId(3)-2", "print-DocId(3)-2"}));
    EXPECT_EQ(in.tab.grid_cards.find(2)->width, 6u);
    EXPECT_EQ(in.tab.print_previews.find(2)->key, print_preview_request(2, 1.0f).key);
    EXPECT_EQ(in.factory.live(), 5);
}

}  // namespace
}  // namespace zantorel::gui::canvas
