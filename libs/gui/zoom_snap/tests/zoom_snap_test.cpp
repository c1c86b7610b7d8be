// Marquee zoom, the snapshot's tile and fitting the view to a page's printed content.
#include <gtest/gtest.h>

#include "zantorel/gui/zoom_snap/zoom_snap.hpp"

namespace zantorel::gui::zoom_snap {
namespace {

std::vector<render::PageGeometry> pages_of(std::size_t n) {
    std::vector<render::PageGeometry> pages(n);
    for (auto& p : pages) {
        p.page_box = {0, 0, 612, 792};
        p.size = {612, 792};
    }
    return pages;
}

DocumentTab tab_with_page_drawn(float drawn_width, float view_width) {
    DocumentTab tab(canvas::DocId{1}, pages_of(2), canvas::ViewOptions{});
    tab.drawn_pages = {{0, Rect{{100, 0}, {100 + drawn_width, drawn_width * 1.3f}}}};
    tab.viewport = Rect{{0, 0}, {view_width, 800}};
    tab.fit = canvas::FitMode::None;
    return tab;
}

TEST(ZoomSnap, SnapshotScaleAndTile) {
    EXPECT_EQ(snapshot_scale(2, 1), 2);
    EXPECT_EQ(snapshot_scale(2, 64), 8);
    EXPECT_EQ(snapshot_scale(2, 0.1f), 0.5f);
    const auto tile = snapshot_tile({10.2f, 20.7f, 110.2f, 70.7f}, 2);
    ASSERT_TRUE(tile);
    EXPECT_EQ(*tile, (render::Tile{20, 41, 200, 100}));
    EXPECT_TRUE(snapshot_tile({0, 0, 1000, 1000}, 8)) << "8000 x 8000 pixels is the limit";
    const auto refused = snapshot_tile({0, 0, 1000.125f, 1000}, 8);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the area is too large at this zoom");
    EXPECT_EQ(snapshot_tile({-5, -5, -5, -5}, 2)->width, 1u) << "at least one pixel, never left of the page";

    canvas::FinishedArea click{{5, 5, 5, 5}, 0, {3, 3, 3, 3}};
    EXPECT_FALSE(snapshot_wanted(click));
    click.page_rect = {0, 0, 2, 2};
    EXPECT_TRUE(snapshot_wanted(click));
}

TEST(ZoomSnap, MarqueeClickZoomsByHalfAgain) {
    DocumentTab tab = tab_with_page_drawn(500, 1000);
    tab.zoom = 50;
    marquee_zoom(tab, {{300, 300, 305, 400}, 0, {}});  // 5 points wide: a click
    EXPECT_EQ(tab.zoom, 64);
    DocumentTab small = tab_with_page_drawn(500, 1000);
    marquee_zoom(small, {{300, 300, 300, 300}, 0, {}});
    EXPECT_FLOAT_EQ(small.zoom, 1.5f);
}

TEST(ZoomSnap, ContentBounds) {
    std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    EXPECT_FALSE(content_bounds(4, 4, white));
    EXPECT_FALSE(content_bounds(0, 4, white));
    EXPECT_FALSE(content_bounds(4, 5, white)) << "fewer bytes than pixels";
    std::vector<std::uint8_t> px = white;
    auto set = [&](int x, int y, std::array<std::uint8_t, 4> c) {
        std::copy(c.begin(), c.end(), px.begin() + (y * 4 + x) * 4);
    };
    set(0, 0, {240, 240, 240, 255});  // near white
    set(3, 3, {0, 0, 0, 16});         // all but transparent
    EXPECT_FALSE(content_bounds(4, 4, px));
    set(1, 2, {239, 255, 255, 255});
    set(2, 1, {0, 0, 0, 17});
    const auto bounds = content_bounds(4, 4, px);
    ASSERT_TRUE(bounds);
    EXPECT_EQ(*bounds, (std::array<float, 4>{0.25f, 0.25f, 0.75f, 0.75f}));
}

TEST(ZoomSnap, FitVisibleZoomAndAnchor) {
    DocumentTab tab = tab_with_page_drawn(500, 1000);
    apply_fit_visible(tab, std::array<float, 4>{0.25f, 0.1f, 0.75f, 0.9f});
    EXPECT_NEAR(tab.zoom, 3.872f, 1e-4);
    EXPECT_EQ(tab.fit, canvas::FitMode::None);
    ASSERT_TRUE(tab.zoom_anchor);
    EXPECT_EQ(*tab.zoom_anchor, (canvas::ZoomAnchor{0, 0.25f, 0.1f, 16, 28}));

    DocumentTab narrow = tab_with_page_drawn(500, 40);
    apply_fit_visible(narrow, std::array<float, 4>{0.25f, 0.1f, 0.75f, 0.9f});
    EXPECT_NEAR(narrow.zoom, 50.0f / 250, 1e-5) << "50 points stand in for a view too narrow";

    DocumentTab strip = tab_with_page_drawn(5000, 1000);
    apply_fit_visible(strip, std::array<float, 4>{0.5f, 0, 0.5001f, 1});
    EXPECT_NEAR(strip.zoom, 968.0f / 50, 1e-3) << "1 % wide at the least";
    EXPECT_EQ(tab_with_page_drawn(500, 1000).zoom, 1);
    DocumentTab tiny = tab_with_page_drawn(5, 1000);
    apply_fit_visible(tiny, std::array<float, 4>{0, 0, 0.0001f, 1});
    EXPECT_EQ(tiny.zoom, canvas::kMaxZoom);

    DocumentTab blank = tab_with_page_drawn(500, 1000);
    apply_fit_visible(blank, std::nullopt);
    EXPECT_EQ(blank.fit, canvas::FitMode::Width);
    DocumentTab elsewhere = tab_with_page_drawn(500, 1000);
    elsewhere.current_page = 1;
    apply_fit_visible(elsewhere, std::array<float, 4>{0.25f, 0.1f, 0.75f, 0.9f});
    EXPECT_EQ(elsewhere.fit, canvas::FitMode::Width) << "the page was not drawn";

    // Turned a quarter: content in the top band of the page shows at the right.
    DocumentTab turned = tab_with_page_drawn(500, 1000);
    turned.rotation = 90;
    apply_fit_visible(turned, std::array<float, 4>{0, 0, 1, 0.2f});
    ASSERT_TRUE(turned.zoom_anchor);
    EXPECT_NEAR(turned.zoom_anchor->fx, 0.8f, 1e-6);
    EXPECT_NEAR(turned.zoom, 968.0f / (500 * 0.2f), 1e-2);
}

TEST(ZoomSnap, FitVisibleScale) {
    EXPECT_FLOAT_EQ(fit_visible_scale(800), 1);
    EXPECT_FLOAT_EQ(fit_visible_scale(100), 4);
    EXPECT_FLOAT_EQ(fit_visible_scale(20000), 0.1f);
}

}  // namespace
}  // namespace zantorel::gui::zoom_snap
