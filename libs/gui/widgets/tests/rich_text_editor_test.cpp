// The rich field's editing over rows its caller lays out.
#include <gtest/gtest.h>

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
