// The rich field's editing over rows its caller lays out.
#include <gtest/gtest.h>

#include <algorithm>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/widgets/rich_text_field.hpp"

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

}  // namespace
}  // namespace zantorel::gui
