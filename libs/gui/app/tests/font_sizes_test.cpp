// The window's font sizes: what the chrome draws around a document is baked with the
// interface fonts at start, so the first document tab doesn't rebuild the font atlas
// (every size is baked again then, which holds up that frame for a long while).
#include <gtest/gtest.h>

#include <algorithm>

#include "app_fixture.hpp"
#include "zantorel/gui/app/frame/chrome_actions.hpp"
#include "zantorel/gui/theme/font_atlas.hpp"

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

// The fonts made ahead while the window opens hold what the first frame draws, on the
// start page and with a document open (its name in Latin-1): the frame asks for no
// character they lack and for no size of the default set that they lack (the start
// page's larger titles are sizes outside that set, baked after the first frame as ever).
TEST(FirstFonts, TheFirstAtlasHoldsWhatTheFirstFrameDraws) {
    for (const char* document : {"", "\xC3\x9C" "bersicht \xE2\x80\x93 M\xC3\xA4rz.pdf"}) {
        SCOPED_TRACE(document);
        gui::testing::Harness h;
        App app;
        std::vector<std::string> commands;
        app::testing::record_commands(app, commands);
        if (*document) add_tab(app, document);
        app.take_early_fonts(begin_early_fonts("en"));
        app.prepare_look(h.ui());
        h.frame([&](Context& ctx) {
            app.app_logic(ctx);
            app.app_ui(ctx);
        });
        ASSERT_NE(h.ui().font_for({13, "proportional"}), nullptr);
        EXPECT_EQ(h.font_atlas_rebuilds(), 1);
        EXPECT_TRUE(h.ui().take_missing_glyphs().empty());
        const std::vector<FontId> defaults = default_font_sizes();
        for (const FontId& miss : h.ui().take_font_misses())
            EXPECT_EQ(std::find(defaults.begin(), defaults.end(), miss), defaults.end()) << miss.family << " " << miss.size;
    }
}

}  // namespace
}  // namespace zantorel::gui::app
