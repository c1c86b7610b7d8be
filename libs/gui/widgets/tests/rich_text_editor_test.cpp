// The rich field's editing over rows its caller lays out.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <optional>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/font_atlas.hpp"
#include "zantorel/gui/theme/system_fonts.hpp"
#include "zantorel/gui/widgets/rich_text_field.hpp"
#include "window.hpp"

namespace zantorel::gui {
namespace {

// Ten pixels a character; a row for each line, 20 pixels apart, the second indented.
RichTextLayout lines(std::string_view text, float) {
    RichTextLayout out;
    out.styles.push_back({});
    RichTextRow row;
    float x = 0;
    for (std::size_t i = 0; i < text.size();) {
        const base::Utf8Char ch = base::decode_utf8(text, i);
        row.glyphs.push_back({i, ch.c, x, ch.c == U'\n' ? 0.0f : 10.0f, 0});
        x += 10;
        i += ch.length;
        if (ch.c == U'\n') {
            out.rows.push_back(std::move(row));
            row = {};
            x = 0;
        }
    }
    out.rows.push_back(std::move(row));
    for (std::size_t r = 0; r < out.rows.size(); ++r) {
        out.rows[r].top = 5 + 20.0f * static_cast<float>(r);
        out.rows[r].height = 18;
        out.rows[r].baseline = 14;
    }
    return out;
}

struct Editor {
    RichTextEditor e;
    explicit Editor(std::string_view text) {
        e.set_layouter(lines, 200);
        e.sync(text);
    }
};

TEST(RichTextEditor, TypingSelectingAndUndoWorkInBytesOfTheText) {
    Editor f("Quarterly report");
    EXPECT_EQ(f.e.cursor(), 16);  // a new text puts the caret after it
    f.e.insert(U" again");
    EXPECT_EQ(f.e.text(), "Quarterly report again");
    EXPECT_TRUE(f.e.take_changed());
    EXPECT_FALSE(f.e.take_changed());
    // "again" selected backwards and forwards: the same bytes.
    for (int i = 0; i < 5; ++i) f.e.key(RichTextKey::Left, true);
    EXPECT_EQ(f.e.selection_bytes(), (std::pair<std::size_t, std::size_t>{17, 22}));
    f.e.click({170, 10});
    for (int i = 0; i < 5; ++i) f.e.key(RichTextKey::Right, true);
    EXPECT_EQ(f.e.selection_bytes(), (std::pair<std::size_t, std::size_t>{17, 22}));
    EXPECT_EQ(f.e.selected_text(), "again");
    f.e.key(RichTextKey::Right, false);
    EXPECT_FALSE(f.e.selection_bytes());
    f.e.key(RichTextKey::Undo, false);
    EXPECT_EQ(f.e.text(), "Quarterly report");
    f.e.key(RichTextKey::Redo, false);
    EXPECT_EQ(f.e.text(), "Quarterly report again");
    f.e.select_all();
    EXPECT_EQ(f.e.cut(), "Quarterly report again");
    EXPECT_EQ(f.e.text(), "");
}

// Typing over a selected word replaces it in one change: one undo brings the word back
// with the caret after it, one redo the typed word; a change before stays.
TEST(RichTextEditor, TypingOverASelectionIsOneChangeToUndo) {
    Editor f("Quarterly report");
    f.e.insert(U" again");
    for (int i = 0; i < 5; ++i) f.e.key(RichTextKey::Left, true);
    EXPECT_EQ(f.e.selected_text(), "again");
    f.e.insert(U"\U0001F600 twice");
    EXPECT_EQ(f.e.text(), "Quarterly report \U0001F600 twice");
    EXPECT_FALSE(f.e.selection_bytes());
    EXPECT_EQ(f.e.cursor(), 24);  // in characters
    f.e.key(RichTextKey::Undo, false);
    EXPECT_EQ(f.e.text(), "Quarterly report again");
    f.e.key(RichTextKey::Redo, false);
    EXPECT_EQ(f.e.text(), "Quarterly report \U0001F600 twice");
    f.e.key(RichTextKey::Undo, false);
    f.e.key(RichTextKey::Undo, false);
    EXPECT_EQ(f.e.text(), "Quarterly report");
}

TEST(RichTextEditor, ClicksAndArrowsGoByTheCallersRows) {
    Editor f("first\nsecond");
    f.e.click({32, 8});  // row 0, between "fir" and "st"
    EXPECT_EQ(f.e.cursor(), 3);
    f.e.key(RichTextKey::Down, false);
    EXPECT_EQ(f.e.cursor(), 9);  // the same x on the next row
    EXPECT_EQ(f.e.caret_rect().min, (Vec2{30, 25}));
    f.e.click({500, 30});
    EXPECT_EQ(f.e.cursor(), 12);
    f.e.key(RichTextKey::Home, false);
    EXPECT_EQ(f.e.cursor(), 6);
    // Enter breaks the line; control characters other than a tab are dropped.
    f.e.insert(U"\n\x07");
    EXPECT_EQ(f.e.text(), "first\n\nsecond");
}

// A double click's word, found from the caret; a click in white space takes the white
// space; a line break ends a word.
TEST(RichTextEditor, AWordIsSelectedAroundTheCaret) {
    struct Case {
        const char* text;
        Vec2 at;  // 10 pixels a character, rows 20 pixels apart from 5
        const char* selected;
    };
    for (const Case& c : {Case{"Quarterly report again", {75, 10}, "Quarterly"},
                          Case{"Quarterly report again", {185, 10}, "again"},
                          Case{"one   two", {45, 10}, "   "},
                          Case{"first\nsecond", {20, 30}, "second"},
                          Case{"first\nsecond", {52, 10}, "first"}}) {
        SCOPED_TRACE(c.text);
        Editor f(c.text);
        f.e.click(c.at);
        f.e.select_word();
        EXPECT_EQ(f.e.selected_text(), c.selected);
    }
    Editor empty("");
    empty.e.select_word();
    EXPECT_FALSE(empty.e.selection_bytes());
}

// Ten pixels a character in rows that break after the given bytes, 20 pixels apart.
RichTextLayouter rows_breaking_after(std::vector<std::size_t> breaks) {
    return [breaks = std::move(breaks)](std::string_view text, float) {
        RichTextLayout out;
        out.styles.push_back({});
        out.rows.emplace_back();
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (std::ranges::find(breaks, i) != breaks.end()) out.rows.emplace_back();
            RichTextRow& row = out.rows.back();
            row.glyphs.push_back({i, static_cast<char32_t>(text[i]), 10.0f * static_cast<float>(row.glyphs.size()), 10, 0});
        }
        for (std::size_t r = 0; r < out.rows.size(); ++r) {
            out.rows[r].top = 5 + 20.0f * static_cast<float>(r);
            out.rows[r].height = 18;
            out.rows[r].baseline = 14;
        }
        return out;
    };
}

// Rows that break at a hyphen ("docu-" | "ment") and inside a long word ("supercali" |
// "fragilistic"), where a row's end and the next row's start are one character apart from
// nothing: the caret that came there from the upper row (a click past its end, End, Right
// over its last letter, Up or Down to a column past its end) stands at that row's end,
// else at the next row's start; Home, End, Up and Down then go by the row it stands on,
// and a letter typed there goes in at that character.
TEST(RichTextEditor, TheCaretAtARowsEndStaysOnItWhereTheRowBreaksWithoutASpace) {
    const std::string text = "Some docu-ment with supercalifragilistic";
    // Rows: "Some docu-" | "ment with " | "supercali" | "fragilistic".
    const RichTextLayouter rows = rows_breaking_after({10, 20, 29});
    struct Step {
        enum { Click, Press } what;
        Vec2 at{};
        RichTextKey key{};
        bool shift = false;
    };
    const auto click = [](float x, float y) { return Step{Step::Click, {x, y}}; };
    const auto press = [](RichTextKey key, bool shift = false) { return Step{Step::Press, {}, key, shift}; };
    using K = RichTextKey;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int caret;
        Vec2 drawn;                   // the caret's top
        std::pair<int, int> selected{};  // none when equal
    };
    const std::vector<Case> cases{
        {"a click past the hyphen's row", {click(500, 10)}, 10, {100, 5}},
        {"a click on the hyphen's right half", {click(97, 10)}, 10, {100, 5}},
        {"a click at the next row's start", {click(2, 30)}, 10, {0, 25}},
        {"a click past a row that ends in a space", {click(500, 30)}, 19, {90, 25}},
        {"a click past a long word's row", {click(500, 50)}, 29, {90, 45}},
        {"a click past the last row", {click(500, 70)}, 40, {110, 65}},
        {"End on the hyphen's row", {click(32, 10), press(K::End)}, 10, {100, 5}},
        {"End on a long word's row", {click(32, 50), press(K::End)}, 29, {90, 45}},
        {"Home after End", {click(500, 10), press(K::Home)}, 0, {0, 5}},
        {"Home on the next row", {click(52, 30), press(K::Home)}, 10, {0, 25}},
        {"End on the next row", {click(2, 30), press(K::End)}, 19, {90, 25}},
        {"Down from the hyphen's row end", {click(500, 10), press(K::Down)}, 19, {90, 25}},
        {"Up from a long word's row end", {click(500, 50), press(K::Up)}, 19, {90, 25}},
        {"Up twice keeps the column", {click(500, 50), press(K::Up), press(K::Up)}, 9, {90, 5}},
        {"Up and down again", {click(500, 50), press(K::Up), press(K::Up), press(K::Down), press(K::Down)}, 29, {90, 45}},
        {"Down from the next row's start", {click(2, 30), press(K::Down)}, 20, {0, 45}},
        {"Up from the next row's start", {click(2, 30), press(K::Up)}, 0, {0, 5}},
        {"PageDown from the hyphen's row end", {click(500, 10), press(K::PageDown)}, 39, {100, 65}},
        {"Right over the hyphen", {click(92, 10), press(K::Right)}, 10, {100, 5}},
        {"Right on into the next row", {click(92, 10), press(K::Right), press(K::Right)}, 11, {10, 25}},
        {"Left back to the next row's start", {click(12, 30), press(K::Left)}, 10, {0, 25}},
        {"Left over the hyphen", {click(500, 10), press(K::Left)}, 9, {90, 5}},
        {"Right over a long word's break", {click(82, 50), press(K::Right)}, 29, {90, 45}},
        {"Shift+End selects to the hyphen", {click(52, 10), press(K::End, true)}, 10, {100, 5}, {5, 10}},
        {"Shift+Home from the row end", {click(500, 10), press(K::Home, true)}, 0, {0, 5}, {0, 10}},
        {"Shift+Down from the hyphen's row end", {click(500, 10), press(K::Down, true)}, 19, {90, 25}, {10, 19}},
        {"Down ends a selection on the hyphen's row",
         {click(52, 10), press(K::End, true), press(K::Down)}, 19, {90, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichTextEditor e;
        e.set_layouter(rows, 400);
        e.sync(text);
        for (const Step& s : c.steps)
            if (s.what == Step::Click) e.click(s.at);
            else e.key(s.key, s.shift);
        EXPECT_EQ(e.cursor(), c.caret);
        EXPECT_EQ(e.caret_rect().min, c.drawn);
        if (c.selected.first == c.selected.second) EXPECT_FALSE(e.selection_bytes());
        else EXPECT_EQ(e.selection_chars(), c.selected);
        // A letter typed where the caret stands goes in at its character.
        e.insert(U"#");
        std::string wanted = text;
        if (c.selected.first != c.selected.second)
            wanted.replace(static_cast<std::size_t>(c.selected.first),
                           static_cast<std::size_t>(c.selected.second - c.selected.first), "#");
        else
            wanted.insert(static_cast<std::size_t>(c.caret), "#");
        EXPECT_EQ(e.text(), wanted);
    }
}

TEST(RichTextEditor, CharactersBeyondTheBasicPlaneAreEditedWhole) {
    Editor f("a\U0001F600b");
    f.e.key(RichTextKey::TextStart, false);
    f.e.key(RichTextKey::Right, false);
    f.e.key(RichTextKey::Right, true);
    EXPECT_EQ(f.e.selection_bytes(), (std::pair<std::size_t, std::size_t>{1, 5}));
    f.e.key(RichTextKey::Delete, false);
    EXPECT_EQ(f.e.text(), "ab");
    // A text from outside replaces the one held and its history.
    f.e.sync("other");
    f.e.key(RichTextKey::Undo, false);
    EXPECT_EQ(f.e.text(), "other");
}

// The plain layout of a field: a row for each line, a line feed ending its row (an empty
// row after a last one), every row `inset` in from the left and a line below the one
// before it, and bounds that hold the inset on every side.
TEST(PlainRichTextLayout, PutsEachLineOnARowOfItsOwn) {
    testing::Harness h;
    h.frame([](Context& ui) {
        const RichTextStyle style{"proportional", 20, Color32::rgb(0, 0, 0), false};
        const Vec2 inset{4, 3};
        const RichTextLayout laid = plain_rich_text_layout(ui, "Ab\n\U0001D400x\n", style, inset);
        const float line = rich_text_line_height(ui, style);
        ASSERT_EQ(laid.rows.size(), 3u);
        const std::vector<std::vector<std::size_t>> bytes{{0, 1, 2}, {3, 7, 8}, {}};
        for (std::size_t r = 0; r < laid.rows.size(); ++r) {
            SCOPED_TRACE(r);
            const RichTextRow& row = laid.rows[r];
            EXPECT_EQ(row.left, inset.x);
            EXPECT_FLOAT_EQ(row.top, inset.y + line * static_cast<float>(r));
            ASSERT_EQ(row.glyphs.size(), bytes[r].size());
            for (std::size_t g = 0; g < row.glyphs.size(); ++g) EXPECT_EQ(row.glyphs[g].byte, bytes[r][g]);
            if (!row.glyphs.empty()) {
                EXPECT_EQ(row.glyphs.front().x, inset.x);
            }
        }
        const RichTextGlyph& wide = laid.rows[1].glyphs[0];
        EXPECT_EQ(wide.c, U'\U0001D400');
        EXPECT_GT(wide.advance, 0);
        EXPECT_EQ(laid.rows[1].glyphs[1].x, wide.x + wide.advance);
        const RichTextGlyph& b = laid.rows[0].glyphs[1];
        const RichTextGlyph& x = laid.rows[1].glyphs[1];
        EXPECT_FLOAT_EQ(laid.bounds.max.x, std::max(b.x + b.advance, x.x + x.advance) + inset.x);
        EXPECT_FLOAT_EQ(laid.bounds.max.y, inset.y * 2 + line * 3);
    });
}

// The pen positions of a row's letters in a face at an em of `em` pixels, from the face's
// advances with no hinting, as FreeType gives them: what the page's own widths are.
std::vector<float> unhinted_pens(const base::ByteVec& program, std::u32string_view row, unsigned em) {
    std::vector<float> pens;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return pens;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, program.data(), static_cast<FT_Long>(program.size()), 0, &face) == 0 &&
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0 && FT_Set_Pixel_Sizes(face, 0, em) == 0) {
        float pen = 0;
        for (char32_t c : row) {
            pens.push_back(pen);
            if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) break;
            pen += static_cast<float>(face->glyph->advance.x) / 64.0f;
        }
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return pens;
}

// A long row of a TeX document's text (btxdoc's first paragraph) in the page's own face
// (CMR10, which sets it): the field draws every letter where the face's own advances put
// it, as the page does, and not where advances rounded to whole pixels would, which late
// in the row stand a couple of pixels off. The interface's own faces keep their whole
// pixels.
TEST(RichTextField, APageFacesLettersStandWhereTheFacesOwnAdvancesPutThemAlongALongRow) {
    const char* cmr10 = "/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm/cmr10.pfb";
    const std::optional<FontData> file = read_font_file(cmr10, U'a', 16u << 20);
    ASSERT_TRUE(file) << cmr10;
    std::string text = "biblio@tug.org (http://lists.tug.org/biblio). Suggestions for improvements, and "
                       "explanations to implementors are welcome.";
    const std::u32string row = base::decode_utf8(text);
    constexpr unsigned em = 20;
    const RichTextStyle page{"pdf-source-0", static_cast<float>(em), Color32::rgb(3, 5, 7), false};
    const RichTextStyle own{"proportional", static_cast<float>(em), Color32::rgb(3, 5, 7), false};

    testing::Harness h;
    InterfaceFonts fonts;
    DocumentFontOffer offer;
    offer.faces.push_back(FontFace{"pdf-source-0", base::ByteView(*file->bytes), 0, false, file->bytes});
    offer.families.push_back(FontFamily{"pdf-source-0", {"pdf-source-0"}});
    offer.glyphs = std::set<char32_t>(row.begin(), row.end());
    RichTextLayout laid;
    Vec2 origin;
    std::vector<float> own_advances;
    bool shown = false;
    const auto frame = testwin::in_window([&](Context& ui) {
        fonts.update(ui, InterfaceFontKind::General, "en");
        if (!shown) return;
        const RichTextLayouter layouter = [&](std::string_view t, float) { return plain_rich_text_layout(ui, t, page); };
        laid = layouter(text, 0);
        RichFieldOptions options;
        options.width = 1400;
        origin = rich_text_field(ui, "row", text, layouter, options).rect.min;
        own_advances.clear();
        for (char32_t c : row) own_advances.push_back(rich_text_advance(ui, own, c));
    });
    for (int i = 0; i < 3; ++i) h.frame(frame);
    offer_document_fonts(h.ui(), offer);
    shown = true;
    for (int i = 0; i < 6; ++i) h.frame(frame);

    const std::vector<float> pens = unhinted_pens(*file->bytes, row, em);
    ASSERT_EQ(pens.size(), row.size());
    ASSERT_EQ(laid.rows.size(), 1u);
    const std::vector<RichTextGlyph>& glyphs = laid.rows[0].glyphs;
    ASSERT_EQ(glyphs.size(), row.size());
    // The letters the field lays out, and draws: each glyph's quad starts at its pen plus
    // the glyph's own left offset in the atlas, at the scale the field draws it.
    std::vector<float> drawn_left;
    const ImU32 colour = to_toolkit(page.colour);
    for (int l = 0; l < h.draw_data()->CmdListsCount; ++l) {
        const ImDrawList* list = h.draw_data()->CmdLists[l];
        // A glyph's quad: its top-left corner first, then the other three.
        for (int v = 0; v < list->VtxBuffer.Size;) {
            if (list->VtxBuffer[v].col != colour) {
                ++v;
                continue;
            }
            drawn_left.push_back(list->VtxBuffer[v].pos.x);
            v += 4;
        }
    }
    const float full = static_cast<float>(em) * document_font_em_height(h.ui(), "pdf-source-0");
    const float ppp = h.ui().pixels_per_point() > 0 ? h.ui().pixels_per_point() : 1.0f;
    ImFont* font = h.ui().font_for({std::round(full) / ppp, "pdf-source-0"});
    ASSERT_TRUE(font && font->ConfigData);
    ASSERT_EQ(std::string_view(font->ConfigData->Name).substr(0, 12), "pdf-source-0") << "the page's face is not baked";
    const float scale = full / font->FontSize;
    // FreeType's advances come in 64ths of a pixel: over the row's 120 letters they may
    // part from the face's exact ones by a tenth of a pixel; whole-pixel advances drift
    // by many pixels.
    std::size_t quad = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "letter " << i << " '" << static_cast<char>(row[i]) << "'");
        EXPECT_NEAR(glyphs[i].x - glyphs[0].x, pens[i], 0.25f);
        const ImFontGlyph* g = font->FindGlyphNoFallback(static_cast<ImWchar>(row[i]));
        ASSERT_TRUE(g);
        if (!g->Visible) continue;
        ASSERT_LT(quad, drawn_left.size());
        EXPECT_NEAR(drawn_left[quad++] - g->X0 * scale - origin.x - glyphs[0].x, pens[i], 0.25f);
    }
    EXPECT_EQ(quad, drawn_left.size());
    for (std::size_t i = 0; i < row.size(); ++i)
        EXPECT_EQ(own_advances[i], std::round(own_advances[i])) << "the interface's face at letter " << i;
}


// A field being edited leaves the pointer to the widgets around it: one press on a
// drop-down beside it (a format bar's size list, say) opens its list, whether the
// drop-down is drawn before the field or after it, and the field lets go.
TEST(RichTextField, OnePressOnADropDownBesideTheActiveFieldOpensItsList) {
    for (const bool combo_first : {true, false}) {
        SCOPED_TRACE(combo_first ? "the drop-down drawn before the field" : "the drop-down drawn after the field");
        testing::Harness h;
        std::string text = "Some words";
        int frames_open = 0;
        bool active = false;
        Vec2 combo_centre, field_centre;
        const auto combo = [&] {
            ImGui::SetNextItemWidth(80);
            if (ImGui::BeginCombo("##size", "10 pt")) {
                ++frames_open;
                ImGui::Selectable("12 pt");
                ImGui::EndCombo();
            }
            combo_centre = from_toolkit(ImGui::GetItemRectMin()) + Vec2{40, 8};
        };
        const auto frame = testwin::in_window([&](Context& ui) {
            if (combo_first) combo();
            const RichTextStyle style{"proportional", 16, Color32::rgb(0, 0, 0), false};
            const RichTextLayouter layouter = [&](std::string_view t, float) {
                return plain_rich_text_layout(ui, t, style);
            };
            RichFieldOptions options;
            options.width = 300;
            options.min_height = 20;
            const RichFieldResponse field = rich_text_field(ui, "field", text, layouter, options);
            field_centre = field.rect.min + Vec2{20, 10};
            active = field.active;
            if (!combo_first) combo();
        });
        h.frame(frame);
        h.click(field_centre);
        h.frames_until_idle(frame);
        ASSERT_TRUE(active) << "the click did not open the field";
        h.move_to(combo_centre);
        h.frames_until_idle(frame);
        h.click(combo_centre);
        h.frames_until_idle(frame);
        h.frame(frame);
        EXPECT_GT(frames_open, 0) << "the first press did not open the list";
        EXPECT_FALSE(active);
    }
}
}  // namespace
}  // namespace zantorel::gui
