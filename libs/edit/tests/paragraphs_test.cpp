// Paragraph detection over runs made by hand, and over pages read from content: rows
// and their joints, paragraphs by spacing, alignment and size, table cells, styled
// and plain mode; and the reading through Form XObjects for export.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "text_fixture.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"
#include "zantorel/edit/paragraphs.hpp"

namespace zantorel::edit {
namespace {

// A run of Helvetica from x0 to x1 on a baseline, 10 points unless told.
TextRun run(std::string text, double x0, double x1, double baseline, double size = 10) {
    TextRun r;
    r.text = std::move(text);
    r.resource = "F1";
    r.base_font = "Helvetica";
    r.baseline = baseline;
    r.origin_x = x0;
    r.size = size;
    r.scale = size;
    r.text_matrix = geom::Matrix::scale(size, size);
    r.bbox = {x0, baseline - 0.2 * size, x1, baseline + 0.8 * size};
    r.state.colour = TextWalkState::empty_colour();
    return r;
}

TextRun in_text_object(TextRun r, std::uint64_t bt) {
    r.text_object = bt;
    return r;
}

std::vector<std::string> texts(const std::vector<Paragraph>& paragraphs) {
    std::vector<std::string> out;
    for (const Paragraph& p : paragraphs) out.push_back(p.text);
    return out;
}

TEST(DetectParagraphs, RowsAndTheirJoints) {
    EXPECT_TRUE(detect_paragraphs({}, true).empty());

    struct Case {
        const char* name;
        std::vector<TextRun> runs;
        std::string raw;
        std::size_t rows;
    };
    const Case cases[] = {
        // Half a size apart and no white space at the joint: a space; a tenth: none.
        {"visibly apart", {run("Hello", 0, 30, 100), run("world", 35, 65, 100)}, "Hello world", 1},
        {"nearly touching", {run("Hello", 0, 30, 100), run("world", 31, 61, 100)}, "Helloworld", 1},
        {"space at the joint", {run("Hello ", 0, 30, 100), run("world", 35, 65, 100)}, "Hello world", 1},
        // Touching runs of two text objects that look alike stay apart; of one they join.
        {"touching, two text objects", {in_text_object(run("ab", 0, 20, 100), 1), in_text_object(run("cd", 20, 40, 100), 2)},
         "ab", 2},
        {"touching, one text object", {in_text_object(run("ab", 0, 20, 100), 1), in_text_object(run("cd", 20, 40, 100), 1)},
         "abcd", 1},
        // 1.5 × size is the widest gap of a row.
        {"too far apart", {run("left", 0, 20, 100), run("right", 35.5, 60, 100)}, "left", 2},
        {"another baseline", {run("up", 0, 20, 100), run("down", 21, 40, 97.9)}, "up", 2},
        // The LaTeX logo: a raised, smaller A kerned under the L and the T beside it.
        {"raised letter kerned in",
         {run("through L", 0, 40, 100), run("A", 36.4, 41.3, 102.15, 7), run("TEX). Then", 39.8, 90, 100)},
         "through LATEX). Then", 1},
        // A footnote mark set before its text, and a superscript within a line.
        {"mark first", {run("1", 0, 4, 103.6, 7), run("A footnote", 4.2, 50, 100)}, "1A footnote", 1},
        {"superscript", {run("x", 0, 5, 100), run("2", 5.2, 9, 103.6, 7), run("is", 12, 20, 100)}, "x2 is", 1},
        {"subscript", {run("a", 0, 5, 100), run("i", 5.2, 7, 97.5, 7), run("b", 10, 15, 100)}, "ai b", 1},
        // Further off the baseline than half the size, of the same size, or far along:
        // text of its own.
        {"too high", {run("x", 0, 5, 100), run("2", 5.2, 9, 105.1, 7)}, "x", 2},
        {"same size raised", {run("x", 0, 5, 100), run("two", 5.2, 19, 102.5)}, "x", 2},
        {"far along", {run("x", 0, 5, 100), run("2", 21, 25, 103.6, 7)}, "x", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Paragraph> paragraphs = detect_paragraphs(c.runs, true);
        ASSERT_FALSE(paragraphs.empty());
        EXPECT_EQ(paragraphs.front().raw_text, c.raw);
        std::size_t rows = 0;
        for (const Paragraph& p : paragraphs) rows += p.rows.size();
        EXPECT_EQ(rows, c.rows);
    }
}

// A smaller piece set off the baseline belongs to its line: the paragraph takes the
// style of the line, not of the mark before it, and the row under it stacks on the
// line's baseline.
TEST(DetectParagraphs, AFootnoteMarkBelongsToItsLine) {
    const std::vector<Paragraph> footnote = detect_paragraphs(
        std::vector<TextRun>{run("1", 0, 4, 103.6, 7), run("A footnote", 4.2, 50, 100), run("goes on", 0, 40, 88)}, true);
    ASSERT_EQ(footnote.size(), 1u);
    EXPECT_EQ(footnote[0].size, 10);
    EXPECT_EQ(footnote[0].text, "1A footnote goes on");
}

TEST(DetectParagraphs, ARowFarBelowTheParagraphsPitchStandsApart) {
    // Rows 12 points apart, then one 22 below (a diagram's label under the paragraph,
    // within 2.5 sizes): apart; 20 below: the paragraph's.
    for (const auto& [below, paragraphs] : {std::pair{22.0, 2u}, std::pair{20.0, 1u}}) {
        SCOPED_TRACE(below);
        const std::vector<TextRun> runs{run("first line", 0, 50, 100), run("second line", 0, 50, 88),
                                        run("U", 20, 26, 88 - below)};
        EXPECT_EQ(detect_paragraphs(runs, true).size(), paragraphs);
    }
}

TEST(DetectParagraphs, AHyphenAtTheEndOfARowJoinsTheWord) {
    const std::vector<TextRun> runs{run("one para-", 0, 50, 100), run("graph here", 0, 55, 88)};
    const std::vector<Paragraph> paragraphs = detect_paragraphs(runs, true);
    ASSERT_EQ(paragraphs.size(), 1u);
    const Paragraph& p = paragraphs.front();
    EXPECT_EQ(p.text, "one paragraph here");
    EXPECT_EQ(p.raw_text, "one para-\ngraph here");
    EXPECT_EQ(p.spans, (std::vector<TextRunRange>{{0, 9, 0}, {10, 20, 1}}));
    // The ranges cover the text, the second run from where its text begins.
    EXPECT_EQ(p.ranges, (std::vector<TextRunRange>{{0, 8, 0}, {8, 18, 1}}));
    EXPECT_EQ(p.rows, (std::vector<std::vector<std::size_t>>{{0}, {1}}));
    EXPECT_EQ(p.bbox, (geom::Rect{0, 86, 55, 108}));
}


// A hyphen ending a row stays where it is the word's own: in a logo, alone, after a
// single letter, in a word with a hyphen of its own before it or after the break (a
// compound, which TeX breaks only at its hyphens), where the page holds the
// compound with it, and in a typewriter face, which TeX does not break, unless the page
// holds the word without it or the word is a command's name (letters only). Elsewhere
// it joins the word again.
TEST(DetectParagraphs, AHyphenAtTheEndOfARowStaysWhereItIsTheWordsOwn) {
    // The row's text ends in a hyphen; the next row, and a line further down the page.
    struct Case {
        const char* row;
        const char* next;
        const char* elsewhere;
        const char* text;
        const char* font = "Helvetica";
    };
    constexpr const char* kTypewriter = "ABCDEF+CMTT10";
    for (const Case& c : {
             Case{"between ε-TEX and TEX3, ε-", "TEX has two modes", "", "between ε-TEX and TEX3, ε-TEX has two modes"},
             Case{"simple and TEX-", "friendly). Not yet", "", "simple and TEX-friendly). Not yet"},
             Case{"some earlier TEX-", "-XET implementations.", "", "some earlier TEX--XET implementations."},
             Case{"label (in fact -", "is a place). In", "", "label (in fact - is a place). In"},
             Case{"starts in the d-", "direction and ends", "", "starts in the d-direction and ends"},
             Case{"for improve-", "ments are wanted", "", "for improvements are wanted"},
             Case{"the ability of eINI-", "TEX to choose", "For eINITEX there is", "the ability of eINITEX to choose"},
             Case{"reads from left-to-", "right in rows", "", "reads from left-to-right in rows"},
             Case{"that are typeset right-", "to-left. For those", "", "that are typeset right-to-left. For those"},
             Case{"redefine the last-", "line-number entry.", "", "redefine the last-line-number entry."},
             Case{"ordered in sub-", "encodings of", "and all sub-encodings with", "ordered in sub-encodings of"},
             Case{"ordered in sub-", "encodings of", "and all subencodings with", "ordered in subencodings of"},
             Case{"or active-", "frac=normalsize,", "", "or active-frac=normalsize,", kTypewriter},
             Case{"or active-", "frac=normalsize,", "", "or active-frac=normalsize,",
                  "GAIUWT+Inconsolatazi4-Regular-Identity-H"},
             Case{"the file hyper-", "ref.cfg is read", "with hyperref itself", "the file hyperref.cfg is read", kTypewriter},
             Case{"the command \\display-", "break can", "", "the command \\displaybreak can", kTypewriter},
             Case{"\\DeclarePairedDe-", "limiter defines", "", "\\DeclarePairedDelimiter defines", kTypewriter},
         }) {
        SCOPED_TRACE(c.row);
        std::vector<TextRun> runs{run(c.row, 0, 120, 100), run(c.next, 0, 100, 88)};
        for (TextRun& r : runs) r.base_font = c.font;
        if (*c.elsewhere) runs.push_back(run(c.elsewhere, 0, 100, 40));
        const std::vector<Paragraph> paragraphs = detect_paragraphs(runs, true);
        ASSERT_FALSE(paragraphs.empty());
        EXPECT_EQ(paragraphs.front().text, c.text);
    }
}
// groff breaks a word at a row's end wherever its hyphenation allows, inside a word with
// a hyphen of its own too ("un-com-" over "ment"), where TeX breaks such a word only at
// its hyphens: on a page groff set, that hyphen joins the word again. A word going on
// with a hyphen of its own after the break still broke at its hyphen.
TEST(DetectParagraphs, AHyphenGroffSetInsideACompoundAtARowsEndJoinsTheWord) {
    struct Case {
        const char* row;
        const char* next;
        bool groff;
        const char* text;
    };
    for (const Case& c : {
             Case{"edit the file and un-com-", "ment the line", true, "edit the file and un-comment the line"},
             Case{"edit the file and un-com-", "ment the line", false, "edit the file and un-com-ment the line"},
             Case{"that are typeset right-", "to-left. For those", true, "that are typeset right-to-left. For those"},
             Case{"for improve-", "ments are wanted", true, "for improvements are wanted"},
         }) {
        SCOPED_TRACE(std::string(c.row) + (c.groff ? " (groff)" : " (TeX)"));
        std::vector<TextRun> runs{run(c.row, 0, 120, 100), run(c.next, 0, 100, 88)};
        for (TextRun& r : runs) r.set_by_groff = c.groff;
        const std::vector<Paragraph> paragraphs = detect_paragraphs(runs, true);
        ASSERT_FALSE(paragraphs.empty());
        EXPECT_EQ(paragraphs.front().text, c.text);
    }
}

TEST(DetectParagraphs, RowsStackIntoParagraphs) {
    struct Case {
        const char* name;
        TextRun second;
        std::size_t paragraphs;
    };
    const Case cases[] = {
        {"the next line", run("second", 0, 40, 88), 1},
        {"centred under it", run("mid", 15, 35, 88), 1},
        {"right edges agree", run("end", 30, 50.5, 88), 1},
        {"no edge within a size", run("off", 60, 100, 88), 2},
        {"more than 2.5 sizes below", run("far", 0, 40, 74.9), 2},
        {"less than 0.8 sizes below", run("close", 0, 40, 92.1), 2},
        {"less than 0.4 of the size", run("tiny", 0, 10, 95, 3.9), 2},
        {"a size a rounding off", run("second", 0, 40, 88, 10.15), 1},
        {"smaller, centred under it (a title over its author)", run("author", 15, 35, 88, 7), 2},
        {"larger, one line below", run("larger", 0, 40, 87, 12), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TextRun> runs{run("first line", 0, 50, 100), c.second};
        EXPECT_EQ(detect_paragraphs(runs, true).size(), c.paragraphs);
    }
}

// A list item's label hangs left of its text: the item's first row begins a label's
// width left of the rows under it and reads with them, each item a paragraph of its
// own; a paragraph's indented first row still begins a new one. Rows 12 points apart.
TEST(DetectParagraphs, AListItemReadsWithItsLabelHangingLeftOfItsText) {
    struct Case {
        const char* name;
        std::vector<TextRun> runs;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"a numbered item whose second row ends short",
         {run("2. You can now have the concate-", 0, 200, 100), run("nation of strings.", 12.7, 90, 88)},
         {"2. You can now have the concatenation of strings."}},
        {"a bullet in a face of its own",
         {run("\u2022", 0, 5, 100), run("Use the same fonts in the graphics", 10, 200, 100), run("and the text.", 10, 70, 88)},
         {"\u2022 Use the same fonts in the graphics and the text."}},
        {"labels in parentheses, roman, in brackets",
         {run("(iv) The fourth case runs on", 0, 200, 100), run("to a second row.", 20, 90, 88), run("[12] A. Author,", 0, 200, 70),
          run("A Book.", 20, 60, 58)},
         {"(iv) The fourth case runs on to a second row.", "[12] A. Author, A Book."}},
        {"two items, the first's last row full",
         {run("1. The first item has", 0, 200, 100), run("a full last row.", 12.7, 200, 88), run("2. The second item", 0, 200, 76),
          run("follows it.", 12.7, 60, 64)},
         {"1. The first item has a full last row.", "2. The second item follows it."}},
        {"two items of one row, then a wider number",
         {run("9. One row.", 5, 60, 100), run("10. Another row.", 0, 80, 88), run("11. A third row.", 0, 80, 76)},
         {"9. One row.", "10. Another row.", "11. A third row."}},
        {"an item after the full rows of one begun above the page",
         {run("the item before goes on", 12.7, 200, 100), run("to the edge of its rows.", 12.7, 199, 88),
          run("7. The next item", 0, 200, 76), run("follows.", 12.7, 60, 64)},
         {"the item before goes on to the edge of its rows.", "7. The next item follows."}},
        {"a paragraph's second row that begins like a label",
         {run("An indented first row names", 15, 200, 100), run("(a) a case in its text and", 0, 200, 88),
          run("goes on.", 0, 40, 76)},
         {"An indented first row names (a) a case in its text and goes on."}},
        {"an indented paragraph start",
         {run("The paragraph before", 0, 200, 100), run("ends here.", 0, 50, 88), run("A new one begins", 15, 200, 76),
          run("and goes on to the edge.", 0, 200, 64)},
         {"The paragraph before ends here.", "A new one begins and goes on to the edge."}},
        {"a row of text over an item", {run("The list explains them:", 0, 150, 100), run("1. With a", 15, 200, 88)},
         {"The list explains them:", "1. With a"}},
        {"a word that is no label",
         {run("The row reaches the edge", 0, 200, 100), run("and the next goes in.", 12.7, 90, 88)},
         {"The row reaches the edge", "and the next goes in."}},
        // A table whose cells are a sign, text and a sign: the last cell of a row
        // that stands apart reads alone, not with the rows below it.
        {"a cell of one sign over the next row of a table",
         {run("* A row of the table", 0, 150, 100), run("*", 195, 200, 100), run("* Another row. *", 0, 200, 88),
          run("* A third row. *", 0, 200, 76)},
         {"* A row of the table", "*", "* Another row. *", "* A third row. *"}},
        {"a cell of one sign under a row opening with one",
         {run("* The top of the table. *", 0, 200, 112), run("*", 0, 5, 100), run("Head", 80, 120, 100),
          run("*", 195, 200, 100), run("* A row. *", 0, 200, 88)},
         {"* The top of the table. *", "*", "Head", "*", "* A row. *"}},
        {"a table's row opening with a sign under the text of one",
         {run("*", 0, 5, 100), run("the text of a row *", 60, 200, 100), run("* the next row *", 0, 200, 88)},
         {"*", "the text of a row *", "* the next row *"}},
        {"a capital in parentheses, a node of a listing",
         {run("(D) edge [loop below] node", 0, 200, 100), run("edge node (A)", 12.7, 90, 88)},
         {"(D) edge [loop below] node", "edge node (A)"}},
        {"a one-row item over text further in",
         {run("9. One row.", 0, 60, 100), run("Text that follows the list", 12.7, 200, 88)},
         {"9. One row.", "Text that follows the list"}},
        {"a display under the item's first row",
         {run("2. Define the strings", 0, 200, 100), run("@STRING(WGA)", 33.6, 120, 88)},
         {"2. Define the strings", "@STRING(WGA)"}},
        {"the next row an item's space below",
         {run("2. The item's first row", 0, 200, 100), run("set apart.", 12.7, 60, 82)},
         {"2. The item's first row", "set apart."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(detect_paragraphs(c.runs, true)), c.texts);
    }
}

// Justified rows 0-300 wide: a row indented after a full row starts a paragraph once the
// rows before it keep their left edge; a hanging indent and ragged-left rows do not.
TEST(DetectParagraphs, ARowIndentedAfterAFullRowStartsAParagraph) {
    struct Case {
        const char* name;
        std::vector<TextRun> runs;
        std::vector<std::string> paragraphs;
    };
    const Case cases[] = {
        {"indented after two full rows",
         {run("Indented first row", 15, 300, 100), run("second row", 0, 300, 88), run("third row", 0, 300, 76),
          run("Next one", 15, 300, 64), run("goes on", 0, 300, 52)},
         {"Indented first row second row third row", "Next one goes on"}},
        {"indented after a full row that is the only one at the edge",
         {run("Indented first row", 15, 300, 100), run("second row", 0, 300, 88), run("Next one", 15, 300, 76)},
         {"Indented first row second row Next one"}},
        {"a hanging indent", {run("1. Item", 0, 300, 100), run("goes on", 15, 300, 88), run("and on", 15, 200, 76)},
         {"1. Item goes on and on"}},
        {"ragged left",
         {run("one", 40, 300, 100), run("two", 43, 300, 88), run("three", 60, 300, 76), run("four", 20, 300, 64)},
         {"one two three four"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(detect_paragraphs(c.runs, true)), c.paragraphs);
    }
}

// A run set in a bold face: by its font's flags, or by its TeX name alone.
TextRun bold(TextRun r, std::string font = "Helvetica-Bold") {
    r.base_font = std::move(font);
    r.bold = r.base_font.starts_with("Helvetica");
    return r;
}

TextRun in_font(TextRun r, std::string font) {
    r.base_font = std::move(font);
    return r;
}

// Runs and the paragraphs' texts they read as.
struct TextsCase {
    const char* name;
    std::vector<TextRun> runs;
    std::vector<std::string> texts;
};

void expect_texts(std::span<const TextsCase> cases) {
    for (const TextsCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(detect_paragraphs(c.runs, true)), c.texts);
    }
}

TextRun italic(TextRun r) {
    r.italic = true;
    return r;
}

// A numbered heading on a line of its own, in bold or wholly in italic, with space above
// it, ends the paragraph before it and reads on its own; a bold word or number beginning
// an ordinary row, a number in the text's face and the rows of a bold or an italic
// paragraph stay in their paragraph.
// Rows 12 points apart, 10-point text.
TEST(DetectParagraphs, ANumberedHeadingReadsOnItsOwn) {
    const TextsCase cases[] = {
        {"a heading of the text's size after a paragraph of one row",
         {run("The paragraph ends here.", 0, 150, 100), bold(run("1.2 Comparison with others", 0, 150, 78)),
          run("The next paragraph begins", 0, 200, 62), run("and goes on.", 0, 60, 50)},
         {"The paragraph ends here.", "1.2 Comparison with others", "The next paragraph begins and goes on."}},
        {"a larger heading after a paragraph of one row",
         {run("The system layer is explained at the end.", 0, 180, 100), bold(run("1.2 Comparison", 0, 90, 72, 12)),
          run("The next paragraph", 0, 200, 54)},
         {"The system layer is explained at the end.", "1.2 Comparison", "The next paragraph"}},
        {"a heading in a TeX bold face, a list under it",
         {run("The items before.", 0, 150, 100), bold(run("2.3.1 Example for lists", 0, 150, 76), "ABCDEF+CMBX10"),
          run("1. First item in a list", 8, 120, 56)},
         {"The items before.", "2.3.1 Example for lists", "1. First item in a list"}},
        {"an appendix's heading of two rows",
         {run("The text before.", 0, 150, 100), bold(run("A.1 A heading long enough", 0, 200, 76)),
          bold(run("to take two rows", 0, 90, 64)), run("Its text follows.", 0, 100, 48)},
         {"The text before.", "A.1 A heading long enough to take two rows", "Its text follows."}},
        {"a heading right under another",
         {bold(run("3.11 Equation numbering", 0, 150, 100)), bold(run("3.11.1 Numbering hierarchy", 0, 150, 80)),
          run("Equations numbered within sections", 0, 200, 62)},
         {"3.11 Equation numbering", "3.11.1 Numbering hierarchy", "Equations numbered within sections"}},
        {"groff's headings, their numbers ending in a dot, one under another",
         {run("the desired page directly.", 0, 80, 124), bold(run("2.2. Selecting a section type", 0, 120, 100)),
          bold(run("2.2.1. Specifying a section", 0, 110, 76)), run("This is done via use of", 0, 200, 60)},
         {"the desired page directly.", "2.2. Selecting a section type", "2.2.1. Specifying a section",
          "This is done via use of"}},
        {"a groff section's heading over its first subsection's",
         {bold(run("2. The specifics of Sections", 0, 115, 100)),
          bold(run("2.1. Package specific manual page sections", 0, 180, 76)), run("The use of package", 0, 200, 60)},
         {"2. The specifics of Sections", "2.1. Package specific manual page sections", "The use of package"}},
        {"a description item's bold word under a heading",
         {bold(run("2.3 Description lists", 0, 150, 100)), bold(run("First", 0, 25, 80)), run("item in a list", 28, 90, 80)},
         {"2.3 Description lists", "First item in a list"}},
        {"a bold word beginning an ordinary row",
         {run("The paragraph goes on", 0, 200, 100), bold(run("Note", 0, 25, 88)), run("that this row stays.", 28, 140, 88)},
         {"The paragraph goes on Note that this row stays."}},
        {"a bold number beginning an ordinary row",
         {run("The width is", 0, 200, 100), bold(run("1.2", 0, 15, 80)), run("times the size.", 18, 100, 80)},
         {"The width is 1.2 times the size."}},
        {"a number in the text's face",
         {run("The text goes on", 0, 200, 100), run("1.2 times the size.", 0, 100, 80)},
         {"The text goes on 1.2 times the size."}},
        {"a bold paragraph's row beginning with a number",
         {bold(run("A warning set in bold that runs", 0, 200, 100)), bold(run("2.5 times on.", 0, 80, 88))},
         {"A warning set in bold that runs 2.5 times on."}},
        // circuitikz's manual: the heading's row closes with a remark in roman type.
        {"a heading closed by a remark in roman type, on a row of its own",
         {in_font(run("The text before goes on", 0, 200, 150), "ABCDEF+CMR10"),
          in_font(run("to its end.", 0, 50, 138), "ABCDEF+CMR10"),
          bold(run("3.1.4.3 Thickness of the lines", 0, 120, 116), "ABCDEF+CMBX10"),
          in_font(run("(globally)", 125, 160, 116), "ABCDEF+CMR10"),
          in_font(run("The best way to alter the thickness", 0, 200, 100), "ABCDEF+CMR10"),
          in_font(run("of lines is styling.", 0, 80, 88), "ABCDEF+CMR10")},
         {"The text before goes on to its end.", "3.1.4.3 Thickness of the lines (globally)",
          "The best way to alter the thickness of lines is styling."}},
        {"a heading run in to its text, which fills its row",
         {in_font(run("The text before goes on", 0, 200, 150), "ABCDEF+CMR10"),
          in_font(run("to its end.", 0, 50, 138), "ABCDEF+CMR10"),
          bold(run("3.1.4.2 Mirroring", 0, 70, 116), "ABCDEF+CMBX10"),
          in_font(run("To change the orientation of the", 75, 200, 116), "ABCDEF+CMR10"),
          in_font(run("components, use the options.", 0, 120, 100), "ABCDEF+CMR10")},
         {"The text before goes on to its end.", "3.1.4.2 Mirroring To change the orientation of the components, use the options."}},
        {"a heading wholly in italic of the text's size over a full row of text",
         {in_font(run("The paragraph ends here.", 0, 150, 100), "ABCDEF+TeXGyrePagella-Regular"),
          italic(in_font(run("4.4.2 Replacing fonts by symbols", 0, 150, 80), "ABCDEF+TeXGyrePagella-Italic")),
          in_font(run("For certain types of documents", 0, 200, 60), "ABCDEF+TeXGyrePagella-Regular"),
          in_font(run("it may be preferable.", 0, 90, 48), "ABCDEF+TeXGyrePagella-Regular")},
         {"The paragraph ends here.", "4.4.2 Replacing fonts by symbols",
          "For certain types of documents it may be preferable."}},
        {"an italic paragraph's row beginning with a number",
         {in_font(run("Every group of order", 0, 200, 100), "ABCDEF+CMTI10"),
          in_font(run("2 is abelian.", 0, 60, 88), "ABCDEF+CMTI10"), in_font(run("The proof goes on.", 0, 90, 76), "ABCDEF+CMR10")},
         {"Every group of order 2 is abelian. The proof goes on."}},
    };
    expect_texts(cases);
}

// A heading without a number, in bold or clearly larger than the text, set more than one
// and a half sizes below the row before it and short of the column's width, reads on its
// own and ends at the first row not in its face; the first row of an ordinary paragraph,
// an emphasised word, a bold full row or sentence and double-spaced rows stay where they
// were, and a text row between smaller code rows parts from them by its size alone (each
// row a paragraph, as a row of another size is). Rows 12 points apart, 10-point text.
TEST(DetectParagraphs, AnUnnumberedHeadingReadsOnItsOwn) {
    const auto pal = [](TextRun r) { return in_font(std::move(r), "ABCDEF+URWPalladioL-Roma"); };
    const TextsCase cases[] = {
        {"a bold heading of the text's size",
         {run("The paragraph before ends.", 0, 150, 130), bold(run("Introduction", 0, 60, 110)),
          run("The text under the heading", 0, 200, 96), run("goes on.", 0, 40, 84)},
         {"The paragraph before ends.", "Introduction", "The text under the heading goes on."}},
        {"a centred bold heading under a bold contents row",
         {bold(run("7 History 10", 0, 200, 130), "ABCDEF+CMBX10"), bold(run("Abstract", 80, 120, 110), "ABCDEF+CMBX9"),
          run("This article documents a package,", 20, 180, 97), run("and more.", 70, 130, 86)},
         {"7 History 10", "Abstract", "This article documents a package, and more."}},
        {"a larger heading not in bold",
         {run("The text before.", 0, 150, 130), run("References", 0, 70, 108, 14.4),
          run("[1] A book by someone", 0, 200, 94), run("and another.", 0, 60, 82)},
         {"The text before.", "References", "[1] A book by someone and another."}},
        {"a bold heading of two rows",
         {run("The text before.", 0, 200, 130), bold(run("A heading long enough", 0, 150, 110)),
          bold(run("to take two rows", 0, 90, 98)), run("Its text follows.", 0, 100, 84)},
         {"The text before.", "A heading long enough to take two rows", "Its text follows."}},
        {"a larger bold heading naming code in its own size",
         {run("The text before it.", 0, 150, 132), bold(run("Special variations of", 0, 120, 110, 12), "ABCDEF+CMBX12"),
          in_font(run("\\hline", 124, 150, 110, 12), "GHIJKL+CMTT12"), run("The family of tabular", 0, 200, 96),
          run("environments goes on.", 0, 100, 84)},
         {"The text before it.", "Special variations of \\hline", "The family of tabular environments goes on."}},
        {"an ordinary first row under a gap",
         {run("The paragraph before.", 0, 150, 130), run("An ordinary paragraph begins", 0, 200, 110),
          run("and ends.", 0, 50, 98)},
         {"The paragraph before. An ordinary paragraph begins and ends."}},
        {"a first row beginning with a bold word",
         {run("The paragraph before.", 0, 150, 130), bold(run("Note", 0, 25, 110)), run("that this row stays.", 28, 140, 110),
          run("And so does this one.", 0, 120, 98)},
         {"The paragraph before. Note that this row stays. And so does this one."}},
        {"a bold full row of a paragraph",
         {run("The rows of a paragraph run", 0, 200, 142), run("across the column", 0, 200, 130),
          bold(run("and a bold row does too", 0, 200, 112))},
         {"The rows of a paragraph run across the column and a bold row does too"}},
        {"a short bold sentence",
         {run("The text before it.", 0, 150, 130), bold(run("Keep this well in mind.", 0, 110, 110)),
          run("The text goes on", 0, 200, 98)},
         {"The text before it. Keep this well in mind. The text goes on"}},
        {"a text row between smaller code rows",
         {run("\\draw (0,0) -- (1,1);", 0, 120, 130, 8), run("results in the following:", 0, 110, 114),
          run("\\node at (0,0) {A};", 0, 110, 102, 8)},
         {"\\draw (0,0) -- (1,1);", "results in the following:", "\\node at (0,0) {A};"}},
        {"double-spaced rows with a bold row",
         {run("Rows set twice as far", 0, 200, 148), run("apart as usual with a", 0, 200, 124),
          bold(run("bold phrase", 0, 60, 100)), run("under them", 0, 60, 76)},
         {"Rows set twice as far apart as usual with a bold phrase under them"}},
        // memman's headings: capitals of the text's face, each word's first in the text's
        // size and the rest two sizes smaller (small capitals drawn so), two rows under
        // the text before and over the text under them; so close over the text that no
        // heading's space parts them, or set in small letters, they read with it.
        {"a heading in capitals of two sizes",
         {pal(run("The paragraph before ends.", 0, 150, 150)), pal(run("R", 0, 7, 130)),
          pal(run("ESOURCES", 7.5, 50, 130, 8)), pal(run("Scattered throughout are", 0, 200, 110)),
          pal(run("comments.", 0, 60, 98))},
         {"The paragraph before ends.", "RESOURCES", "Scattered throughout are comments."}},
        {"capitals of two sizes a line over the text",
         {pal(run("The paragraph before ends.", 0, 150, 150)), pal(run("R", 0, 7, 130)),
          pal(run("ESOURCES", 7.5, 50, 130, 8)), pal(run("Scattered throughout are", 0, 200, 118)),
          pal(run("comments.", 0, 60, 106))},
         {"The paragraph before ends. RESOURCES Scattered throughout are comments."}},
        {"small letters of two sizes",
         {pal(run("The paragraph before ends.", 0, 150, 150)), pal(run("R", 0, 7, 130)),
          pal(run("esources", 7.5, 50, 130, 8)), pal(run("Scattered throughout are", 0, 200, 110)),
          pal(run("comments.", 0, 60, 98))},
         {"The paragraph before ends. Resources Scattered throughout are comments."}},
    };
    expect_texts(cases);
}

// A heading set apart from roman running text by its typeface alone (a sans or
// small-capitals face, the text's own size) reads on its own, as a bold one does: set
// below the row before it, short of the column and not ending as a sentence. A name in
// a sans face or a typewriter row among roman rows, a sans row over sans text and a
// sans sentence stay in their paragraph. A heading run in to its text (a bold, italic
// or sans phrase opening the row, the text going on beside it, with the space of a
// heading above) is part of that paragraph and starts it. Rows 12 points apart,
// 10-point text.
TEST(DetectParagraphs, AHeadingSetApartByItsTypefaceReadsOnItsOwn) {
    const auto roman = [](TextRun r) { return in_font(std::move(r), "ABCDEF+LMRoman10-Regular"); };
    const auto sans = [](TextRun r) { return in_font(std::move(r), "ABCDEF+LMSans10-Oblique"); };
    const auto cmr = [](TextRun r) { return in_font(std::move(r), "ABCDEF+CMR10"); };
    const auto cmti = [](TextRun r) { return in_font(std::move(r), "ABCDEF+CMTI10"); };
    const TextsCase cases[] = {
        {"a sans heading over roman text",
         {roman(run("The paragraph before ends.", 0, 150, 130)), sans(run("Testing for empty arguments", 0, 120, 110)),
          roman(run("In addition to the test for an", 0, 200, 96)), roman(run("argument it goes on.", 0, 90, 84))},
         {"The paragraph before ends.", "Testing for empty arguments", "In addition to the test for an argument it goes on."}},
        {"a small-capitals heading over roman text",
         {in_font(run("The text before.", 0, 150, 130), "ABCDEF+CMR10"),
          in_font(run("Introduction", 60, 120, 110), "ABCDEF+CMCSC10"),
          in_font(run("The text under the heading", 0, 200, 96), "ABCDEF+CMR10")},
         {"The text before.", "Introduction", "The text under the heading"}},
        {"a sans heading naming code in a typewriter face",
         {roman(run("The text before it.", 0, 150, 130)), sans(run("Starred versions of", 0, 90, 110)),
          in_font(run("\\ref", 93, 115, 110), "ABCDEF+LMMono10-Regular"),
          roman(run("For a long time the package", 0, 200, 96))},
         {"The text before it.", "Starred versions of \\ref", "For a long time the package"}},
        {"a sans heading of two rows",
         {roman(run("The text before.", 0, 200, 130)), sans(run("A heading long enough", 0, 150, 110)),
          sans(run("to take two rows", 0, 90, 98)), roman(run("Its text follows.", 0, 100, 84))},
         {"The text before.", "A heading long enough to take two rows", "Its text follows."}},
        {"a package name in sans on a row of its own",
         {roman(run("The rows of a paragraph run", 0, 200, 130)), sans(run("xcolor", 0, 30, 118)),
          roman(run("and go on under it.", 0, 90, 106))},
         {"The rows of a paragraph run xcolor and go on under it."}},
        {"a sans row over sans text",
         {sans(run("The text before.", 0, 150, 130)), sans(run("Slide title", 0, 60, 110)),
          sans(run("The text of the slide", 0, 200, 98))},
         {"The text before. Slide title The text of the slide"}},
        {"a short sans sentence",
         {roman(run("The text before it.", 0, 150, 130)), sans(run("Keep this well in mind.", 0, 110, 110)),
          roman(run("The text goes on", 0, 200, 98))},
         {"The text before it. Keep this well in mind. The text goes on"}},
        {"a typewriter row over roman text",
         {roman(run("The text before it.", 0, 150, 130)), in_font(run("\\usepackage{array}", 0, 100, 110), "ABCDEF+CMTT10"),
          roman(run("The text goes on", 0, 200, 98))},
         {"The text before it. \\usepackage{array} The text goes on"}},
        {"a sans heading of two rows run in to its text",
         {roman(run("The rows of the text", 0, 200, 154)), roman(run("before.", 0, 40, 142)), sans(run("A note on the history of the", 0, 180, 112)),
          sans(run("encoding:", 0, 40, 100)), roman(run("The text goes on in the row", 50, 200, 100)),
          roman(run("and the next.", 0, 60, 88))},
         {"The rows of the text before.", "A note on the history of the encoding: The text goes on in the row and the next."}},
        {"a heading run in to its text",
         {roman(run("The paragraph before", 0, 200, 150)), roman(run("ends.", 0, 30, 138)),
          bold(run("Run-in heading", 0, 70, 118), "ABCDEF+CMBX10"),
          in_font(run("Its text goes on in the row", 80, 200, 118), "ABCDEF+CMR10"),
          in_font(run("and the next.", 0, 60, 106), "ABCDEF+CMR10")},
         {"The paragraph before ends.", "Run-in heading Its text goes on in the row and the next."}},
        {"a bold word opening a row of the paragraph",
         {roman(run("The rows of a paragraph", 0, 200, 142)), roman(run("run on and", 0, 200, 130)),
          bold(run("this", 0, 20, 118), "ABCDEF+CMBX10"), roman(run("word is bold.", 25, 90, 118))},
         {"The rows of a paragraph run on and this word is bold."}},
        {"a sans heading run in to its text under a row of its own",
         {roman(run("The paragraph before ends.", 0, 150, 138)), sans(run("Run-in heading", 0, 70, 112)),
          roman(run("Its text goes on in the row", 80, 200, 112)), roman(run("and the next.", 0, 60, 100))},
         {"The paragraph before ends.", "Run-in heading Its text goes on in the row and the next."}},
        // amsthm's proofs and remarks: italic heads over roman text, the rows 20 points apart
        // (a one-row proof over the next) or 1.5 rows below a paragraph.
        {"italic proof heads under one-row proofs",
         {cmti(run("Proof.", 0, 26, 160)), cmr(run("Here is a test of the proof.", 31, 200, 160)),
          cmti(run("Proof of Theorem 1.2.", 0, 96, 140)), cmr(run("And another test.", 101, 180, 140)),
          cmti(run("Proof", 0, 23, 120)), cmr(run("(", 28, 32, 120)), cmti(run("necessity", 32, 70, 120)),
          cmr(run(")", 71, 75, 120)), cmti(run(".", 75, 78, 120)), cmr(run("And another.", 83, 140, 120))},
         {"Proof. Here is a test of the proof.", "Proof of Theorem 1.2. And another test.",
          "Proof (necessity). And another."}},
        {"an italic note head with an upright number under a paragraph",
         {cmr(run("The rows of the text", 0, 200, 154)), cmr(run("before.", 0, 40, 142)), cmti(run("Note", 0, 20, 124)),
          cmr(run("1", 25, 30, 124)), cmti(run(":", 30, 33, 124)),
          cmr(run("This is a test of the style.", 38, 200, 124)),
          cmr(run("And it goes on.", 0, 80, 112))},
         {"The rows of the text before.", "Note 1: This is a test of the style. And it goes on."}},
        {"an emphasised sentence opening an ordinary row",
         {cmr(run("The rows of a paragraph", 0, 200, 142)), cmr(run("run on and", 0, 200, 130)),
          cmti(run("this is important.", 0, 80, 118)), cmr(run("So it goes on.", 85, 150, 118))},
         {"The rows of a paragraph run on and this is important. So it goes on."}},
        // testmath's lemma, theorem and proofs: a proof head under italic rows set further
        // apart than it is, one under a display that opens in a symbol face, and a bold
        // theorem head under a one-row paragraph.
        {"a proof head under italic rows set apart",
         {cmti(run("the first row of the lemma", 0, 200, 180)), cmti(run("and its second, set apart.", 0, 190, 161)),
          cmti(run("Proof.", 0, 26, 142.5)), cmr(run("We choose a function.", 31, 200, 142.5))},
         {"the first row of the lemma and its second, set apart.", "Proof. We choose a function."}},
        {"a theorem head under a one-row paragraph and a proof head under a display",
         {cmr(run("The number of chambers is as follows.", 0, 199, 200)),
          bold(run("Theorem 6.5.", 0, 60, 180.25), "ABCDEF+CMBX10"), cmti(run("Let A be real. Then", 65, 150, 180.25)),
          in_font(run("|", 90, 93, 158.5), "ABCDEF+CMSY10"), cmr(run("Cham(A) = 1.", 93, 146, 158.5)),
          cmti(run("Proof.", 0, 26, 136.8)), cmr(run("We check the properties.", 31, 200, 136.8))},
         {"The number of chambers is as follows.", "Theorem 6.5. Let A be real. Then |Cham(A) = 1.",
          "Proof. We check the properties."}},
        {"a row under a gap opening with a letter of a formula",
         {cmr(run("The rows of a paragraph", 0, 200, 154)), cmr(run("run on to", 0, 200, 142)),
          in_font(run("n.", 0, 8, 122), "ABCDEF+CMMI10"), cmr(run("Then the text goes on.", 13, 110, 122))},
         {"The rows of a paragraph run on to n. Then the text goes on."}},
    };
    expect_texts(cases);
}

// Rows that TeX sets as a display under a paragraph, modelled on real pages: memman's
// code rows indented under "…preceded by a number):", microtype's contents (a section's
// page number, then its subsections' rows of dot leaders; groff's, its dots run together
// and its page numbers set apart), and metalogo's paragraph set
// apart by space alone. Each reads apart from the text above and below; a paragraph's
// first row indented under a short row, and a typewriter name that ragged text broke
// before, stay as they read.
TEST(DetectParagraphs, RowsSetAsADisplayReadApartFromTheTextAroundThem) {
    const auto mono = [](TextRun r) { return in_font(std::move(r), "ABCDEF+LMMono9-Regular"); };
    // Rows of running text 12 points apart, full from 100 to 500, from `top` down.
    const auto full_rows = [](double top, int count) {
        std::vector<TextRun> rows;
        for (int i = 0; i < count; ++i) rows.push_back(run("a full row of running text", 100, 500, top - 12 * i));
        return rows;
    };
    const auto with = [](std::vector<TextRun> runs, std::initializer_list<TextRun> more) {
        runs.insert(runs.end(), more.begin(), more.end());
        return runs;
    };
    const std::string rows9 = [] {
        std::string text = "a full row of running text";
        for (int i = 1; i < 9; ++i) text += " a full row of running text";
        return text;
    }();
    const TextsCase cases[] = {
        {"code rows indented under a short row",
         {run("kind of infinite glue, as indicated below", 100, 500, 312),
          run("preceded by a number):", 100, 210, 300), mono(run("\\hfil -> \\hskip 0pt plus 1fil", 107.5, 276, 285, 9.81)),
          mono(run("\\hfill -> \\hskip 0pt plus 1fill", 107.5, 281, 273, 9.81)),
          run("These commands are all primitives", 100, 500, 258), run("and so on.", 100, 150, 246)},
         {"kind of infinite glue, as indicated below preceded by a number):",
          "\\hfil -> \\hskip 0pt plus 1fil \\hfill -> \\hskip 0pt plus 1fill", "These commands are all primitives and so on."}},
        {"contents rows under a section's page number",
         {run("3 Options", 145, 194, 651), run("5", 493, 498, 651),
          run("3.1 Enabling the features . . . . . . . . . . . . . . . 5", 160, 498, 637),
          run("3.2 Character protrusion . . . . . . . . . . . . . . . 6", 160, 498, 622.5),
          run("3.3 Font expansion . . . . . . . . . . . . . . . . . . 7", 160, 498, 608)},
         {"3 Options", "5", "3.1 Enabling the features . . . . . . . . . . . . . . . 5",
          "3.2 Character protrusion . . . . . . . . . . . . . . . 6", "3.3 Font expansion . . . . . . . . . . . . . . . . . . 7"}},
        {"contents rows led by dots without spaces to page numbers set apart (groff's)",
         {run("1.1 man-db ....................", 84.5, 468, 690.2), run("1", 499, 504, 690.2),
          run("1.1.1 The concept ..............", 102, 468, 675.8), run("1", 499, 504, 675.8),
          run("1.2 The manual page system .....", 84.5, 468, 661.4), run("2", 499, 504, 661.4)},
         {"1.1 man-db .................... 1", "1.1.1 The concept .............. 1",
          "1.2 The manual page system ..... 2"}},
        {"a paragraph set apart by space under a paragraph of one row",
         with(full_rows(400, 9), {run("are set. If it is omitted, both are assumed.", 100, 310, 270),
                                  run("Positive values lower the letter.", 100, 406, 254),
                                  run("The next paragraph goes on", 100, 500, 238), run("under it.", 100, 140, 226)}),
         {rows9, "are set. If it is omitted, both are assumed.", "Positive values lower the letter.",
          "The next paragraph goes on under it."}},
        {"a first row indented under a short row",
         {run("all others will see an improvement.", 100, 316, 300), run("These hooks will be important", 115, 500, 288),
          run("for our current project to provide", 100, 500, 276), run("accessible output in the end.", 100, 320, 264)},
         {"all others will see an improvement.",
          "These hooks will be important for our current project to provide accessible output in the end."}},
        {"a typewriter name ragged text broke before",
         with(full_rows(400, 9), {run("which is a shorthand for", 100, 300, 292), mono(run("\\upshape\\ulcshape.", 100, 180, 280)),
                                  run("The text goes on.", 100, 200, 268)}),
         {rows9 + " which is a shorthand for \\upshape\\ulcshape. The text goes on."}},
    };
    expect_texts(cases);
}

// A key's line, its name in a typewriter face and its note set flush right apart from it,
// over its description, which hangs under the name and runs to the right edge the note
// ends at: the name, the note and the description read apart. A first line of text that a
// gap parts (a coloured word, a formula between) goes on in the rows under it, which
// start at or left of the line's start, and a table cell in the rows under its first
// line, right of the text before it. 10-point text, rows 12 points apart.
TEST(DetectParagraphs, AKeysNoteSetBesideItsNameReadsApartFromTheDescriptionUnderIt) {
    const auto mono = [](TextRun r) { return in_font(std::move(r), "ABCDEF+LMMono10-Regular"); };
    const TextsCase cases[] = {
        {"a key's line over its description",
         {mono(run("/tikz/circle connection bar", 67, 208, 200)), run("(style, no value)", 461, 531.5, 200),
          run("This style installs a rather involved to-path. Unlike", 83.7, 531.5, 188),
          run("normal to-paths, this path requires named nodes.", 83.7, 400, 176)},
         {"/tikz/circle connection bar", "(style, no value)",
          "This style installs a rather involved to-path. Unlike normal to-paths, this path requires named nodes."}},
        {"a nested key's line over a description of one row",
         {mono(run("/tikz/every circle connection bar", 87, 259.6, 200)), run("(style, no value)", 461, 531.5, 200),
          run("Redefine this style to change the bar's look.", 103.6, 531.5, 188)},
         {"/tikz/every circle connection bar", "(style, no value)", "Redefine this style to change the bar's look."}},
        {"an indented first line parted by a gap",
         {run("under the regime of dvipsnames and", 163, 321.5, 200), run("with respect to svgnames. However,", 342.7, 498.4, 200),
          run("there is a simple trick based on deferred colour", 144.7, 498.4, 188), run("definition.", 144.7, 190, 176)},
         {"under the regime of dvipsnames and",
          "with respect to svgnames. However, there is a simple trick based on deferred colour definition."}},
        {"a table cell's first line beside the cell before it",
         {run("*Some lines may take up a lot of space, like this:", 159.7, 372.6, 200), run("This last", 420.3, 458.6, 200),
          run("column is a p column so", 389, 458.6, 188), run("this row can take", 389, 458.6, 176)},
         {"*Some lines may take up a lot of space, like this:", "This last column is a p column so this row can take"}},
    };
    expect_texts(cases);
}

TextRun ruled_over(TextRun r, double y, double from, double to) {
    r.rule_above = Ruling{y, from, to, false};
    return r;
}

// A rule the page draws between two rows, across both, parts them: a table's head from
// its first row, where the white between them is no wider than between the rows of its
// body. An underline close under a row's text, or under some of its words only, does
// not. 10-point text, rows 12 points apart.
TEST(DetectParagraphs, ARuleDrawnBetweenTwoRowsPartsThem) {
    const TextsCase cases[] = {
        {"a rule between a table's head and its body",
         {run("Animal Description Price", 0, 150, 112), ruled_over(run("Gnat per gram 13.65", 0, 150, 100), 108.8, 0, 150)},
         {"Animal Description Price", "Gnat per gram 13.65"}},
        {"an underline close under a row",
         {run("An underlined row of text", 0, 200, 100), ruled_over(run("and the row under it.", 0, 100, 88), 97.6, 0, 200)},
         {"An underlined row of text and the row under it."}},
        {"an underline under the first words of a row, deep under them",
         {run("Underlined words open this row", 0, 200, 100), ruled_over(run("and the row under it.", 0, 100, 88), 96.5, 0, 100)},
         {"Underlined words open this row and the row under it."}},
    };
    expect_texts(cases);
}

// A block of code reads as one paragraph, and two blocks a blank line apart as two: its
// rows nest right of its first row and step back out again, a closing brace stepping left
// of the first row where the block began above the page's top, and a nested row ending
// where the row above it does is no indented paragraph. A row of running text with a
// name of code in a typewriter face scaled a few hundredths larger reads with its
// paragraph, while a list item under it, centred on its last row by chance, reads
// apart. The rows and sizes of three manuals' pages.
TEST(DetectParagraphs, ABlockOfCodeReadsWholeAndARowOfTextWithCodeInItStaysInItsParagraph) {
    const auto mono = [](TextRun r) { return in_font(std::move(r), "ABCDEF+LMMono9-Regular"); };
    const auto prop = [](TextRun r) { return in_font(std::move(r), "ABCDEF+LMMonoProp10-Regular"); };
    const auto roman = [](TextRun r) { return in_font(std::move(r), "ABCDEF+LMRoman10-Regular"); };
    const auto pagella = [](TextRun r) { return in_font(std::move(r), "ABCDEF+TeXGyrePagella-Regular-Identity-H"); };
    const auto inconsolata = [](TextRun r) { return in_font(std::move(r), "ABCDEF+Inconsolatazi4-Regular-Identity-H"); };
    // Rows of code in 8.966-point type 10.959 points apart, each from its x, from `top` down.
    const auto code = [&](double top, std::initializer_list<std::pair<const char*, double>> rows) {
        std::vector<TextRun> out;
        double baseline = top;
        for (const auto& [text, x] : rows) {
            const double width = 4.7 * static_cast<double>(std::string_view(text).size());
            out.push_back(mono(run(text, x, x + width, baseline, 8.966)));
            baseline -= 10.959;
        }
        return out;
    };
    const auto joined = [](std::vector<std::vector<TextRun>> parts) {
        std::vector<TextRun> out;
        for (std::vector<TextRun>& part : parts) out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    // Nine full rows of running text 11.955 points apart from `top` down, the page's line spacing.
    const auto text_rows = [&](double top) {
        std::vector<TextRun> out;
        for (int i = 0; i < 9; ++i) out.push_back(roman(run("a full row of running text", 145.0, 498.4, top - 11.955 * i, 9.963)));
        return out;
    };
    std::string rows9 = "a full row of running text";
    for (int i = 1; i < 9; ++i) rows9 += " a full row of running text";
    const TextsCase cases[] = {
        {"two blocks of nested code a blank line apart under an item's last row",
         joined({{roman(run("you need to use this option:", 105.6, 300, 708.3, 9.963)),
                  roman(run("Example:", 105.6, 137, 692.1, 9.963))},
                 code(679.9, {{"\\newenvironment{slide}[1]", 105.6}, {"{\\begin{frame}[fragile]", 115.0},
                              {"\\frametitle{#1}}", 133.9}, {"{\\end{frame}}", 115.0}}),
                 code(625.1, {{"\\begin{slide}{My title}", 105.6}, {"Text.", 115.0}, {"\\end{slide}", 105.6}})}),
         {"you need to use this option: Example:",
          "\\newenvironment{slide}[1] {\\begin{frame}[fragile] \\frametitle{#1}} {\\end{frame}}",
          "\\begin{slide}{My title} Text. \\end{slide}"}},
        {"a block whose rows nest two deep, two of them at one edge",
         joined({{roman(run("Example: A frame with a picture:", 105.6, 376, 440.1, 9.963))},
                 code(418.3, {{"\\begin{frame}[plain]", 105.6}, {"\\begin{centering}%", 115.0},
                              {"\\pgfimage{somebigimagefile}%", 124.5}, {"\\par%", 124.5},
                              {"\\end{centering}%", 115.0}, {"\\end{frame}", 105.6}})}),
         {"Example: A frame with a picture:",
          "\\begin{frame}[plain] \\begin{centering}% \\pgfimage{somebigimagefile}% \\par% \\end{centering}% "
          "\\end{frame}"}},
        {"a closing brace left of code that began above the page's top",
         joined({{roman(run("5 PACKAGE OPTIONS", 94.2, 208.4, 728.3, 9.963)),
                  roman(run("13", 507.1, 517.1, 728.3, 9.963)), prop(run("\\else", 126.0, 147.6, 692.7, 9.963)),
                  prop(run("\\HyperDestLabelReplace{#1}%", 133.0, 280.4, 680.745, 9.963)),
                  prop(run("\\fi", 126.0, 137.1, 668.79, 9.963)), prop(run("}", 119.1, 124.3, 656.835, 9.963)),
                  prop(run("\\makeatother", 119.1, 181.0, 644.88, 9.963))},
                 text_rows(625.4)}),
         {"5 PACKAGE OPTIONS", "13", "\\else \\HyperDestLabelReplace{#1}% \\fi } \\makeatother", rows9}},
        {"a nested row ending where the row above it ends",
         joined({text_rows(658.3 + 11.955 * 9),
                 {roman(run("Here is the second example.", 145.0, 286.0, 658.3, 9.963)),
                  mono(run("\\expandafter", 155.2, 218.0, 639.1, 9.963)),
                  mono(run("\\in@", 165.6, 186.6, 627.1, 9.963)),
                  mono(run("\\csname sym#3%", 155.2, 228.4, 615.2, 9.963)),
                  mono(run("\\expandafter", 165.6, 228.4, 603.2, 9.963)),
                  mono(run("\\endcsname", 176.1, 228.4, 591.3, 9.963))}}),
         {rows9 + " Here is the second example.",
          "\\expandafter \\in@ \\csname sym#3% \\expandafter \\endcsname"}},
        {"a name of code in a face scaled a few hundredths larger",
         {pagella(run("Note: there is a summation symbol, but its", 164.7, 498.4, 388.3, 9.963)),
          pagella(run("While", 164.7, 190, 375.2, 9.963)), inconsolata(run("\\symbb{\\sum}", 193, 260, 375.2, 10.224)),
          pagella(run("does produce a double-struck symbol, its", 263, 498.4, 375.2, 9.963)),
          pagella(run("limits are not properly aligned. Therefore, the", 144.7, 498.4, 362.1, 9.963)),
          pagella(run("sequence", 144.7, 180, 348.9, 9.963)), inconsolata(run("\\Bbbsum", 183, 220, 348.9, 10.224)),
          pagella(run("is recommended instead.", 223, 342.5, 348.9, 9.963))},
         {"Note: there is a summation symbol, but its While \\symbb{\\sum} does produce a double-struck symbol, its "
          "limits are not properly aligned. Therefore, the sequence \\Bbbsum is recommended instead."}},
        {"a list item centred on the last row of the text above it",
         {pagella(run("Fonts can be selected using the following syntax, in", 144.7, 498.4, 459.5, 9.963)),
          pagella(run("which case all other maths font setup remains untouched:", 144.7, 398.7, 446.3, 9.963)),
          pagella(run("\u2022", 159.1, 164.7, 425.5, 9.963)), inconsolata(run("[range=bb]", 169.6, 220.8, 425.5, 10.224)),
          pagella(run("to use the font for bb letters only.", 223.2, 372.3, 425.5, 9.963))},
         {"Fonts can be selected using the following syntax, in which case all other maths font setup remains untouched:",
          "\u2022 [range=bb] to use the font for bb letters only."}},
    };
    expect_texts(cases);
}

TEST(DetectParagraphs, StyledAndPlainModes) {
    TextRun bold = run("bold", 32, 52, 100);
    bold.resource = "F2";
    bold.base_font = "Helvetica-Bold";
    bold.bold = true;
    const std::vector<TextRun> words{run("some", 0, 30, 100), bold, run("words", 55, 85, 100)};
    EXPECT_EQ(texts(detect_paragraphs(words, true)), (std::vector<std::string>{"some bold words"}));
    EXPECT_EQ(texts(detect_paragraphs(words, false)), (std::vector<std::string>{"some", "bold", "words"}));

    // Visible and invisible text never share a row or a paragraph in styled mode;
    // invisible runs (a scan's words) share rows and paragraphs as visible ones do.
    const auto hidden = [](std::string text, double x0, double x1, double baseline) {
        TextRun r = run(std::move(text), x0, x1, baseline);
        r.state.render_mode = 3;
        return r;
    };
    const std::vector<Paragraph> mixed = detect_paragraphs(
        std::vector<TextRun>{run("shown", 0, 30, 100), hidden("hidden", 32, 60, 100), hidden("later", 66.5, 90, 100),
                             hidden("apart", 105.5, 120, 100)},
        true);
    EXPECT_EQ(texts(mixed), (std::vector<std::string>{"shown", "hidden later", "apart"}));
    EXPECT_FALSE(mixed[0].invisible);
    EXPECT_TRUE(mixed[1].invisible);

    // A turned run never joins an upright one.
    TextRun turned = run("turned", 32, 60, 100);
    turned.text_matrix = {8.66, 5, -5, 8.66, 0, 0};
    EXPECT_EQ(detect_paragraphs(std::vector<TextRun>{run("upright", 0, 30, 100), turned}, true).size(), 2u);
    EXPECT_NEAR(run_angle_degrees(turned), 30, 0.01);
    EXPECT_DOUBLE_EQ(run_angle_degrees(in_text_object(run("x", 0, 1, 0), 0)), 0);
}

// The runs turned on the page by `degrees` about the origin.
std::vector<TextRun> turned_on_page(std::vector<TextRun> runs, double degrees) {
    const double t = degrees / 57.29577951308232;
    const geom::Matrix turn{std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 0, 0};
    for (TextRun& r : runs) {
        const geom::Point origin = turn.transform_point(r.origin_x, r.baseline);
        r.origin_x = origin.x;
        r.baseline = origin.y;
        r.bbox = r.bbox.transform(turn);
        r.text_matrix = geom::Matrix::multiply(r.text_matrix, turn);
    }
    return runs;
}

// Invisible runs of two rows set upright, turned on the page by `degrees` about the origin.
std::vector<TextRun> turned_rows(double degrees) {
    std::vector<TextRun> runs{run("Every", 100, 128, 300), run("word", 131, 155, 300.5), run("of", 158.5, 170, 300),
                              run("two", 100, 118, 288), run("rows.", 121.5, 150, 287.6)};
    for (TextRun& r : runs) r.state.render_mode = 3;
    return turned_on_page(std::move(runs), degrees);
}

// How the words of a slanted label are set: all in one face, so that each line reads as
// one run, or with "word" and "rows." in a bold face of their own, so that every word is
// a run of its own.
enum class LabelFaces { One, BoldWords };

// Content drawing two rows, a word an operation, turned about (200, 400): the first row
// by `degrees`, the second 14 points below it in its frame by `second_row`.
std::string slanted_rows(double degrees, double second_row, LabelFaces faces = LabelFaces::BoldWords) {
    const auto turned = [](double angle, double x, double y) {
        const double t = angle / 57.29577951308232, c = std::cos(t), s = std::sin(t);
        char text[128];
        std::snprintf(text, sizeof text, "q %.6f %.6f %.6f %.6f %.4f %.4f cm BT /F1 10 Tf ", c, s, -s, c, x, y);
        return std::string(text);
    };
    const std::string bold = faces == LabelFaces::BoldWords ? "/F2 10 Tf " : "";
    const std::string regular = faces == LabelFaces::BoldWords ? "/F1 10 Tf " : "";
    const double t = degrees / 57.29577951308232;
    return turned(degrees, 200, 400) + "[(Every)-300]TJ " + bold + "[(word)-300]TJ " + regular + "[(of)]TJ ET Q " +
           turned(second_row, 200 + 14 * std::sin(t), 400 - 14 * std::cos(t)) + "[(two)-300]TJ " + bold +
           "[(rows.)]TJ ET Q";
}

TEST(DetectParagraphs, TurnedTextReadsInRowsAndParagraphsAlongItsBaseline) {
    // A scan's words on a page turned by /Rotate 270 run down the page (-90, and 270
    // that is the same), others up or upside down; each word is a run of its own.
    for (const double degrees : {-90.0, 90.0, 270.0, 180.0}) {
        SCOPED_TRACE(degrees);
        const std::vector<TextRun> runs = turned_rows(degrees);
        const std::vector<Paragraph> found = detect_paragraphs(runs, true);
        ASSERT_EQ(texts(found), (std::vector<std::string>{"Every word of two rows."}));
        EXPECT_EQ(found[0].rows, (std::vector<std::vector<std::size_t>>{{0, 1, 2}, {3, 4}}));
        EXPECT_NEAR(std::remainder(found[0].angle - degrees, 360.0), 0, 1e-9);
        // The box is the runs' own on the page.
        geom::Rect box = runs[0].bbox;
        for (const TextRun& r : runs)
            box = {std::min(box.x0, r.bbox.x0), std::min(box.y0, r.bbox.y0), std::max(box.x1, r.bbox.x1),
                   std::max(box.y1, r.bbox.y1)};
        EXPECT_EQ(found[0].bbox, box);
    }

    // Text set at a slant, as a figure turns a label of several lines, each word shown
    // by an operation of its own: the rows read along the baseline, not as a word a row.
    // The second row's turn differs by a few thousandths of a degree (rounded matrices).
    struct Slanted {
        double degrees;
        double second_row;
    };
    // Words of one face join into a run a line; a bold word stands as a run of its own
    // and still reads in its row.
    struct Faces {
        LabelFaces faces;
        std::size_t runs;
        std::vector<std::vector<std::size_t>> rows;
    };
    const Faces label_faces[] = {{LabelFaces::BoldWords, 5, {{0, 1, 2}, {3, 4}}}, {LabelFaces::One, 2, {{0}, {1}}}};
    for (const Slanted& slanted : {Slanted{30, 30}, Slanted{45, 45.004}, Slanted{-30, -29.996}, Slanted{150, 150},
                                   Slanted{210, -150}, Slanted{390, 30.003}, Slanted{-60, 300}, Slanted{15, 15}}) {
        for (const Faces& f : label_faces) {
            SCOPED_TRACE(::testing::Message() << slanted.degrees << (f.faces == LabelFaces::One ? ", one face" : ", bold words"));
            const cos::Document doc =
                testing::open_pdf(testing::text_page({slanted_rows(slanted.degrees, slanted.second_row, f.faces)}));
            const std::vector<TextRun> runs = testing::runs_of(doc);
            ASSERT_EQ(runs.size(), f.runs);
            const std::vector<Paragraph> found = detect_paragraphs(runs, true);
            ASSERT_EQ(texts(found), (std::vector<std::string>{"Every word of two rows."}));
            EXPECT_EQ(found[0].rows, f.rows);
            EXPECT_NEAR(std::remainder(found[0].angle - slanted.degrees, 360.0), 0, 1e-3);
        }
    }
    // Rows at angles apart stay apart.
    for (const LabelFaces faces : {LabelFaces::BoldWords, LabelFaces::One}) {
        const cos::Document apart = testing::open_pdf(testing::text_page({slanted_rows(30, 40, faces)}));
        EXPECT_EQ(texts(detect_paragraphs(testing::runs_of(apart), true)).size(), 2u);
    }
}

// Runs and the paragraphs they read as, upright and turned a quarter either way.
struct ReadingCase {
    const char* name;
    std::vector<TextRun> runs;
    std::vector<std::string> texts;
};

void expect_read_turned(std::span<const ReadingCase> cases) {
    for (const ReadingCase& c : cases) {
        for (const double degrees : {0.0, 90.0, -90.0}) {
            SCOPED_TRACE(::testing::Message() << c.name << " turned by " << degrees);
            EXPECT_EQ(texts(detect_paragraphs(turned_on_page(c.runs, degrees), true)), c.texts);
        }
    }
}

// Two paragraphs of a column 100 to 400 wide whose first rows are indented by 15 and
// run to its right edge and whose second rows end short, then `below` under them.
std::vector<TextRun> two_indented_paragraphs(std::vector<TextRun> below) {
    std::vector<TextRun> runs{run("A paragraph before it runs across", 115, 400, 336), run("the column.", 100, 160, 324),
                              run("The first row is indented and full,", 115, 400.4, 300),
                              run("the last one short.", 100, 200, 288)};
    runs.insert(runs.end(), below.begin(), below.end());
    return runs;
}

TEST(DetectParagraphs, AShortLastRowUnderAnIndentedFullRowClosesItsParagraph) {
    const std::string before = "A paragraph before it runs across the column.";
    const std::string two_rows = "The first row is indented and full, the last one short.";
    TextRun heading = run("2 Next", 100, 140, 288, 12);
    heading.base_font = "Helvetica-Bold";
    heading.bold = true;
    const ReadingCase cases[] = {
        {"indented and full, then short", two_indented_paragraphs({}), {before, two_rows}},
        // A short one-row paragraph over one that starts at the column's edge.
        {"two one-row paragraphs",
         {run("A paragraph before it runs across", 115, 400, 336), run("A short line.", 115, 190, 300),
          run("Another one.", 100, 170, 288)},
         {"A paragraph before it runs across", "A short line.", "Another one."}},
        // A full one-row paragraph over a heading one line below it, larger or bold.
        {"a heading under a full row",
         {run("A paragraph before it runs across", 115, 400, 336), run("One full row of its own, indented.", 115, 400, 300),
          heading},
         {"A paragraph before it runs across", "One full row of its own, indented.", "2 Next"}},
        // Lines of code: one below runs further than the indented ones.
        {"a longer row in the column",
         two_indented_paragraphs({run("a line of code that runs on further", 100, 430, 252),
                                  run("than the rows above it", 100, 220, 240)}),
         {"A paragraph before it runs across", "the column.", "The first row is indented and full,", "the last one short.",
          "a line of code that runs on further than the rows above it"}},
        {"indented by more than four sizes",
         {run("A paragraph before it runs across", 145, 400, 336), run("Far in, a row of its own,", 145, 400, 300),
          run("then one at the edge.", 100, 200, 288)},
         {"A paragraph before it runs across", "Far in, a row of its own,", "then one at the edge."}},
    };
    expect_read_turned(cases);
}

TEST(DetectParagraphs, AFootnoteReadsWithItsMarkAsOneParagraph) {
    const std::string text = "A paragraph of three rows runs across the column and ends short.";
    // Three rows of text, then a footnote of two rows whose first begins with `row`
    // after its mark; `above` before them all.
    const auto over_a_note = [](TextRun row, std::vector<TextRun> above = {}) {
        std::vector<TextRun> runs = std::move(above);
        runs.insert(runs.end(), {run("A paragraph of three rows", 115, 400, 336), run("runs across the column", 100, 400.3, 324),
                                 run("and ends short.", 100, 180, 312), run("1", 110, 113, 253, 6), std::move(row),
                                 run("the text.", 100, 130, 241, 8)});
        return runs;
    };
    // Two columns of three rows, 100 to 240 and 260 to 400, then a footnote of two rows
    // whose first begins with `row` after its mark.
    const std::string left = "The left column's rows run down the page and end short.";
    const std::string right = "The right column's rows run down as well.";
    const auto across_two_columns = [](TextRun row) {
        return std::vector<TextRun>{run("The left column's rows", 115, 240, 336), run("run down the page", 100, 240.2, 324),
                                    run("and end short.", 100, 170, 312), run("The right column's", 275, 400, 336),
                                    run("rows run down", 260, 400.3, 324), run("as well.", 260, 300, 312),
                                    run("†", 110, 113, 253, 6), std::move(row), run("the text.", 100, 130, 241, 8)};
    };
    const ReadingCase cases[] = {
        // A smaller footnote under the text, its raised mark where its first row is
        // indented: that row runs to the edge the text's rows end at.
        {"a footnote as wide as the text", over_a_note(run("The note's row runs across", 113.5, 400.2, 250, 8)),
         {text, "1The note's row runs across the text."}},
        {"a footnote ending short of the text's edge", over_a_note(run("The note's one row.", 113.5, 360, 250, 8)),
         {text, "1The note's one row.", "the text."}},
        // The note's row reaches past a shorter note above it, to the text's edge.
        {"a footnote under a shorter one",
         over_a_note(run("The note's row runs across", 113.5, 400.2, 250, 8),
                     {run("0", 110, 113, 265, 6), run("A short note first.", 113.5, 200, 262, 8)}),
         {"0A short note first.", text, "1The note's row runs across the text."}},
        {"a footnote under a wider row of another size",
         over_a_note(run("The note's row runs across", 113.5, 400.2, 250, 8), {run("A wide title", 100, 430, 380, 12)}),
         {"A wide title", text, "1The note's row runs across", "the text."}},
        // A line of code set further in than the text may run past its edge.
        {"a footnote under text with a wider line set further in",
         over_a_note(run("The note's row runs across", 113.5, 400.2, 250, 8), {run("a line of code", 130, 430, 380, 9)}),
         {"a line of code", text, "1The note's row runs across the text."}},
        // Under two columns, the note's row starts in the left one and runs across the
        // gutter to the right one's edge; one ending short of it is a row of its own.
        {"a footnote across two columns", across_two_columns(run("The note's row runs across", 113.5, 400.2, 250, 8)),
         {left, right, "†The note's row runs across the text."}},
        {"a footnote across two columns ending short of them",
         across_two_columns(run("The note's row runs across", 113.5, 360, 250, 8)),
         {left, right, "†The note's row runs across", "the text."}},
        // An index's version labels at the edge are no column of text: the entry over
        // one does not run across the gutter to rows set further in.
        {"a row over a column of labels",
         {run("A quoted row set in from the edge", 130, 400, 400), run("and its last row.", 130, 200, 388),
          run("v2.0d", 100, 121, 360), run("\\@thm: a percent added . . . 9", 115, 400, 348), run("v2.0e", 100, 121, 336)},
         {"A quoted row set in from the edge and its last row.", "v2.0d", "\\@thm: a percent added . . . 9", "v2.0e"}},
        // Notes of one row each, one under the other where the first starts: each mark
        // opens a note, a number or a note's sign; a raised word does not.
        {"footnotes of one row each",
         {run("1", 110, 113, 253, 6), run("A first note.", 113.5, 200, 250, 8), run("†", 110, 113, 244, 6),
          run("A second note runs longer.", 113.5, 300, 241, 8), run("12", 110, 116, 235, 6),
          run("A third.", 116.5, 160, 232, 8), run("th", 110, 116, 226, 6), run("and its row goes on.", 116.5, 200, 223, 8)},
         {"1A first note.", "†A second note runs longer.", "12A third. thand its row goes on."}},
    };
    expect_read_turned(cases);
}

TextRun with_gaps(TextRun r, double gaps) {
    r.gaps = gaps;
    return r;
}

// A table's rows read one paragraph each. A raised mark after a cell's text, where its
// font breaks the row's string, leaves the cells after it in the row; a row of cells set
// apart by wide gutters does not join the row under it by their middles, where centred
// rows of text still do. 10-point text, rows 12 points apart.
TEST(DetectParagraphs, ATableRowReadsWholeAcrossAMarkAndApartFromTheRowUnder) {
    const auto marked_row = [](TextRun last_cell) {
        return std::vector<TextRun>{in_text_object(run("* Lots of lines like this", 0, 260, 100), 1),
                                    in_text_object(run("2", 260, 264, 103.6, 7), 1), std::move(last_cell)};
    };
    const TextsCase cases[] = {
        {"a cell after a footnote mark", marked_row(in_text_object(run("*", 298, 303, 100), 1)),
         {"* Lots of lines like this2 *"}},
        {"a cell after a mark, in a text object of its own", marked_row(in_text_object(run("*", 298, 303, 100), 2)),
         {"* Lots of lines like this2", "*"}},
        {"a cell after a mark, in another face", marked_row(in_text_object(bold(run("*", 298, 303, 100)), 1)),
         {"* Lots of lines like this2", "*"}},
        {"a row of cells over a row centred under it",
         {with_gaps(run("* That was", 0, 147, 112), 104.5), run("\\hline\\hline", 150, 213, 112),
          with_gaps(run(". *", 227, 304, 112), 69), with_gaps(run("This is a \\multicolumn{2}", 74, 230, 100), 10)},
         {"* That was \\hline\\hline . *", "This is a \\multicolumn{2}"}},
        {"centred rows of text",
         {with_gaps(run("A Title Set Centred", 50, 254, 112), 9), with_gaps(run("over its second row", 70, 234, 100), 9)},
         {"A Title Set Centred over its second row"}},
    };
    expect_texts(cases);
}

// A table of options, a name, its type, its default and its description in each row,
// the description running on to a second row: each cell reads apart, the rows of a
// description together, where a column's cells start at one place in three rows after
// a gutter wider than a word space; a gap that wide in one row only (a loose line)
// parts nothing. 10-point text, the gutters 12 points wide.
TEST(DetectParagraphs, ATablesColumnsReadCellByCell) {
    const auto option = [](std::string name, double name_end, std::string default_value, double baseline) {
        return std::vector<TextRun>{run(std::move(name), 0, name_end, baseline), run("boolean", 60, 94, baseline),
                                    run(std::move(default_value), 106, 126, baseline)};
    };
    const auto options = [&] {
        std::vector<TextRun> runs = option("destlabel", 40, "false", 100);
        runs.push_back(run("destinations are named by first", 138, 300, 100));
        runs.push_back(run("after anchor creation", 138, 230, 88));
        for (TextRun& r : option("hypertexnames", 48, "true", 76)) runs.push_back(r);
        runs.push_back(run("use guessable names for links", 138, 270, 76));
        for (TextRun& r : option("naturalnames", 46, "false", 64)) runs.push_back(r);
        runs.push_back(run("use computed names", 138, 230, 64));
        return runs;
    };
    // Rows 12 pt apart from 100 down, each a name set flush right to 40 in `name_size`, 6
    // pt a letter, and its text from 52.
    const auto flush_right_names = [](std::vector<std::string> names, std::vector<std::string> text,
                                      double name_size = 10) {
        std::vector<TextRun> runs;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const double baseline = 100 - 12 * static_cast<double>(i);
            const double width = 6 * static_cast<double>(names[i].size());
            runs.push_back(run(names[i], 40 - width, 40, baseline, name_size));
            runs.push_back(run(text[i], 52, 52 + 6 * static_cast<double>(text[i].size()), baseline));
        }
        return runs;
    };
    const TextsCase cases[] = {
        {"a table of options", options(),
         {"destlabel", "boolean", "false", "destinations are named by first after anchor creation", "hypertexnames",
          "boolean", "true", "use guessable names for links", "naturalnames", "boolean", "false",
          "use computed names"}},
        {"a row with one wide gap",
         {run("A loose line of", 0, 70, 100), run("text", 82, 100, 100), run("and the next line", 0, 100, 88)},
         {"A loose line of text and the next line"}},
        // Names set flush right, each a gutter of 1.2 sizes left of what it stands for,
        // which starts at one place: a table of two columns, read cell by cell.
        {"a table of names set flush right", flush_right_names({"n", "it", "scit"}, {"Normal", "Italic", "Caps italic"}),
         {"n", "Normal", "it", "Italic", "scit", "Caps italic"}},
        // Code lines numbered in a smaller size and list items whose labels TeX sets flush
        // right: each label reads with its line.
        {"numbered code lines", flush_right_names({"8", "9", "10"}, {"\\if", "\\else", "\\fi"}, 7),
         {"8 \\if 9 \\else 10 \\fi"}},
        {"list items", flush_right_names({"9.", "10.", "11."}, {"Ninth", "Tenth", "Eleventh"}),
         {"9. Ninth", "10. Tenth", "11. Eleventh"}},
    };
    expect_texts(cases);
}

TEST(DetectParagraphs, TheRunsOfATableCellStayTogether) {
    // Two cells side by side, their runs interleaved in the content: each cell reads
    // top to bottom where its first run stands.
    const geom::Rect left{0, 0, 100, 200}, right{100, 0, 200, 200};
    const auto in_cell = [](TextRun r, const geom::Rect& cell) {
        r.cell = cell;
        return r;
    };
    const std::vector<TextRun> runs{in_cell(run("B-left", 5, 40, 150), left), in_cell(run("A-right", 105, 140, 180), right),
                                    in_cell(run("A-left", 5, 40, 180), left), in_cell(run("B-right", 105, 140, 150), right)};
    const std::vector<Paragraph> paragraphs = detect_paragraphs(runs, true);
    ASSERT_EQ(paragraphs.size(), 4u);
    EXPECT_EQ(paragraphs[0].runs, std::vector<std::size_t>{2});
    EXPECT_EQ(paragraphs[1].runs, std::vector<std::size_t>{0});
    EXPECT_EQ(paragraphs[2].runs, std::vector<std::size_t>{1});
    EXPECT_EQ(paragraphs[3].runs, std::vector<std::size_t>{3});
}

TEST(DetectParagraphs, EditableWhenEveryCodeReadAsText) {
    TextRun unreadable = run("??", 0, 20, 88);
    unreadable.decoded = false;
    const std::vector<Paragraph> paragraphs = detect_paragraphs(std::vector<TextRun>{run("fine", 0, 20, 100), unreadable}, true);
    ASSERT_EQ(paragraphs.size(), 1u);
    EXPECT_FALSE(paragraphs[0].editable);
    EXPECT_TRUE(detect_paragraphs(std::vector<TextRun>{run("fine", 0, 20, 100)}, true)[0].editable);
}

TEST(PageParagraphs, ReadFromTheContent) {
    const cos::Document doc = testing::open_pdf(testing::text_page(
        {"BT /F1 12 Tf 14 TL 72 700 Td (First line of a) Tj T* (paragraph on the page) Tj ET "
         "BT /F1 12 Tf 72 600 Td (Another one) Tj ET"}));
    auto paragraphs = page_paragraphs(doc, 0);
    ASSERT_TRUE(paragraphs);
    EXPECT_EQ(texts(*paragraphs), (std::vector<std::string>{"First line of a paragraph on the page", "Another one"}));
    EXPECT_EQ(page_paragraphs(doc, 1).error().message(), "page 2 does not exist");
}

TEST(PageParagraphs, TextInALayerThatIsOffReadsInvisibleAndIsNotReadForExport) {
    // Layer 7 is off and 8 on by the document's defaults; the last rows are drawn in a
    // membership of layer 7 written in place, and by a form drawn inside layer 7.
    std::vector<testing::Body> bodies = testing::text_page(
        {"BT /F1 12 Tf 72 700 Td (Shown words) Tj ET "
         "/OC /Off BDC BT /F1 12 Tf 72 600 Td (Words in a layer that is off) Tj ET EMC "
         "/OC /On BDC BT /F1 12 Tf 72 500 Td (Words in a layer that is on) Tj ET EMC "
         "/OC << /Type /OCMD /OCGs [7 0 R] >> BDC BT /F1 12 Tf 72 400 Td (Words of a membership) Tj ET EMC "
         "/OC /Off BDC q 1 0 0 1 0 -100 cm /Fm0 Do Q EMC"},
        "", {{"<< /Type /OCG /Name (Off) >>"}, {"<< /Type /OCG /Name (On) >>"},
             {"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> >>",
              "BT /F1 12 Tf 72 400 Td (Words of a form) Tj ET"}});
    bodies[0].dict = "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [7 0 R 8 0 R] /D << /OFF [7 0 R] >> >> >>";
    const std::string resources = "/Resources << ";
    bodies[2].dict.insert(bodies[2].dict.find(resources) + resources.size(),
                          "/Properties << /Off 7 0 R /On 8 0 R >> /XObject << /Fm0 9 0 R >> ");
    const cos::Document doc = testing::open_pdf(bodies);
    auto styled = page_paragraphs(doc, 0);
    ASSERT_TRUE(styled);
    std::vector<std::pair<std::string, bool>> read;
    for (const Paragraph& p : *styled) read.emplace_back(p.text, p.invisible);
    EXPECT_EQ(read, (std::vector<std::pair<std::string, bool>>{{"Shown words", false},
                                                                {"Words in a layer that is off", true},
                                                                {"Words in a layer that is on", false},
                                                                {"Words of a membership", true}}));
    auto exported = deep_page_paragraphs(doc, 0);
    ASSERT_TRUE(exported);
    EXPECT_EQ(texts(*exported), (std::vector<std::string>{"Shown words", "Words in a layer that is on"}));

    // Rewritten as invisible text is, it would be shown over a cover once the layer is on.
    cos::Document edited = testing::open_pdf(bodies);
    auto rewritten = rewrite_paragraph(edited, 0, 1, "Other words in a layer that is off", {});
    ASSERT_FALSE(rewritten);
    EXPECT_EQ(rewritten.error().message(), "the paragraph is drawn in a layer that is off; rewritten, it would be set "
                                           "again as shown text over a cover, so turn the layer on to edit it");
    EXPECT_TRUE(edited.iter_changes().empty());
    EXPECT_TRUE(rewrite_paragraph(edited, 0, 2, "Other words in a layer that is on", {}));
}

// A page that draws the form /Fm0 (object 6) from its one content stream.
std::vector<testing::Body> form_page(const std::string& page_content, const std::string& form_content,
                                     const std::string& form_extra = "") {
    return testing::pages_pdf(
        {"/MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> /XObject << /Fm0 6 0 R >> >> /Contents 5 0 R"},
        {{testing::kHelvetica},
         {"<< >>", page_content},
         {"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> "
          "/XObject << /Fm0 6 0 R >> >> " +
              form_extra + " >>",
          form_content}});
}

TEST(DeepParagraphs, TextInsideFormsIsRead) {
    const cos::Document doc = testing::open_pdf(
        form_page("BT /F1 12 Tf 72 700 Td (On the page) Tj ET q 1 0 0 1 0 -100 cm /Fm0 Do Q",
                  "BT /F1 12 Tf 72 700 Td (In the form) Tj ET /Fm0 Do", "/Matrix [1 0 0 1 10 0]"));
    // The page's reading gives the form's text after the page's own, where the form draws
    // it, and names the Do that draws it; it holds none of the page's operations.
    auto shallow = page_paragraphs(doc, 0);
    ASSERT_TRUE(shallow);
    EXPECT_EQ(texts(*shallow), (std::vector<std::string>{"On the page", "In the form"}));
    EXPECT_DOUBLE_EQ((*shallow)[1].bbox.x0, 82);
    const std::vector<TextRun> runs = testing::runs_of(doc);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].form_call, std::nullopt);
    EXPECT_EQ(runs[1].form_call, std::optional<std::size_t>(7));
    EXPECT_TRUE(runs[1].ops.empty());
    auto deep = deep_page_paragraphs(doc, 0);
    ASSERT_TRUE(deep);
    // The form draws itself once more, which is not entered.
    EXPECT_EQ(texts(*deep), (std::vector<std::string>{"On the page", "In the form"}));
    EXPECT_DOUBLE_EQ((*deep)[1].bbox.x0, 82);
    EXPECT_DOUBLE_EQ(testing::runs_of(doc).front().bbox.x0, 72);
}

TEST(DeepParagraphs, SourcesAndTheOrderOfForms) {
    const cos::Document doc = testing::open_pdf(testing::pages_pdf(
        {"/MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> /XObject << /Fm0 7 0 R >> >> "
         "/Contents [5 0 R 6 0 R]"},
        {{testing::kHelvetica},
         {"<< >>", "BT /F1 12 Tf 72 700 Td (first stream) Tj ET"},
         {"<< >>", "BT /F1 12 Tf 72 680 Td (second) Tj /Fm0 Do (stream) Tj ET"},
         {"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] >>", "BT /F1 12 Tf 300 300 Td (form) Tj ET"}}));
    auto reading = page_entry_at(doc, 0);
    ASSERT_TRUE(reading);
    RunAssembly assembly(doc, 2);
    TextWalkRecord record;
    cos::Dictionary resources = *doc.resolved_dictionary(*reading->dict.get("Resources"));
    std::uint64_t source = 0;
    for (const ContentPiece& piece : page_content_pieces(doc, reading->dict))
        assemble_text_runs(assembly, content::parse_content_from_vec(piece.data).operations, resources, record,
                           source++);
    // The form's runs come between the two pieces that would have joined; it takes
    // the source number after the streams'.
    std::vector<std::pair<std::string, std::uint64_t>> seen;
    for (const TextRun& r : assembly.runs) seen.emplace_back(r.text, r.source);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::uint64_t>>{
                        {"first stream", 0}, {"second", 1}, {"form", 2}, {"stream", 1}}));
}

TEST(DeepParagraphs, FormsNestTwelveDeepAndAreReadOnce) {
    // Forms /N1 to /N13 each drawing the next: twelve are entered, the thirteenth not.
    std::vector<testing::Body> extra{{testing::kHelvetica}, {"<< >>", "/N1 Do"}};
    for (int i = 1; i <= 13; ++i) {
        const std::string next = i < 13 ? "/XObject << /N" + std::to_string(i + 1) + " " + std::to_string(i + 6) + " 0 R >> " : "";
        extra.push_back({"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> " +
                             next + ">> >>",
                         "BT /F1 10 Tf 72 " + std::to_string(760 - 20 * i) + " Td (level " + std::to_string(i) +
                             ") Tj ET" + (i < 13 ? " /N" + std::to_string(i + 1) + " Do" : "")});
    }
    const cos::Document nested = testing::open_pdf(testing::pages_pdf(
        {"/MediaBox [0 0 612 792] /Resources << /XObject << /N1 6 0 R >> >> /Contents 5 0 R"}, std::move(extra)));
    auto deep = deep_page_paragraphs(nested, 0);
    ASSERT_TRUE(deep);
    std::string all;
    for (const Paragraph& p : *deep) all += p.text + ";";
    EXPECT_NE(all.find("level 12"), std::string::npos);
    EXPECT_EQ(all.find("level 13"), std::string::npos);

    // One small form drawn 5,000 times: 4,096 entries, its content decoded once.
    std::string page;
    for (int i = 0; i < 5000; ++i) page += "/Fm0 Do\n";
    const cos::Document many = testing::open_pdf(form_page(page, "BT /F1 1 Tf 0 0 Td (x) Tj ET"));
    auto reading = page_entry_at(many, 0);
    ASSERT_TRUE(reading);
    RunAssembly assembly(many, 1);
    TextWalkRecord record;
    assemble_text_runs(assembly, content::parse_content(page).operations,
                       *many.resolved_dictionary(*reading->dict.get("Resources")), record, 0);
    EXPECT_EQ(assembly.forms_entered, kMaxEnteredForms + 1);
    EXPECT_EQ(assembly.form_bytes(), std::string("BT /F1 1 Tf 0 0 Td (x) Tj ET").size());
    EXPECT_EQ(assembly.runs.size(), kMaxEnteredForms + 1);
}

}  // namespace
}  // namespace zantorel::edit
