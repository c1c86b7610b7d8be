// The page view played frame by frame in a headless toolkit: fitting, scrolling and
// zooming, page turning, the input gate, placement, rasters on the pages, bars and
// notices, and the hooks of later steps.
#include <gtest/gtest.h>

#include <cmath>

#include "page_view_fixture.hpp"
#include "zantorel/gui/canvas/layout.hpp"
#include "zantorel/gui/canvas/page_rasters.hpp"
#include "zantorel/gui/input/queries.hpp"

namespace zantorel::gui::canvas {
namespace {

using testing::PageViewRun;
using testing::uniform_pages;

constexpr float kLetterWidth = 612, kLetterHeight = 792;

// Texture ids the last frame painted with.
std::vector<std::uint64_t> painted_textures(const ImDrawData* data) {
    std::vector<std::uint64_t> out;
    if (!data || !data->Valid) return out;
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer)
            out.push_back(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cmd.TextureId)));
    return out;
}

TEST(PageView, FirstFrameFitsTheWidthAndShowsTheTopLeft) {
    PageViewRun run(uniform_pages(16, kLetterWidth, kLetterHeight));
    run.frame();
    DocumentTab& tab = run.tab();
    EXPECT_NEAR(tab.zoom, 1300.0 / (612.0 * 4 / 3), 1e-5);
    EXPECT_TRUE(tab.laid_out);
    const std::optional<Rect> first = run.drawn(0);
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->min.y, 28);
    EXPECT_NEAR(first->width(), 1300, 0.01);
    EXPECT_EQ(tab.current_page, 0u);
    EXPECT_EQ(tab.page_field, "1");
    // Pages on screen and the next one within the margin want rasters at the view's scale.
    ASSERT_FALSE(tab.wanted.empty());
    EXPECT_EQ(tab.wanted.front().page, 0u);
    EXPECT_EQ(tab.wanted.front().key, scale_key(tab.raster_scale));
}

}  // namespace
}  // namespace zantorel::gui::canvas
