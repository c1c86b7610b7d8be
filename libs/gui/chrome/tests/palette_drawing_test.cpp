// The palette's rows are drawn once and replayed in later frames: after any change of
// what they show (query, theme, display scale, selection, hover) the replayed drawing
// must be exactly what drawing every row afresh gives.
#include <gtest/gtest.h>

#include <imgui.h>

#include "../src/palette_drawings.hpp"
#include "kept_drawing_frames.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::chrome {
namespace {

struct PaletteDrawing : testing::KeptDrawingFrames {
    PaletteDrawing() {
        start([&] {
            ImGui::GetIO().ConfigInputTextCursorBlink = false;  // the query's caret is drawn in every frame
            app.palette_query = "e";
            app.palette_open = true;
        });
        window = "palette";
    }
};
using Frames = testing::KeptDrawingFrames;

TEST_F(PaletteDrawing, KeptRowsAreDrawnAgainWhenWhatTheyShowChanges) {
    check_changes({
        {"query", [](Frames& t) { t.h.type("x"); }},
        {"theme", [](Frames& t) { t.app.set_theme(ThemePreference::Dark); }},
        {"display scale", [](Frames& t) { t.h.ui().native_pixels_per_point = 2; }},
        {"selection", [](Frames& t) { t.h.press(Key::ArrowDown); }},
        {"hover", [](Frames& t) { t.h.move_to({720, 230}); }},
        {"disabled row", [](Frames& t) { t.app.palette_query = "save"; }},
    });
}

// Which changes draw a row part again rather than replay it: every field of what all
// rows share drops every row; a row's own look redraws that row's part alone.
TEST(PaletteRowDrawings, DrawAgainExactlyWhatChanged) {
    using Shared = PaletteRowDrawings::Shared;
    using Look = PaletteRowDrawings::Look;
    using Part = PaletteRowDrawings::Part;
    const Shared shared{3, 7, &shared, nullptr, light_palette(), 1, 40, 0};
    const Look look{{{10, 100}, {500, 136}}, 0, 0, false};
    struct Case {
        const char* name;
        Shared shared;
        Look row1;  // the second row's look; the first row keeps `look`
        int drawn;  // parts drawn again of the two rows' fills and texts
    };
    auto with = [&](auto change) {
        Shared s = shared;
        change(s);
        return s;
    };
    auto row = [&](auto change) {
        Look l = look;
        change(l);
        return l;
    };
    const Case cases[] = {
        {"nothing", shared, look, 0},
        {"new rows", with([](Shared& s) { ++s.filtering; }), look, 2},
        {"fonts", with([](Shared& s) { ++s.fonts_generation; }), look, 2},
        {"label font", with([](Shared& s) { s.label_font = nullptr; }), look, 2},
        {"theme", with([](Shared& s) { s.palette = dark_palette(); }), look, 2},
        {"scale", with([](Shared& s) { s.pixels_per_point = 2; }), look, 2},
        {"icon textures", with([](Shared& s) { ++s.icon_textures; }), look, 2},
        {"list flags", with([](Shared& s) { s.list_flags = 1; }), look, 2},
        {"selection", shared, row([](Look& l) { l.selected = true; }), 1},
        {"hover", shared, row([](Look& l) { l.hover = 0.5f; }), 1},
        {"press", shared, row([](Look& l) { l.press = 1; }), 1},
        {"place", shared, row([](Look& l) { l.rect = l.rect.translated({0, 36}); }), 1},
    };
    gui::testing::Harness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteRowDrawings drawings;
        int drawn = 0;
        auto frame = [&](const Shared& s, const Look& second) {
            h.frame([&](Context&) {
                ImGui::Begin("rows");
                ImDrawList* list = ImGui::GetWindowDrawList();
                drawings.start(s, 2);
                for (std::size_t i = 0; i < 2; ++i)
                    drawings.draw(list, i, Part::FillAndTexts, i == 0 ? look : second, [&] {
                        ++drawn;
                        list->AddText(ImVec2(20, 20), IM_COL32_WHITE, "Rotate");
                    });
                ImGui::End();
            });
        };
        frame(shared, look);
        frame(shared, look);
        EXPECT_EQ(drawn, 2) << "the second frame replays both rows";
        frame(c.shared, c.row1);
        EXPECT_EQ(drawn - 2, c.drawn);
    }
}

}  // namespace
}  // namespace zantorel::gui::chrome
