#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include <imgui.h>

#include "zantorel/gui/content/views.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/icons.hpp"

namespace zantorel::gui::content_ui {
namespace {

// MATHEMATICAL BOLD CAPITAL A and GRINNING FACE, four bytes each in UTF-8.
constexpr const char* kBoldA = "\xF0\x9D\x90\x80";
constexpr const char* kGrin = "\xF0\x9F\x98\x80";

// A Letter page drawn 1:1 at the window's corner, with a text box opened at (100, 500).
struct BoxWindow {
    testing::Harness h;
    edits::TypedInput input;
    std::vector<std::pair<std::size_t, canvas::DrawnPage>> drawn{{0, {{{0, 0}, {612, 792}}, 612, 792, 0}}};
    std::vector<canvas::PageGeometry> pages{canvas::PageGeometry{"1", {0, 0, 612, 792}, {612, 792}, 0}};
    TextBoxOutcome last;
    std::optional<engine::Edit> edit;

    BoxWindow() {
        set_access_output(h.ui(), true);
        engine::AddedText style;
        style.size = 12;
        input.added_text = new_text_box(0, 100, 500, style);
    }
    void frame() {
        h.frame([&](Context& ui) {
            last = show_text_box(ui, engine::DocId{1}, input, drawn, pages, {}, false);
            if (last.edit) edit = last.edit;
        });
    }
    void frames() {
        frame();
        while (h.has_queued()) frame();
        frame();
    }
    const std::string& text() const { return input.added_text->text; }
    // The textures the last frame drew with, other than the font atlas.
    std::set<ImTextureID> drawn_textures() {
        std::set<ImTextureID> found;
        const ImDrawData* data = h.draw_data();
        for (int i = 0; data && i < data->CmdListsCount; ++i)
            for (const ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer)
                if (cmd.GetTexID() != ImGui::GetIO().Fonts->TexID) found.insert(cmd.GetTexID());
        return found;
    }
};

// A character above U+FFFF typed as SDL gives it (one text event of four UTF-8 bytes)
// reaches the box whole, is drawn from a face that has it (a texture of its own, since the
// toolkit's font atlas holds 16-bit characters only) in the box and in its message, is named with its code point when
// the text fonts can't write it, and goes with one Backspace.
TEST(TextBox, TakesAndDrawsCharactersAboveTheBasicPlane) {
    BoxWindow w;
    w.frames();
    const std::set<ImTextureID> before = w.drawn_textures();  // the ✓ and ✕ icons
    w.h.type(std::string("x") + kBoldA);
    w.frames();
    EXPECT_EQ(w.text(), std::string("x") + kBoldA);
    // One in the box, one in the message under it (a size of its own).
    std::set<ImTextureID> glyphs;
    for (int i = 0; i < 300 && glyphs.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        w.frame();
        for (ImTextureID t : w.drawn_textures())
            if (!before.contains(t)) glyphs.insert(t);
    }
    ASSERT_EQ(glyphs.size(), 2u) << "the bold A was not drawn from textures of its own";
    for (ImTextureID t : glyphs) {
        const testing::FakeTextureHost::Texture* glyph = w.h.textures().find(t);
        ASSERT_NE(glyph, nullptr);
        // An upright capital of a 12 or 13 px line: some pixels high and wide, with ink in it.
        EXPECT_GE(glyph->height, 5);
        EXPECT_LE(glyph->height, 14);
        EXPECT_GE(glyph->width, 5);
        int inked = 0;
        for (std::size_t i = 3; i < glyph->rgba.size(); i += 4) inked += glyph->rgba[i] > 128;
        EXPECT_GT(inked, 10);
    }

    const std::optional<char32_t> refused = edits::undrawable_char(*w.input.added_text);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, U'\U0001D400');
    EXPECT_NE(edits::undrawable_text_message(*refused).find("(U+1D400)"), std::string::npos);

    w.h.press(Key::Backspace);
    w.frames();
    EXPECT_EQ(w.text(), "x");
    w.h.type(kGrin);
    w.frames();
    EXPECT_EQ(w.text(), std::string("x") + kGrin);
    ASSERT_TRUE(edits::undrawable_char(*w.input.added_text));
    EXPECT_EQ(*edits::undrawable_char(*w.input.added_text), U'\U0001F600');
    // A click elsewhere leaves the box open with its text; Escape then discards it.
    w.h.click({500, 700});
    w.frames();
    ASSERT_TRUE(w.input.added_text);
    EXPECT_TRUE(w.input.added_text->error);
    EXPECT_EQ(w.text(), std::string("x") + kGrin);
    EXPECT_FALSE(w.edit);
    w.h.press(Key::Escape);
    w.frames();
    EXPECT_FALSE(w.input.added_text);
    EXPECT_FALSE(w.edit);
}

// The box takes the keyboard as it opens, shows its hint while empty, keeps the keys it
// edits with, and finishes into "Add text" when a click elsewhere takes the focus.
TEST(TextBox, TakesTheKeyboardAndFinishesWhenLeft) {
    BoxWindow w;
    w.frames();
    bool hinted = false;
    if (const AccessTree* tree = access_tree(w.h.ui()))
        for (const auto& [id, node] : tree->nodes) hinted = hinted || node.hint == "Type text";
    EXPECT_TRUE(hinted);
    w.h.type("Helo");
    w.frames();
    w.h.press(Key::ArrowLeft);
    w.frames();
    w.h.type("l");
    w.h.press(Key::End);
    w.h.press(Key::Enter);
    w.h.type("second");
    w.frames();
    EXPECT_EQ(w.text(), "Hello\nsecond");
    // The keys the field used are gone from the frame's input.
    bool home_seen_after = false;
    w.h.press(Key::Home);
    w.h.frame([&](Context& ui) {
        w.last = show_text_box(ui, engine::DocId{1}, w.input, w.drawn, w.pages, {}, false);
        home_seen_after = key_pressed(ui.input(), Key::Home);
    });
    EXPECT_FALSE(home_seen_after);
    w.frames();
    EXPECT_TRUE(w.last.open);
    w.h.click({500, 700});
    w.frames();
    EXPECT_FALSE(w.input.added_text);
    ASSERT_TRUE(w.edit && w.edit->get_if<engine::edits::AddTextItem>());
    EXPECT_EQ(w.edit->get_if<engine::edits::AddTextItem>()->params.text()->text, "Hello\nsecond");
}

// Escape discards a box at once, even in the frame in which it takes the focus.
TEST(TextBox, EscapeDiscardsEvenBeforeTheFocusIsTaken) {
    BoxWindow w;
    w.h.press(Key::Escape);
    w.frames();
    EXPECT_FALSE(w.input.added_text);
    EXPECT_FALSE(w.edit);
}

// The Add text hint shows the check mark that finishes a box as the check icon: the
// interface faces have no such character, and drawing it from the face gave the
// replacement glyph in its place.
TEST(TextBox, TheHintDrawsTheCheckMarkAsTheCheckIcon) {
    testing::Harness h;
    const ThemePalette palette = light_palette();
    const ImFontGlyph* mark_glyph = nullptr;
    const auto draw = [&](Context& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 400));
        ImGui::Begin("Hint");
        mark_glyph = ImGui::GetFont()->FindGlyph(0x2713);  // the face's glyph or its stand-in
        text_box_hint(ui, palette);
        ImGui::End();
    };
    h.frame(draw);
    h.frame(draw);
    ASSERT_NE(mark_glyph, nullptr);

    const ImTextureID atlas = ImGui::GetIO().Fonts->TexID;
    std::vector<const testing::FakeTextureHost::Texture*> images;
    bool mark_from_face = false;
    std::size_t face_vertices = 0;
    const ImDrawData* data = h.draw_data();
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < data->CmdListsCount; ++i) {
        const ImDrawList& list = *data->CmdLists[i];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.GetTexID() != atlas) {
                images.push_back(h.textures().find(cmd.GetTexID()));
                continue;
            }
            for (unsigned k = 0; k < cmd.ElemCount; ++k) {
                const ImDrawVert& v = list.VtxBuffer[list.IdxBuffer[cmd.IdxOffset + k] + cmd.VtxOffset];
                ++face_vertices;
                if (v.uv.x == mark_glyph->U0 && v.uv.y == mark_glyph->V0) mark_from_face = true;
            }
        }
    }
    EXPECT_GT(face_vertices, 0u) << "the words are drawn from the face";
    EXPECT_FALSE(mark_from_face) << "the mark is not a glyph of the face";
    ASSERT_EQ(images.size(), 1u) << "one image: the icon where the mark stands";
    const testing::FakeTextureHost::Texture* icon = images.front();
    ASSERT_NE(icon, nullptr);
    const std::optional<IconPixels> check = rasterize_icon("check", icon->width, icon->height);
    ASSERT_TRUE(check);
    EXPECT_EQ(icon->rgba, check->rgba) << "the image is the check icon";
}

}  // namespace
}  // namespace zantorel::gui::content_ui
