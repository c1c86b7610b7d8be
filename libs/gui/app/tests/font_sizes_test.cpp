// The window's font sizes: what the chrome draws around a document is baked with the
// interface fonts at start, so the first document tab doesn't rebuild the font atlas
// (every size is baked again then, which holds up that frame for a long while).
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "zantorel/gui/app/chrome_actions.hpp"

namespace zantorel::gui::app {

using namespace chrome;
namespace {

using app::testing::add_tab;

struct FontSizes : app::testing::AppFrames {
};

TEST_F(FontSizes, TheFirstDocumentTabBakesNoNewSize) {
    for (int i = 0; i < 5; ++i) frame();
    const int baked = h.font_atlas_rebuilds();
    ASSERT_GE(baked, 1);

    add_tab(app, "a.pdf");
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(h.font_atlas_rebuilds(), baked);
}

}  // namespace
}  // namespace zantorel::gui::app
