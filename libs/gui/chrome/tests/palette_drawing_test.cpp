// The palette's rows are drawn once and replayed in later frames: after any change of
// what they show (query, theme, display scale, selection, hover) the replayed drawing
// must be exactly what drawing every row afresh gives.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "../src/palette_drawings.hpp"
#include "app_fixture.hpp"
#include "zantorel/gui/chrome/install.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/icons.hpp"

namespace zantorel::gui::chrome {
namespace {

// One drawn triangle corner: where, from which texture pixels, in which colour.
struct Corner {
    float x = 0, y = 0, u = 0, v = 0;
    ImU32 colour = 0;
    std::size_t texture = 0;  // the texture's pixels, as an index into `Drawing::textures`
    friend bool operator==(const Corner&, const Corner&) = default;
};
struct Drawing {
    std::vector<Corner> corners;
    std::vector<std::vector<std::uint8_t>> textures;  // pixels of the textures in order of first use
    bool operator==(const Drawing& o) const {
        if (corners.size() != o.corners.size()) return false;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            Corner a = corners[i], b = o.corners[i];
            if (textures[a.texture] != o.textures[b.texture]) return false;
            a.texture = b.texture = 0;
            if (a != b) return false;
        }
        return true;
    }
};

struct PaletteDrawing : shell::testing::AppFrames {
    PaletteDrawing() {
        install_chrome(app);
        ImGui::GetIO().ConfigInputTextCursorBlink = false;  // the query's caret is drawn in every frame
        app.palette_query = "e";
        app.palette_open = true;
        // Both themes drawn once, so that no icon texture is new when the theme changes.
        app.set_theme(ThemePreference::Dark);
        frames(4);
        app.set_theme(ThemePreference::Light);
        frames(4);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The palette window's triangles of the last frame, in drawing order.
    Drawing drawn() {
        Drawing out;
        const ImDrawData* data = h.draw_data();
        for (int l = 0; l < data->CmdListsCount; ++l) {
            const ImDrawList* list = data->CmdLists[l];
            if (std::string_view(list->_OwnerName ? list->_OwnerName : "") != "palette") continue;
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                std::vector<std::uint8_t> pixels{1};  // the font atlas
                if (const auto* t = h.textures().find(cmd.TextureId)) pixels = t->rgba;
                out.textures.push_back(pixels);
                for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                    const ImDrawVert& v = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)])];
                    out.corners.push_back({v.pos.x, v.pos.y, v.uv.x, v.uv.y, v.col, out.textures.size() - 1});
                }
            }
        }
        return out;
    }
    // The drawing once every row is drawn afresh: a new icon texture, made outside the
    // palette, drops every kept row.
    Drawing drawn_afresh() {
        ++fresh_icons;
        h.frame([&](Context& ctx) {
            app.app_logic(ctx);
            app.app_ui(ctx);
            const Rect box{{0, 0}, {20.0f + fresh_icons, 20.0f + fresh_icons}};
            paint_icon(ctx, ImGui::GetForegroundDrawList(), box, "search", 20.0f + fresh_icons, Color32::rgb(0, 0, 0));
        });
        return drawn();
    }
    int fresh_icons = 0;
};

TEST_F(PaletteDrawing, KeptRowsAreDrawnAgainWhenWhatTheyShowChanges) {
    struct Case {
        std::string name;
        std::function<void(PaletteDrawing&)> change;
    };
    const std::vector<Case> cases{
        {"query", [](PaletteDrawing& t) { t.h.type("x"); }},
        {"theme", [](PaletteDrawing& t) { t.app.set_theme(ThemePreference::Dark); }},
        {"display scale", [](PaletteDrawing& t) { t.h.ui().native_pixels_per_point = 2; }},
        {"selection", [](PaletteDrawing& t) { t.h.press(Key::ArrowDown); }},
        {"hover", [](PaletteDrawing& t) { t.h.move_to({720, 230}); }},
        {"disabled row", [](PaletteDrawing& t) { t.app.palette_query = "save"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frames(2);
        const Drawing before = drawn();
        ASSERT_FALSE(before.corners.empty());
        c.change(*this);
        frames(12);  // input used up, animations finished
        const Drawing kept = drawn();
        EXPECT_FALSE(kept == before) << "the change shows";
        frame();
        EXPECT_TRUE(drawn() == kept) << "an unchanged frame replays the same drawing";
        EXPECT_TRUE(drawn_afresh() == kept);
    }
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
