// The tab strip's tabs are drawn once and replayed in later frames: after any change of
// what they show (active tab, order, titles, theme, display scale, hover) the replayed
// drawing must be exactly what drawing every tab afresh gives.
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>

#include "../src/tab_drawings.hpp"
#include "kept_drawing_frames.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::chrome {
namespace {

struct TabDrawing : testing::KeptDrawingFrames {
    TabDrawing() {
        start([&] {
            for (int i = 0; i < 12; ++i) shell::testing::add_tab(app, "report-" + std::to_string(i) + ".pdf");
            app.active_tab = 1;
        });
        window = "document_tabs";
    }
};
using Change = testing::KeptDrawingFrames::Change;
using Frames = testing::KeptDrawingFrames;

TEST_F(TabDrawing, KeptTabsAreDrawnAgainWhenWhatTheyShowChange) {
    check_changes({
        {"active tab", [](Frames& t) { t.app.active_tab = 2; }},
        {"order", [](Frames& t) { t.app.move_tab(0, 3); }},
        {"closed tabs widen the others", [](Frames& t) {
             for (int i = 0; i < 8; ++i) t.app.close_tab(t.app.tabs.size() - 1);
         }},
        {"theme", [](Frames& t) { t.app.set_theme(ThemePreference::Dark); }},
        {"display scale", [](Frames& t) { t.h.ui().native_pixels_per_point = 2; }},
        {"hover", [](Frames& t) { t.h.move_to({150, 20}); }},
        {"hover leaves", [](Frames& t) { t.h.move_to({600, 600}); }},
    });
}

TEST_F(TabDrawing, KeptRailControlsAreDrawnAgainWhenWhatTheyShowChange) {
    window = "rail";
    check_changes({
        {"zoom read-out", [](Frames& t) { t.app.tabs[1].zoom_step(true); }},
        {"theme", [](Frames& t) { t.app.set_theme(ThemePreference::Dark); }},
        {"display scale", [](Frames& t) { t.h.ui().native_pixels_per_point = 2; }},
    });
}

TEST_F(TabDrawing, ClicksStillReachReplayedTabs) {
    app.active_tab = 11;
    frames(3);
    const testing::Drawing before = drawn();
    h.click({150, 20});
    frames(3);
    EXPECT_NE(app.active_tab, std::optional<std::size_t>(11)) << "a click on another tab selects it";
    EXPECT_FALSE(drawn() == before);
}

// Which changes draw a tab again rather than replay it: every field of what all tabs
// share drops every tab; a tab's own look redraws that tab alone; a tab left out of a
// frame is forgotten.
TEST(TabDrawings, DrawAgainExactlyWhatChanged) {
    using Shared = TabDrawings::Shared;
    using Look = TabDrawings::Look;
    int font = 0;
    const Shared shared{7, &font, light_palette(), 1, 40, 0};
    const Look look{{{10, 4}, {180, 38}}, "report.pdf", "file-text", 0, 0, 0, 0, false, false, false};
    struct Case {
        const char* name;
        Shared shared;
        Look second;  // the second tab's look; the first tab keeps `look`
        bool skip_a_frame = false;  // the second tab is left out of one frame in between
        int drawn = 0;  // tabs drawn again of the two
    };
    auto with = [&](auto change) {
        Shared s = shared;
        change(s);
        return s;
    };
    auto tab = [&](auto change) {
        Look l = look;
        change(l);
        return l;
    };
    const std::string same_label = "report.pdf";  // equal text elsewhere in memory
    const Case cases[] = {
        {"nothing", shared, look, false, 0},
        {"same label text", shared, tab([&](Look& l) { l.label = same_label; }), false, 0},
        {"fonts", with([](Shared& s) { ++s.fonts_generation; }), look, false, 2},
        {"tab font", with([](Shared& s) { s.font = nullptr; }), look, false, 2},
        {"theme", with([](Shared& s) { s.palette = dark_palette(); }), look, false, 2},
        {"scale", with([](Shared& s) { s.pixels_per_point = 2; }), look, false, 2},
        {"icon textures", with([](Shared& s) { ++s.icon_textures; }), look, false, 2},
        {"list flags", with([](Shared& s) { s.list_flags = 1; }), look, false, 2},
        {"place", shared, tab([](Look& l) { l.rect = l.rect.translated({40, 0}); }), false, 1},
        {"label", shared, tab([](Look& l) { l.label = "report…"; }), false, 1},
        {"icon", shared, tab([](Look& l) { l.icon = "files"; }), false, 1},
        {"hover", shared, tab([](Look& l) { l.hover = 0.5f; }), false, 1},
        {"press", shared, tab([](Look& l) { l.press = 1; }), false, 1},
        {"close square hover", shared, tab([](Look& l) { l.close_hover = 1; }), false, 1},
        {"close square press", shared, tab([](Look& l) { l.close_press = 1; }), false, 1},
        {"active", shared, tab([](Look& l) { l.active = true; }), false, 1},
        {"edited", shared, tab([](Look& l) { l.edited = true; }), false, 1},
        {"under the pointer", shared, tab([](Look& l) { l.hovered = true; }), false, 1},
        {"left out of a frame", shared, look, true, 1},
    };
    gui::testing::Harness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabDrawings drawings;
        int drawn = 0;
        auto frame = [&](const Shared& s, const Look& second, bool both = true) {
            h.frame([&](Context&) {
                ImGui::Begin("tabs");
                ImDrawList* list = ImGui::GetWindowDrawList();
                drawings.start(s);
                for (std::uint64_t key = 0; key < (both ? 2u : 1u); ++key)
                    drawings.draw(list, key, key == 0 ? look : second, [&] {
                        ++drawn;
                        list->AddText(ImVec2(20, 20), IM_COL32_WHITE, "report.pdf");
                    });
                ImGui::End();
            });
        };
        frame(shared, look);
        frame(shared, look);
        EXPECT_EQ(drawn, 2) << "the second frame replays both tabs";
        if (c.skip_a_frame) frame(shared, look, false);
        frame(c.shared, c.second);
        EXPECT_EQ(drawn - 2, c.drawn);
    }
}

}  // namespace
}  // namespace zantorel::gui::chrome
