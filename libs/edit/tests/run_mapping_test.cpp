// Edited paragraph text mapped to the runs it came from, and the left edges of a
// paragraph's lines.
#include <gtest/gtest.h>

#include "zantorel/edit/paragraphs.hpp"

namespace zantorel::edit {
namespace {

TEST(MapTextToRuns, UnchangedEndsKeepTheirRunsAndChangesTakeTheRunBefore) {
    // "Hello " in run 4 and "world" in run 5.
    const std::vector<TextRunRange> hello{{0, 6, 4}, {6, 11, 5}};
    struct Case {
        const char* name;
        std::string old_text;
        std::vector<TextRunRange> old_ranges;
        std::string new_text;
        std::vector<TextRunRange> expected;
    };
    const Case cases[] = {
        {"an inserted word", "Hello world", hello, "Hello brave world", {{0, 12, 4}, {12, 17, 5}}},
        {"unchanged", "Hello world", hello, "Hello world", {{0, 6, 4}, {6, 11, 5}}},
        {"typed in front", "Hello world", hello, "Oh Hello world", {{0, 9, 4}, {9, 14, 5}}},
        {"nothing in common", "Hello world", hello, "xyz", {{0, 3, 4}}},
        // Prefix 3 and no suffix: the added letter takes the run of the third.
        {"one letter more", "aaa", {{0, 1, 1}, {1, 2, 2}, {2, 3, 3}}, "aaaa", {{0, 1, 1}, {1, 2, 2}, {2, 4, 3}}},
        {"a two-byte letter", "ab", {{0, 1, 7}, {1, 2, 8}}, "a\u00E9b", {{0, 3, 7}, {3, 4, 8}}},
        // A typewriter word between two changes keeps its run; the new words around it
        // take the run before the first change.
        {"a kept word between changes", "the {x} the", {{0, 4, 1}, {4, 7, 2}, {7, 11, 1}}, "that {x} that",
         {{0, 5, 1}, {5, 8, 2}, {8, 13, 1}}},
        // A new word after a kept raised mark does not go on in the mark's run.
        {"a new word after a raised mark", "a b1 c d", {{0, 3, 1}, {3, 4, 2}, {4, 8, 1}}, "x b1 y d",
         {{0, 3, 1}, {3, 4, 2}, {4, 8, 1}}},
        // A word replaced after a symbol (a closing angle bracket of a symbol font, whose
        // run holds the space after it) takes the run of the word it replaces, not the
        // symbol's.
        {"a word replaced after a symbol", "x\u27E9 instead of", {{0, 1, 1}, {1, 5, 2}, {5, 15, 3}},
         "x\u27E9 tsni of", {{0, 1, 1}, {1, 5, 2}, {5, 12, 3}}},
        // A word inserted after a symbol takes the run of the next word (past symbols and
        // a brace after it), and the paragraph's running text (the run with the most
        // letters) where no word follows.
        {"a word inserted after a symbol", "x\u27E9 instead of", {{0, 1, 1}, {1, 5, 2}, {5, 15, 3}},
         "x\u27E9 quite instead of", {{0, 1, 1}, {1, 5, 2}, {5, 21, 3}}},
        {"a word inserted before a stop after a symbol", "x\u27E9, of", {{0, 1, 1}, {1, 4, 2}, {4, 8, 3}},
         "x\u27E9 quite, of", {{0, 1, 1}, {1, 4, 2}, {4, 14, 3}}},
        {"a word inserted between two symbols", "word \u27E8a\u27E9\u27E8b\u27E9} end",
         {{0, 5, 1}, {5, 8, 2}, {8, 9, 3}, {9, 12, 4}, {12, 15, 5}, {15, 16, 6}, {16, 19, 7}, {19, 20, 8}, {20, 24, 9}},
         "word \u27E8a\u27E9 or\u27E8b\u27E9} end",
         {{0, 5, 1}, {5, 8, 2}, {8, 9, 3}, {9, 12, 4}, {12, 15, 6}, {15, 18, 5}, {18, 19, 6}, {19, 22, 7}, {22, 23, 8}, {23, 27, 9}}},
        {"a word inserted before a brace", "{\u27E8a\u27E9} end", {{0, 1, 1}, {1, 4, 2}, {4, 5, 3}, {5, 8, 4}, {8, 9, 5}, {9, 13, 6}},
         "{\u27E8a\u27E9 or} end", {{0, 1, 1}, {1, 4, 2}, {4, 5, 3}, {5, 8, 4}, {8, 11, 6}, {11, 12, 5}, {12, 16, 6}}},
        {"a word added after a closing symbol", "word long \u27E9", {{0, 9, 1}, {9, 13, 2}}, "word long \u27E9 more",
         {{0, 9, 1}, {9, 13, 2}, {13, 18, 1}}},
        {"words typed in front of a bullet", "\u2022 item", {{0, 3, 1}, {3, 8, 2}}, "Oh \u2022 item",
         {{0, 3, 2}, {3, 6, 1}, {6, 11, 2}}},
        // The next word counts only on the inserted word's own row: at a row's end the word
        // takes the row's running text before the symbol (the run with the most letters
        // there, not the bracketed name), and on a row of symbols alone the paragraph's.
        {"symbol at a row's end, next word on the next row in another run",
         "\\Declare {\u27E8code\u27E9}\n\\New {\u27E8x\u27E9}",
         {{0, 10, 1}, {10, 13, 2}, {13, 17, 3}, {17, 20, 4}, {20, 21, 5}, {22, 28, 6}, {28, 31, 7}, {31, 32, 8}, {32, 35, 9}, {35, 36, 10}},
         "\\Declare {\u27E8code\u27E9 here}\n\\New {\u27E8x\u27E9}",
         {{0, 10, 1}, {10, 13, 2}, {13, 17, 3}, {17, 20, 4}, {20, 25, 1}, {25, 26, 5}, {26, 33, 6}, {33, 36, 7}, {36, 37, 8}, {37, 40, 9}, {40, 41, 10}}},
        {"a word typed after a symbol alone on its row", "\u2022\nab cdefgh", {{0, 3, 1}, {4, 6, 2}, {6, 13, 3}},
         "\u2022 x\nab cdefgh", {{0, 3, 1}, {3, 5, 3}, {5, 8, 2}, {8, 15, 3}}},
        // A symbol typed after a symbol stays in its run.
        {"a symbol inserted after a symbol", "x\u27E9 of", {{0, 1, 1}, {1, 4, 2}, {4, 7, 3}}, "x\u27E9\u27E9 of",
         {{0, 1, 1}, {1, 7, 2}, {7, 10, 3}}},
        {"no old text", "", {}, "new", {{0, 3, 0}}},
        {"an empty new text", "Hello world", hello, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map_text_to_runs(c.old_text, c.old_ranges, 4, c.new_text), c.expected);
    }
    const std::string huge(kMaxMappedTextBytes + 1, 'x');
    EXPECT_EQ(map_text_to_runs("Hello world", hello, 4, huge), (std::vector<TextRunRange>{{0, huge.size(), 4}}));
}

TEST(MapTextToRuns, OverAParagraphsRawText) {
    Paragraph p;
    p.raw_text = "Hello\nworld";
    p.spans = {{0, 5, 2}, {6, 11, 3}};
    p.runs = {2, 3};
    // The line feed belongs to the run after it; "brave " is typed after it.
    EXPECT_EQ(map_text_to_runs(p, "Hello\nbrave world"), (std::vector<TextRunRange>{{0, 5, 2}, {5, 17, 3}}));
    // The editor hands the text over with a space where a row broke: the second row
    // keeps its run, and words typed at the end take it too.
    EXPECT_EQ(map_text_to_runs(p, "Hello world, again"), (std::vector<TextRunRange>{{0, 5, 2}, {5, 18, 3}}));
    EXPECT_EQ(map_text_to_runs(p, "Hi world"), (std::vector<TextRunRange>{{0, 2, 2}, {2, 8, 3}}));
}

TEST(MapTextToRuns, AWordTypedAfterASymbolAtARowsEndTakesARunOfItsOwnRow) {
    // Two syntax rows, "\\Declare {<code>}" and "\\New {<x>}", each run of its own; the
    // editor hands over the rows joined by a space, so the paragraph's rows tell where the
    // first ends: the word typed before the first row's brace takes that row's typewriter
    // run, not the second row's.
    Paragraph p;
    p.raw_text = "\\Declare {\u27E8code\u27E9}\n\\New {\u27E8x\u27E9}";
    p.spans = {{0, 10, 1}, {10, 13, 2}, {13, 17, 3}, {17, 20, 4}, {20, 21, 5},
               {22, 28, 6}, {28, 31, 7}, {31, 32, 8}, {32, 35, 9}, {35, 36, 10}};
    p.runs = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    p.rows = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}};
    EXPECT_EQ(map_text_to_runs(p, "\\Declare {\u27E8code\u27E9 here} \\New {\u27E8x\u27E9}"),
              (std::vector<TextRunRange>{{0, 10, 1}, {10, 13, 2}, {13, 17, 3}, {17, 20, 4}, {20, 25, 1}, {25, 26, 5},
                                         {26, 33, 6}, {33, 36, 7}, {36, 37, 8}, {37, 40, 9}, {40, 41, 10}}));
}

TEST(MapTextToRuns, AWordHyphenatedOverTwoRowsKeepsTheRunsAroundAnEditBeforeIt) {
    // An address in a typewriter run (2) between roman runs, and "improve-" broken over
    // two rows: the editor hands over the joined text, without the hyphen.
    Paragraph p;
    p.raw_text = "unclear words to\nmail@tug.org improve-\nments.";
    p.spans = {{0, 16, 1}, {17, 29, 2}, {30, 38, 3}, {39, 45, 4}};
    p.text = "unclear words to mail@tug.org improvements.";
    p.ranges = {{0, 17, 1}, {17, 30, 2}, {30, 37, 3}, {37, 43, 4}};
    p.runs = {1, 2, 3, 4};
    EXPECT_EQ(map_text_to_runs(p, "unclear remarks to mail@tug.org improvements."),
              (std::vector<TextRunRange>{{0, 19, 1}, {19, 32, 2}, {32, 39, 3}, {39, 45, 4}}));
    // The writer keeps a row's line feed where the row ended early, and the hyphen is
    // still dropped.
    EXPECT_EQ(map_text_to_runs(p, "unclear remarks to\nmail@tug.org improvements."),
              (std::vector<TextRunRange>{{0, 19, 1}, {19, 32, 2}, {32, 39, 3}, {39, 45, 4}}));
    // With the rows' line feeds and the hyphen kept, the raw text still gives the runs.
    EXPECT_EQ(map_text_to_runs(p, "unclear remarks to\nmail@tug.org improve-\nments."),
              (std::vector<TextRunRange>{{0, 18, 1}, {18, 31, 2}, {31, 40, 3}, {40, 47, 4}}));
}

// A paragraph of three rows at x 72: a heading "Head" (72-92), "cccc dddd" across the
// whole width (to 162) and a last row "eeee".
struct HeadedRows {
    std::vector<TextRun> runs{3};
    Paragraph p;
    HeadedRows() {
        const char* texts[] = {"Head", "cccc dddd", "eeee"};
        const geom::Rect boxes[] = {{72, 697, 92, 710}, {72, 683, 162, 696}, {72, 669, 112, 682}};
        for (std::size_t i = 0; i < 3; ++i) {
            runs[i].text = texts[i];
            runs[i].bbox = boxes[i];
            runs[i].size = 10;
        }
        p.runs = {0, 1, 2};
        p.rows = {{0}, {1}, {2}};
        p.raw_text = "Head\ncccc dddd\neeee";
        p.text = "Head cccc dddd eeee";
        p.spans = {{0, 4, 0}, {5, 14, 1}, {15, 19, 2}};
        p.ranges = {{0, 5, 0}, {5, 15, 1}, {15, 19, 2}};
        p.bbox = {72, 669, 162, 710};
    }
};

TEST(RowsEndedEarly, AShortRowWithRoomForTheNextWordOutsideACentredParagraph) {
    HeadedRows h;
    // The heading stops 70 points short, room for "cccc" (40) and more; the last row
    // does not count.
    EXPECT_EQ(rows_ended_early(h.p, h.runs), std::vector<std::size_t>{0});
    // Without that room the row ran on to the next.
    h.runs[0].bbox.x1 = 130;
    EXPECT_TRUE(rows_ended_early(h.p, h.runs).empty());
    // Centred rows end short by their nature: under no wider line their widest row stands
    // for the column, and the heading was ended only as it leaves room there for "cccc".
    HeadedRows centred;
    centred.runs[0].bbox = {107, 697, 127, 710};
    centred.runs[2].bbox = {97, 669, 137, 682};
    EXPECT_EQ(rows_ended_early(centred.p, centred.runs), std::vector<std::size_t>{0});
    centred.runs[1].text = "ccccccccc d";  // 74 wide: no room after "Head" in 90
    EXPECT_TRUE(rows_ended_early(centred.p, centred.runs).empty());
    // Rows that only look centred: the first begins where another paragraph's text on its
    // line ends (the "BibTE" before a logo's "X"), so its short end is its author's.
    centred.runs[1].text = "cc dddddddd";
    centred.runs[0].baseline = 700;
    centred.runs.push_back(centred.runs[0]);
    centred.runs.back().text = "BibTE";
    centred.runs.back().bbox = {80, 697, 107, 710};
    EXPECT_EQ(rows_ended_early(centred.p, centred.runs), std::vector<std::size_t>{0});
}

// Centred rows set in a wider column (a line of the text under them, centred on their
// middle) keep every break, the row that leaves just less room than the next row's
// first word and a space (an author row a point short of the column) too.
TEST(RowsEndedEarly, EveryRowOfACentredBlockInAWiderColumn) {
    HeadedRows centred;
    centred.runs[0].bbox = {107, 697, 127, 710};
    centred.runs[2].bbox = {97, 669, 137, 682};
    const double baselines[] = {700, 686, 672};
    for (std::size_t i = 0; i < 3; ++i) centred.runs[i].baseline = baselines[i];
    TextRun column = centred.runs[1];
    column.text = "a line of the text under the block";
    column.bbox = {47, 640, 187, 653};  // 140 wide: "cccc dddd" (90) leaves 50, "eeee" is 40
    column.baseline = 643;
    centred.runs.push_back(column);
    EXPECT_EQ(rows_ended_early(centred.p, centred.runs), (std::vector<std::size_t>{0, 1}));
    // Without the column the widest row stands for it: "Head" leaves room in it for
    // "cccc", the widest row none for "eeee".
    centred.runs.pop_back();
    EXPECT_EQ(rows_ended_early(centred.p, centred.runs), std::vector<std::size_t>{0});
}

// The rows of a block of code are each a line its author ended, the widest one too
// (its next row's first word has no room after it): a rewrite of a word in the block
// keeps the rows below it as they are. A row of another face among them makes no block.
TEST(RowsEndedEarly, EveryRowOfABlockOfCode) {
    HeadedRows code;
    for (TextRun& run : code.runs) run.base_font = "ABCDEF+LMMono9-Regular";
    EXPECT_EQ(rows_ended_early(code.p, code.runs), (std::vector<std::size_t>{0, 1}));
    code.runs[1].base_font = "ABCDEF+LMRoman10-Regular";
    EXPECT_EQ(rows_ended_early(code.p, code.runs), std::vector<std::size_t>{0});
}

// A break is kept where the text on both sides of it is unchanged, changes before and
// after it or not (fntguide p. 34's "numbers.)" | "Thus," between a word changed in its
// first row and a compound the page broke at its hyphen); the rows of a block
// of code keep each break whose space the new text keeps, the word before or after it
// changed or not, words put in at the break going to the row before it.
TEST(KeptRowBreaks, WhereTheTextOnBothSidesOfTheBreakIsUnchanged) {
    const HeadedRows h;
    const std::vector<std::size_t> ended{0};
    struct Case {
        std::string text;
        std::vector<std::size_t> kept;
        std::vector<std::size_t> kept_with_their_space;
    };
    const Case cases[] = {
        {"Head cccc dddd eeee", {4}, {4}},
        {"Head cccc dddd eeee and more", {4}, {4}},
        {"Top Head cccc dddd eeee", {8}, {8}},
        // A change ahead of the break and another past it, the break between them.
        {"Top Head cccc dddd eeeex", {8}, {8}},
        {"Head cccc xdddd eeee", {4}, {4}},
        {"Header cccc dddd eeee", {}, {6}},  // the word before the break changed
        {"Head xcccc dddd eeee", {}, {4}},   // and after it
        {"Head more cccc dddd eeee", {}, {9}},  // words put in after it end the row before
        {"Head\ncccc dddd eeee", {}, {}},    // a line feed of the user's: nothing to keep
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kept_row_breaks(h.p, c.text, ended), c.kept) << c.text;
        EXPECT_EQ(kept_row_breaks(h.p, c.text, ended, BreaksKept::WithTheirSpace), c.kept_with_their_space) << c.text;
    }
    EXPECT_TRUE(kept_row_breaks(h.p, "Head cccc dddd eeee", {}).empty());
}

TEST(LineStartEdges, TheFirstRunOfEachLine) {
    std::vector<TextRun> runs(3);
    runs[0].bbox = {50, 0, 60, 10};
    runs[1].bbox = {10, 0, 40, 10};
    runs[2].bbox = {12, 0, 30, 10};
    // Only the first run of a line counts, not the leftmost one.
    EXPECT_EQ(line_start_edges(std::vector<std::vector<std::size_t>>{{0, 1}, {2}}, runs), (std::vector<double>{50, 12}));
    EXPECT_TRUE(line_start_edges(std::vector<std::vector<std::size_t>>{{}, {}}, runs).empty());
    EXPECT_EQ(line_start_edges(std::vector<std::vector<std::size_t>>{{7, 0}, {1}}, runs), std::vector<double>{10});
}

}  // namespace
}  // namespace zantorel::edit
