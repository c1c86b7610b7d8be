#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/engine/office_export.hpp"

namespace zantorel::engine {
namespace {

TEST(OfficeExportTest, TitlesExtensionsAndStyles) {
    EXPECT_EQ(export_title(std::string("Report"), "file.pdf"), "Report");
    EXPECT_EQ(export_title(std::nullopt, "file.pdf"), "file");
    EXPECT_EQ(export_title(std::nullopt, "file.PDF"), "file.PDF");
    EXPECT_EQ(export_title(std::nullopt, "a.pdf.pdf"), "a.pdf");
    EXPECT_EQ(export_extension(ExportFormat::Pptx), "pptx");
    EXPECT_EQ(export_extension(ExportFormat::Rtf), "rtf");
    struct Case {
        std::string_view font;
        bool bold, italic;
    };
    for (const Case& c : {Case{"Helvetica-BoldOblique", true, true}, Case{"ArialBlack", true, false},
                          Case{"Inter-Heavy", true, false}, Case{"Times-Italic", false, true}, Case{"Courier", false, false}}) {
        EXPECT_EQ(font_name_is_bold(c.font), c.bold) << c.font;
        EXPECT_EQ(font_name_is_italic(c.font), c.italic) << c.font;
    }
    EXPECT_EQ(export_image_extension("jpg"), "jpg");
    EXPECT_EQ(export_image_extension("jp2"), "png");
}

// A piece of `rows` rows of 10-point text whose box is x0..x1 and whose top is `top`
// (12 points a row).
ParagraphPiece piece(std::string text, double x0, double x1, double top, std::size_t rows = 1, double size = 10) {
    exports::TextItem t;
    t.text = std::move(text);
    t.x0 = x0;
    t.x1 = x1;
    t.y1 = top;
    t.y0 = top - 12.0 * static_cast<double>(rows);
    t.size = size;
    return {t, rows};
}

TEST(OfficeExportTest, PiecesOfOneParagraphJoinAndOthersStayApart) {
    struct Case {
        const char* what;
        std::vector<ParagraphPiece> pieces;
        std::vector<std::string> texts;
    };
    ParagraphPiece italic = piece("italic words", 150, 210, 676);
    italic.item.italic = true;
    // A piece whose first row begins and last row ends where the page's reading puts them.
    const auto rows_at = [](ParagraphPiece p, std::optional<double> first_x0, std::optional<double> last_x1) {
        p.first_x0 = first_x0;
        p.last_x1 = last_x1;
        return p;
    };
    // The italic k of the TikZ logo, a piece of its own between the roman pieces of
    // pgfmanual's rows.
    const auto k = [&](double x0, double x1, double top) {
        ParagraphPiece p = rows_at(piece("k", x0, x1, top), x0, x1);
        p.item.italic = true;
        return p;
    };
    // A piece of one row (or `rows`) whose box is x0, y0 to x1, y1, set at `size`.
    const auto boxed = [](std::string text, double x0, double y0, double x1, double y1, double size, std::size_t rows = 1) {
        ParagraphPiece p = piece(std::move(text), x0, x1, y1, rows, size);
        p.item.y0 = y0;
        return p;
    };
    const std::vector<Case> cases = {
        // xyguide p. 2 and eurotex2001 p. 1: a mark raised by more than half its
        // height shares too little of its row to join it by height.
        {"a footnote mark raised after a word, and the row going on after it",
         {rows_at(boxed("in the preamble of the document; for generating graphics in either PDF or", 43.7, 235.3, 272.7,
                        268.1, 9.96, 3),
                  43.7, 189.7),
          boxed("PostScript", 193.0, 234.8, 249.6, 242.4, 9.96), boxed("1", 249.6, 239.5, 253.6, 245.7, 6.97),
          rows_at(boxed("format, when possible (by checking for document class", 43.7, 211.4, 272.7, 244.2, 9.96, 3), 257.4,
                  94.5)},
         {"in the preamble of the document; for generating graphics in either PDF or PostScript1 format, when possible (by "
          "checking for document class"}},
        {"an author's star, and the rows under the name apart",
         {boxed("Pedro Quaresma", 255.0, 574.0, 340.3, 581.6, 9.96), boxed("∗", 340.3, 578.7, 344.4, 585.3, 6.97),
          rows_at(boxed("CISUC Departamento de Matemática", 153.4, 538.1, 441.8, 569.6, 9.96, 3), 280.7, 382.2)},
         {"Pedro Quaresma∗", "CISUC Departamento de Matemática"}},
        {"a footnote's mark before its text",
         {boxed("1", 54.8, 87.8, 58.4, 93.1, 5.98), boxed("PostScript", 58.9, 84.1, 104.2, 90.2, 7.97),
          boxed("is a registered Trademark of Adobe, Inc.", 107.0, 84.6, 262.4, 91.7, 7.97)},
         {"1PostScript is a registered Trademark of Adobe, Inc."}},
        // xyguide p. 4's arrow label "+" set over the arrow's start, touching the A
        // before it; graphviz p. 3's x² over the code row below it.
        {"a formula's operator raised after a letter is no mark",
         {boxed("will typeset A", 321.5, 133.7, 382.1, 142.6, 9.96), boxed("+", 382.0, 140.9, 388.1, 147.1, 6.97)},
         {"will typeset A", "+"}},
        {"a label with its mark takes no label near it",
         {boxed("x", 200.1, 532.7, 205.8, 539.5, 9.96), boxed("2", 205.8, 537.0, 209.7, 543.7, 6.97),
          boxed("16", 153.7, 502.4, 163.7, 510.7, 8.97)},
         {"x2", "16"}},
        {"a logo's letter in another face meets the row before it and the rows after it",
         {rows_at(piece("To help you get started with Ti", 50, 198.25, 700), 50, 198.25), k(198.25, 202.83, 700),
          rows_at(piece("Z, instead of a long installation section, this manual", 50, 280, 700, 3), 203.45, 240)},
         {"To help you get started with TikZ, instead of a long installation section, this manual"}},
        {"and the end of the rows before it and the piece after it",
         {rows_at(piece("Some guidelines on how to proceed creating graphics using Ti", 50, 280, 712, 2), 50, 139.2),
          k(139.2, 143.78, 700), rows_at(piece("Z.", 144.4, 153.25, 700), 144.4, 153.25)},
         {"Some guidelines on how to proceed creating graphics using TikZ."}},
        {"a word space after the rows' end",
         {rows_at(piece("Rows of plain text and then", 50, 280, 700, 3), 50, 146), italic},
         {"Rows of plain text and then italic words"}},
        {"a style change along the row, and the rest of the paragraph after it",
         {piece("Rows of plain text and then", 50, 280, 700, 3), italic, piece("after them the paragraph goes on.", 50, 280, 676, 4)},
         {"Rows of plain text and then italic words after them the paragraph goes on."}},
        {"pieces that touch join without a space; punctuation after a piece",
         {piece("e", 50, 55, 700), piece(".", 55, 57, 700), piece("g", 57, 62, 700), piece("., as here", 62, 100, 700)},
         {"e.g., as here"}},
        // cfgguide p. 1 and xspace p. 2: the white before a piece that starts with a
        // point or a closing brace is a word space where it is one wide.
        {"a file's extension in typewriter type a word space after the word before it",
         {piece("your own version of any of these", 124.802, 264.297, 700), piece(".cfg", 267.361, 288.282, 700),
          piece("files can completely override any settings", 291.348, 468.511, 700)},
         {"your own version of any of these .cfg files can completely override any settings"}},
        {"and none right after a placeholder, or before a sentence's full stop",
         {piece("the file", 124.802, 160, 700), piece("⟨file", 163.5, 185, 700), piece("⟩", 185, 188.874, 700),
          piece(".cfg", 188.874, 209.795, 700), piece("is found.", 212.52, 250, 700), piece("standard", 124.802, 160.0, 688),
          piece(".ltx", 160.0, 180.921, 688), piece(". Thus", 180.922, 210, 688)},
         {"the file ⟨file⟩.cfg is found.", "standard.ltx. Thus"}},
        {"the braces of a line of code set a typewriter space apart",
         {piece("\\xspace", 180.0, 219.512, 700), piece("{", 225.962, 231.192, 700), piece("and", 234.802, 250.854, 700),
          piece("}", 254.464, 259.694, 700), piece("(", 262.0, 265.0, 700), piece("x", 265.0, 270.0, 700)},
         {"\\xspace { and } (x"}},
        {"a page number in a link's colour set an em and a half at most after its dot leaders",
         {piece("Support for leaders . . . . .", 50, 270, 700), piece("26", 283, 293, 700),
          piece("Column balancing . . . . . . . . .", 50, 277, 688, 2), piece("9", 289, 294, 676)},
         {"Support for leaders . . . . . 26", "Column balancing . . . . . . . . . 9"}},
        {"the same row in the next column, past the gutter",
         {piece("left column", 50, 280, 700), piece("right column", 300, 530, 700)}, {"left column", "right column"}},
        {"a small letter at the start of the next row after an unfinished sentence",
         {piece("text broken at its end by a hyphen com-", 50, 280, 700, 2), piece("ponents go on", 50, 120, 676)},
         {"text broken at its end by a hyphen components go on"}},
        {"a hyphen after a figure at a row's end is the text's own (ltfilehook-code p. 8)",
         {piece("is passed on to the #2\u2014a 3-", 50, 280, 700, 2), piece("argument macro that takes", 50, 120, 676)},
         {"is passed on to the #2\u2014a 3-argument macro that takes"}},
        {"a hyphen TeX put into a command's name joins it again",
         {piece("is passed to \\__filehook_file_parse_-", 50, 280, 700, 2), piece("full_name:nN and", 50, 120, 676)},
         {"is passed to \\__filehook_file_parse_full_name:nN and"}},
        {"a new sentence below, and a row after a full stop",
         {piece("A finished sentence.", 50, 200, 700), piece("more text", 50, 120, 688), piece("Next one", 50, 120, 676)},
         {"A finished sentence.", "more text", "Next one"}},
        {"the labels of a drawing, scattered round it",
         {piece("A", 100, 106, 500), piece("f", 112, 115, 496, 1, 7), piece("B", 122, 128, 500), piece("g;h", 135, 145, 480, 1, 7)},
         {"A f B g;h"}},
        {"a table's short cells, lined up by column",
         {piece("North", 72, 100, 500), piece("South", 72, 100, 485), piece("West", 72, 100, 470)},
         {"North", "South", "West"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> texts;
        for (const auto& t : join_paragraph_pieces(c.pieces)) texts.push_back(t.text);
        EXPECT_EQ(texts, c.texts) << c.what;
    }

    // The joined paragraph's box covers its pieces, and its style is that of most of
    // its text; text turned otherwise stays apart.
    std::vector<ParagraphPiece> styled = {piece("Bold lead:", 50, 100, 700), piece("then a long plain sentence follows", 104, 280, 700)};
    styled[0].item.bold = true;
    const auto joined = join_paragraph_pieces(styled);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_FALSE(joined[0].bold);
    EXPECT_DOUBLE_EQ(joined[0].x0, 50);
    EXPECT_DOUBLE_EQ(joined[0].x1, 280);
    // Each stretch keeps its own style as a run: the bold lead and the plain rest,
    // or a red word amid black text; a paragraph of one style has no runs.
    ASSERT_EQ(joined[0].runs.size(), 2u);
    EXPECT_EQ(joined[0].text.substr(joined[0].runs[0].begin, joined[0].runs[0].end - joined[0].runs[0].begin), "Bold lead: ");
    EXPECT_TRUE(joined[0].runs[0].bold);
    EXPECT_FALSE(joined[0].runs[1].bold);
    EXPECT_EQ(joined[0].runs[1].end, joined[0].text.size());
    std::vector<ParagraphPiece> red = {piece("This report summarises the", 50, 180, 700), piece("results", 183, 220, 700),
                                       piece("of the quarter.", 223, 280, 700)};
    red[1].item.color = {0.75, 0, 0};
    const auto coloured = join_paragraph_pieces(red);
    ASSERT_EQ(coloured.size(), 1u);
    EXPECT_EQ(coloured[0].text, "This report summarises the results of the quarter.");
    std::vector<std::string> stretches;
    for (const auto& run : exports::styled_text(coloured[0]))
        stretches.push_back(std::string(run.text) + (exports::hex_color(run.color) ? "#" + *exports::hex_color(run.color) : ""));
    EXPECT_EQ(stretches, (std::vector<std::string>{"This report summarises the ", "results #BF0000", "of the quarter."}));
    EXPECT_TRUE(join_paragraph_pieces({piece("One style", 50, 100, 700), piece("throughout", 104, 150, 700)})[0].runs.empty());
    std::vector<ParagraphPiece> turned = {piece("turned", 50, 100, 700), piece("text", 104, 150, 700)};
    turned[1].item.rotation = 90;
    EXPECT_EQ(join_paragraph_pieces(turned).size(), 2u);
    // A whole turn is none (a /Rotate 270 page whose content is turned to match).
    turned[1].item.rotation = -360;
    EXPECT_EQ(join_paragraph_pieces(turned).size(), 1u);

    // Pieces turned alike join along their own line: a line of lscape's landscape
    // page, running up the page, in three pieces.
    const auto up = [](std::string text, double x0, double y0, double x1, double y1) {
        ParagraphPiece p = piece(std::move(text), x0, x1, y1);
        p.item.y0 = y0;
        p.item.rotation = 90;
        return p;
    };
    const auto line = join_paragraph_pieces({up("All text, within the", 338.8, 135.3, 347.7, 221.1),
                                             up("landscape", 339.6, 224.7, 347.9, 271.8),
                                             up("environment is rotated", 338.8, 275.5, 347.7, 716.1),
                                             up("with, and", 350.8, 120.3, 359.6, 317.8)});
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].text, "All text, within the landscape environment is rotated");
    EXPECT_DOUBLE_EQ(line[0].rotation, 90);
    EXPECT_NEAR(line[0].x0, 338.8, 1e-9);
    EXPECT_NEAR(line[0].x1, 347.9, 1e-9);
    EXPECT_NEAR(line[0].y0, 135.3, 1e-9);
    EXPECT_NEAR(line[0].y1, 716.1, 1e-9);
    EXPECT_EQ(line[1].text, "with, and");
}

// The XeLaTeX logo's E is drawn turned a half turn inside an upright row. Read as
// turned text it stood alone, and the DOCX writer set the whole page in positioned
// text boxes, whose text LibreOffice's text output leaves out.
TEST(OfficeExportTest, ALogoLetterTurnedInsideAnUprightRowReadsAsPartOfIt) {
    const auto turned = [](ParagraphPiece p, double rotation) {
        p.item.rotation = rotation;
        return p;
    };
    const auto rows_at = [](ParagraphPiece p, std::optional<double> first_x0, std::optional<double> last_x1) {
        p.first_x0 = first_x0;
        p.last_x1 = last_x1;
        return p;
    };
    struct Case {
        const char* what;
        std::vector<ParagraphPiece> pieces;
        std::vector<std::string> texts;
        std::size_t turned = 0;  // pieces left turned
    };
    // geometry-de p. 1 and p. 14, as the page's reading gives them.
    const std::vector<Case> cases = {
        {"after the last row of a paragraph, before the rest of its row",
         {rows_at(piece("obwohl dies dennoch existiert. Um xetex einzustellen, ist es dringend empfohlen X", 95.8, 524.4,
                        324.2, 5),
                  95.8, 361.6),
          turned(piece("E", 361.6, 367.4, 273.9), 180), piece("LATEX zu verwenden.", 365.9, 451.9, 276.3)},
         {"obwohl dies dennoch existiert. Um xetex einzustellen, ist es dringend empfohlen XELATEX zu verwenden."}},
        {"after a piece of its own, before a paragraph whose first row it starts",
         {piece("X", 138.6, 144.6, 462.1), turned(piece("E", 143.9, 149.6, 459.7), 180),
          rows_at(piece("LATEX nicht definiert ist. Diese Option wurde eingeführt.", 138.6, 524.4, 462.1, 4), 149.0, 300.0)},
         {"XELATEX nicht definiert ist. Diese Option wurde eingeführt."}},
        {"a quarter turn alike",
         {piece("the logo X", 50, 110, 700), turned(piece("E", 110, 116, 700), 90), piece("TeX is set", 116, 170, 700)},
         {"the logo XETeX is set"}},
        {"a turned word beside a row stays turned",
         {piece("upright row", 50, 110, 700), turned(piece("Draft", 112, 140, 700), 180)},
         {"upright row", "Draft"}, 1},
        {"a turned letter far from the row stays turned (a label along an axis)",
         {piece("upright row", 50, 110, 700), turned(piece("y", 200, 206, 700), 90)},
         {"upright row", "y"}, 1},
        {"a turned letter on another row stays turned",
         {piece("upright row", 50, 110, 700), turned(piece("E", 110, 116, 660), 180)},
         {"upright row", "E"}, 1},
        {"a large turned letter stays turned",
         {piece("upright row", 50, 110, 700), turned(piece("E", 110, 140, 712, 1, 30), 180)},
         {"upright row", "E"}, 1},
        {"letters of a turned line join one another, not an upright row",
         {turned(piece("A", 50, 56, 700), 90), turned(piece("B", 50, 56, 694), 90)},
         {"A", "B"}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> texts;
        std::size_t left_turned = 0;
        for (const auto& t : join_paragraph_pieces(c.pieces)) {
            texts.push_back(t.text);
            if (exports::is_turned(t.rotation)) ++left_turned;
        }
        EXPECT_EQ(texts, c.texts) << c.what;
        EXPECT_EQ(left_turned, c.turned) << c.what;
    }
}

// Pages as pdftotext reads them: the logo's turned letter within its words, a
// ligature of a standard font shown without widths as wide as the font's own
// (paper.pdf's Helvetica-Oblique "fi" gave "pdfinfo :", and hyperref's "TEX" a space),
// words set tight in a letter-spaced row (float.pdf's "T h e"), and footnote marks
// with the word they follow or the note they begin.
TEST(OfficeExportTest, RealPagesReadAsPdftotextReadsThem) {
    struct Case {
        std::string file;
        int page;
        std::vector<std::string> phrases;
        bool raw = false;  // as pdftotext -raw reads the page (its writer's order)
    };
    const std::string doc = "/usr/share/doc/texlive-doc/latex/";
    const std::string generic = "/usr/share/doc/texlive-doc/generic/";
    const std::vector<Case> cases = {
        {doc + "geometry/geometry-de.pdf", 1, {"empfohlen XELATEX zu verwenden."}},
        {doc + "hyperref/paper.pdf", 1, {"pdfinfo: The program pdfinfo"}},
        {doc + "hyperref/paper.pdf", 5, {"benefits of LATEX’s font encoding"}},
        {doc + "hyperref/paper.pdf", 8, {"definition of the “octal sequence commands”"}},
        {doc + "hyperref/paper.pdf", 14, {"set and processed by TEX’s stomach"}},
        {doc + "float/float.pdf", 2,
         {"patterned on \\newtheorem. The \\newfloat command takes three", "like program or algorithm. After the"}},
        {generic + "xypic/xyguide.pdf", 2, {"either PDF or PostScript1 format, when possible"}},
        {generic + "xypic/xyguide.pdf", 2, {"1PostScript is a registered Trademark of Adobe, Inc."}, true},
        {generic + "dcpic/eurotex2001.pdf", 1, {"Pedro Quaresma∗"}},
    };
    for (const auto& c : cases) {
        const std::string n = std::to_string(c.page);
        const std::string outside = testing::run_command("pdftotext " + std::string(c.raw ? "-raw " : "") + "-f " + n + " -l " + n + " '" + c.file + "' -").output;
        testing::OpenedEngine o(testing::read_bytes(c.file));
        const auto& tree = o.doc().editor()->document;
        const auto pages = office_export_pages(&tree, o.doc().summary().pages);
        ASSERT_GE(pages.size(), static_cast<std::size_t>(c.page)) << c.file;
        std::string ours;
        for (const auto& t : pages[static_cast<std::size_t>(c.page - 1)].texts) {
            ours += t.text + "\n";
            EXPECT_FALSE(exports::is_turned(t.rotation)) << c.file << ": " << t.text;
        }
        for (const auto& phrase : c.phrases) {
            EXPECT_NE(outside.find(phrase), std::string::npos) << c.file << ": pdftotext reads " << phrase;
            EXPECT_NE(ours.find(phrase), std::string::npos) << c.file << ": " << phrase;
        }
    }
}

// A page of a file and what pdftotext (`theirs`) and our export (`ours`) read on it.
struct ReadCase {
    std::string file;
    int page;
    std::string ours, theirs;
};

// The texts our export gives page `page` of `file` (counted from 1), one to a line.
std::string exported_text(const std::string& file, int page) {
    testing::OpenedEngine o(testing::read_bytes(file));
    const auto& tree = o.doc().editor()->document;
    const auto pages = office_export_pages(&tree, o.doc().summary().pages);
    if (pages.size() < static_cast<std::size_t>(page)) {
        ADD_FAILURE() << file << " exports " << pages.size() << " pages";
        return {};
    }
    std::string ours;
    for (const auto& t : pages[static_cast<std::size_t>(page - 1)].texts) ours += t.text + "\n";
    return ours;
}

// Each case's page reads `theirs` in pdftotext and `ours` in our export.
void expect_export_reads(const std::vector<ReadCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.page) + ": " + c.ours);
        const std::string n = std::to_string(c.page);
        const std::string outside = testing::run_command("pdftotext -f " + n + " -l " + n + " '" + c.file + "' -").output;
        EXPECT_NE(outside.find(c.theirs), std::string::npos) << outside;
        const std::string ours = exported_text(c.file, c.page);
        EXPECT_NE(ours.find(c.ours), std::string::npos) << ours;
    }
}

// A letter's stacked scripts, a superscript over a subscript where the letter ends, read
// with their letter on its row, and a fraction of such letters as a text of its own,
// numerator first. pgfplotstable p. 3's table head ends in e\u207D\u207F\u207E\u2081 over
// e\u207D\u207F\u207B\u00B9\u207E\u2081: before, the numerator's e read at the head's end ("e2 info
// \u2207e2 e") and its scripts with the denominator's e ("(n) 1 e"); pdftotext reads the
// fraction apart from the head too, each superscript on a line over its letter and its
// subscript. pgfplots p. 525's A\u207D\u2071\u207E\u2093 read as fragments of the row around them
// (pdftotext reads the row's letters with their subscripts, the superscripts on a line
// of their own); mathtools p. 33's bold C with 5+ over 2 lost its 2 to a text apart.
// Scripts set before a letter after a "+" are that letter's, not the "+"'s.
TEST(OfficeExportTest, ALettersStackedScriptsReadWithTheLetter) {
    const std::string doc = "/usr/share/doc/texlive-doc/latex/";
    const std::string table = doc + "pgfplots/pgfplotstable.pdf";
    expect_export_reads({
        {table, 3, "\ne(n)1 e(n\u22121)1\n", "\n(n)\ne1\n(n\u22121)\ne1\n"},
        {doc + "pgfplots/pgfplots.pdf", 525,
         "A(i) = (A(i)x, A(i)y, A(i)z) and B(i) = (B(1)x, B(2)y, B(3)z), for i = 1, . . . , N",
         "A(i) = (Ax , Ay , Az ) and B (i) = (Bx , By , Bz ), for"},
        {doc + "mathtools/mathtools.pdf", 33, "4 12C5+2 14 2C5+2 4 12C5+2 14C5+2 2C5+2", "12 C2"},
        {doc + "mathtools/mathtools.pdf", 34, "ZX \u2192 A\u22124 Z\u22122Y + 4", "Z X \u2192 Z\u22122 Y + 2 \u03B1"},
    });
    // The head keeps its own words in pdftotext's order, the fraction's letters after them.
    const std::string ours = exported_text(table, 3);
    EXPECT_NE(ours.find("\ne2 info \u2207e2\n"), std::string::npos) << ours;
    const std::string outside = testing::run_command("pdftotext -f 3 -l 3 '" + table + "' -").output;
    const std::size_t head = outside.find("\u2207e2"), fraction = outside.find("(n)\ne1");
    ASSERT_NE(head, std::string::npos);
    EXPECT_LT(head, fraction);
    EXPECT_LT(ours.find("\u2207e2"), ours.find("e(n)1"));
}

// A script raised beside its letter decides no size of the text it stands in, though it
// holds more of its bytes: pgfmanual p. 685's labels "F (b,R)" and "F (c,R)" (CMMI10 at
// 9.96 pt, the scripts at 6.97 pt) and p. 55's "60\u25E6" (its degree sign a script in
// three bytes) exported at the script's 6.97 pt. pdftotext -bbox reads the scripts' words
// raised and smaller than their letters', as the two sizes stand (the degree sign it
// leaves out; its figures it reads where the export's text stands).
TEST(OfficeExportTest, AScriptBesideItsLetterDecidesNoSizeOfItsText) {
    const std::string pgfmanual = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf";
    testing::OpenedEngine o(testing::read_bytes(pgfmanual));
    const auto& tree = o.doc().editor()->document;
    const auto pages = office_export_pages(&tree, o.doc().summary().pages);
    struct Case {
        int page;
        std::string text, letter, script;  // the export's text; pdftotext's words (no script: none read)
        double size, script_size;          // points
    };
    const Case cases[] = {
        {685, "F (b,R)", "F", "(b,R)", 9.963, 6.974},
        {685, "F (c,R)", "F", "(c,R)", 9.963, 6.974},
        {55, "60\u25E6", "60", "", 9.963, 6.974},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + ": " + c.text);
        ASSERT_GE(pages.size(), static_cast<std::size_t>(c.page));
        const auto& texts = pages[static_cast<std::size_t>(c.page - 1)].texts;
        const auto found = std::ranges::find(texts, c.text, &exports::TextItem::text);
        ASSERT_NE(found, texts.end());
        EXPECT_NEAR(found->size, c.size, 0.01);
        // The words' heights and tops as pdftotext -bbox reads them, y down the page.
        const std::string n = std::to_string(c.page);
        const std::string html =
            testing::run_command("pdftotext -bbox -f " + n + " -l " + n + " '" + pgfmanual + "' -").output;
        const auto word = [&](const std::string& text) -> std::optional<std::pair<double, double>> {
            const std::string close = ">" + text + "</word>";
            for (std::size_t at = html.find(close); at != std::string::npos; at = html.find(close, at + 1)) {
                const std::size_t open = html.rfind("<word ", at);
                const std::string tag = html.substr(open, at - open);
                const auto number = [&](const std::string& name) {
                    return std::stod(tag.substr(tag.find(name + "=\"") + name.size() + 2));
                };
                // Within the export's box, which runs from the page's foot.
                const double x = (number("xMin") + number("xMax")) / 2;
                if (x > found->x0 && x < found->x1) return std::pair{number("yMin"), number("yMax") - number("yMin")};
            }
            return std::nullopt;
        };
        const auto letter = word(c.letter);
        ASSERT_TRUE(letter);
        if (c.script.empty()) continue;
        const auto script = word(c.script);
        ASSERT_TRUE(script);
        EXPECT_LT(script->first, letter->first) << "the script stands raised";
        EXPECT_NEAR(script->second / letter->second, c.script_size / c.size, 0.02);
    }
}

// Bitmap fonts whose glyph names only number their codes, in TeX's 8-bit text encoding:
// their ligatures, quotes, dashes and "ß", which pdftotext writes as the codes (control
// characters, "ÿ"), export as the letters they draw (randbild's, converted by
// Ghostscript; help.pdf's, named by dvips).
TEST(OfficeExportTest, BitmapFontsNamedAfterTheirCodesExportTheLettersTheyDraw) {
    const std::string doc = "/usr/share/doc/texlive-doc/latex/";
    const std::vector<ReadCase> cases = {
        {doc + "randbild/randbild.pdf", 1, "Das randbild-Package \u2013 Mini-Kurven", "Pa kage \x15 Mini-Kurven"},
        {doc + "randbild/randbild.pdf", 2, "die Grafik enth\u00E4lt.", "die Gra\x1Ck enth\u00E4lt."},
        {doc + "randbild/randbild.pdf", 3, "auf die Gr\u00F6\u00DFe", "auf die Gr\u00F6\u00FFe"},
        {doc + "randbild/randbild.pdf", 4, "Dies betrifft zun\u00E4chst", "Dies betri\x1Bt zun\u00E4 hst"},
        {doc + "fast-diagram/help.pdf", 3, "la difficult\u00E9 pour", "la di\x1E" "cult\u00E9 pour"},
        {doc + "fast-diagram/help.pdf", 3, "En effet", "En e\x1B" "et"},
    };
    expect_export_reads(cases);
}

// TeX's "↦" is a bar of no width with the arrow drawn over it; pdftotext reads the bar's
// code as a letter ("7→"). The export writes the one character; an arrow drawn alone
// (pict2e p. 17) stays the arrow.
TEST(OfficeExportTest, TeXsBarUnderAnArrowExportsAsOneMapsto) {
    const std::string doc = "/usr/share/doc/texlive-doc/latex/";
    const std::vector<ReadCase> cases = {
        {doc + "ms/count1to.pdf", 2, "\\count4 \u21A6 section = 2 plus", "\\count4 7\u2192 section = 2 plus"},
        {doc + "pict2e/pict2e.pdf", 5, "direction ((0, 0) \u21A6 (0, 1)), the", "direction ((0, 0) 7\u2192 (0, 1)), the"},
        {doc + "pict2e/pict2e.pdf", 6, "direction ((0, 0) \u21A6 (0, 1)), the", "direction ((0, 0) 7\u2192 (0, 1)), the"},
        {doc + "xcolor/xcolor.pdf", 24, "foo \u21A6 (c, m, y, k) \u21A6 (", "foo 7\u2192 (c, m, y, k) 7\u2192 ("},
        {doc + "pict2e/pict2e.pdf", 17, "(pt\u2192bp)", "(pt\u2192bp)"},
    };
    expect_export_reads(cases);
}

// Rows read as pdftotext -layout shows them where they meet: a hyphen after a figure ends
// ltfilehook-code p. 8's row "#2—a 3-" (pdftotext's flowing text drops it there,
// "3argument") and fntguide p. 23's "any T1-" (kept by pdftotext too); both stay.
TEST(OfficeExportTest, AHyphenAfterAFigureAtARowsEndStaysInTheText) {
    struct Case {
        std::string file;
        int page;
        std::vector<std::string> rows;  // consecutive rows of pdftotext -layout, trimmed
        std::string phrase;             // our reading
    };
    const std::string doc = "/usr/share/doc/texlive-doc/latex/";
    const std::vector<Case> cases = {
        {doc + "base/ltfilehook-code.pdf", 8,
         {"is passed on to the #2\u2014a 3-", "argument macro that takes"}, "the #2\u2014a 3-argument macro that takes"},
        {doc + "base/fntguide.pdf", 23, {"load any T1-", "encoded fonts from the"}, "to load any T1-encoded fonts from"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string n = std::to_string(c.page);
        const std::string layout =
            testing::run_command("pdftotext -layout -f " + n + " -l " + n + " '" + c.file + "' -").output;
        std::string rows;
        for (std::size_t at = 0; at < layout.size();) {
            const std::size_t end = std::min(layout.find('\n', at), layout.size());
            rows += std::string(base::trim_ascii(std::string_view(layout).substr(at, end - at))) + "\n";
            at = end + 1;
        }
        std::string shown;  // the rows one after another, the first ending where its row does
        for (const auto& row : c.rows) shown += (shown.empty() ? "" : "\n") + row;
        EXPECT_NE(rows.find(shown), std::string::npos) << "pdftotext -layout reads other rows";
        const std::string ours = exported_text(c.file, c.page);
        EXPECT_NE(ours.find(c.phrase), std::string::npos) << ours;
    }
}

TEST(OfficeExportTest, ScaleAndPlacedImages) {
    // A 595 x 842 box shown at 150% and turned: the displayed height is the box width.
    EXPECT_DOUBLE_EQ(export_display_scale(PageRecord{{0, 0, 595, 842}, 1263, 892.5, 90}), 1.5);
    EXPECT_DOUBLE_EQ(export_display_scale(PageRecord{{0, 0, 612, 792}, 612, 792, 0}), 1.0);
    EXPECT_DOUBLE_EQ(export_display_scale(PageRecord{{10, 0, 10, 792}, 612, 792, 0}), 1.0);
    const PlacedSize s = placed_image_size(0, 200, -100, 0, 2, 90);
    EXPECT_DOUBLE_EQ(s.width, 400);
    EXPECT_DOUBLE_EQ(s.height, 200);
    EXPECT_NEAR(s.rotation, 0, 1e-9);
}

// Two pages: an upright one with red bold-oblique text, a line of blanks, an RGB image
// drawn upright, turned a quarter and once more, and form artwork; a page turned by
// 90 degrees with text along its x axis and an image object that does not decode.
base::SharedBytes export_pages_pdf() {
    const std::string page1 =
        "BT /F1 12 Tf 1 0 0 rg 72 700 Td (Quarterly report) Tj ET\n"
        "BT /F1 12 Tf 72 650 Td (   ) Tj ET\n"
        "q 200 0 0 100 100 300 cm /Im0 Do Q\n"
        "q 0 200 -100 0 400 300 cm /Im0 Do Q\n"
        "q 20 0 0 10 50 50 cm /Im0 Do Q\n"
        "q /Fm0 Do Q\n";
    const std::string page2 = "BT /F2 10 Tf 100 100 Td (Turned page) Tj ET\nq 50 0 0 50 10 10 cm /Im1 Do Q\n";
    return testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>",
         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
         "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> /XObject << /Im0 7 0 R /Fm0 8 0 R >> >> "
         "/Contents 6 0 R >>",
         "<< /Type /Page /Parent 2 0 R /Rotate 90 /Resources << /Font << /F2 9 0 R >> /XObject << /Im1 11 0 R >> >> "
         "/Contents 10 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-BoldOblique /Encoding /WinAnsiEncoding >>",
         "<< /Length " + std::to_string(page1.size()) + " >>\nstream\n" + page1 + "endstream",
         "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
         "/Length 6 >>\nstream\n\xFF\x00\x00\x00\x00\xFF\nendstream",
         "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 10 >>\nstream\n0 0 5 5 re f\nendstream",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
         "<< /Length " + std::to_string(page2.size()) + " >>\nstream\n" + page2 + "endstream",
         "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
         "/Filter /FlateDecode /Length 4 >>\nstream\njunk\nendstream"});
}

TEST(OfficeExportTest, PagesCarryParagraphsAndDecodedImagesInShownPoints) {
    testing::OpenedEngine o(export_pages_pdf());
    const auto& tree = o.doc().editor()->document;
    const auto pages = office_export_pages(&tree, o.doc().summary().pages);
    ASSERT_EQ(pages.size(), 2u);

    const exports::ExportPage& upright = pages[0];
    EXPECT_DOUBLE_EQ(upright.width, 612);
    EXPECT_DOUBLE_EQ(upright.height, 792);
    ASSERT_EQ(upright.texts.size(), 1u);  // the blank line is left out
    const exports::TextItem& title = upright.texts[0];
    EXPECT_EQ(title.text, "Quarterly report");
    EXPECT_TRUE(title.bold);
    EXPECT_TRUE(title.italic);
    EXPECT_DOUBLE_EQ(title.size, 12);
    EXPECT_DOUBLE_EQ(title.color.r, 1);
    EXPECT_DOUBLE_EQ(title.color.g, 0);
    EXPECT_NEAR(title.rotation, 0, 1e-9);
    // y upwards: the text stands near the baseline at 700, not 792 - 700.
    EXPECT_NEAR(title.x0, 72, 0.5);
    EXPECT_GT(title.y1, 700);
    EXPECT_LT(title.y0, 700);

    // Three image placements (the form artwork is not one), one decoded file each.
    ASSERT_EQ(upright.images.size(), 3u);
    struct Placed {
        double x0, y0, x1, y1, width, height, rotation;
    };
    const Placed expected[] = {{100, 300, 300, 400, 200, 100, 0}, {300, 300, 400, 500, 200, 100, 90},
                               {50, 50, 70, 60, 20, 10, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        const exports::ImageItem& image = upright.images[i];
        const Placed& e = expected[i];
        EXPECT_EQ(image.ext, "png") << i;
        EXPECT_TRUE(image.data.size() > 8 && image.data[1] == 'P' && image.data[2] == 'N') << i;
        EXPECT_NEAR(image.x0, e.x0, 0.01) << i;
        EXPECT_NEAR(image.y0, e.y0, 0.01) << i;
        EXPECT_NEAR(image.x1, e.x1, 0.01) << i;
        EXPECT_NEAR(image.y1, e.y1, 0.01) << i;
        EXPECT_NEAR(image.width, e.width, 1e-9) << i;
        EXPECT_NEAR(image.height, e.height, 1e-9) << i;
        EXPECT_NEAR(image.rotation, e.rotation, 1e-9) << i;
    }

    // Turned by 90: shown 792 wide, text along the page's x axis reads at -90, and
    // the image whose data does not decode is left out.
    const exports::ExportPage& turned = pages[1];
    EXPECT_DOUBLE_EQ(turned.width, 792);
    EXPECT_DOUBLE_EQ(turned.height, 612);
    ASSERT_EQ(turned.texts.size(), 1u);
    EXPECT_EQ(turned.texts[0].text, "Turned page");
    EXPECT_FALSE(turned.texts[0].bold || turned.texts[0].italic);
    EXPECT_NEAR(turned.texts[0].rotation, -90, 1e-9);
    // The text at PDF (100, 100) shows at view (100, 100) on a page turned clockwise,
    // that is y = 612 - 100 upwards; its descent reaches left of the baseline.
    EXPECT_NEAR(turned.texts[0].x0, 100, 3);
    EXPECT_LT(turned.texts[0].x0, 100);
    EXPECT_NEAR(turned.texts[0].y1, 512, 0.5);
    EXPECT_TRUE(turned.images.empty());

    EXPECT_TRUE(office_export_pages(nullptr, o.doc().summary().pages).empty());
}

TEST(OfficeExportTest, DocumentsExportThroughTheFormatsWriter) {
    testing::OpenedEngine o(export_pages_pdf());
    const auto html = export_office(o.doc(), ExportFormat::Html);
    const std::string text(html.begin(), html.end());
    EXPECT_NE(text.find("<title>doc</title>"), std::string::npos);  // doc.pdf, no Info title
    EXPECT_NE(text.find("Quarterly report"), std::string::npos);
    EXPECT_NE(text.find("Turned page"), std::string::npos);
    EXPECT_NE(text.find("data:image/png;base64,"), std::string::npos);
    const auto docx = export_office(o.doc(), ExportFormat::Docx);
    ASSERT_GT(docx.size(), 4u);
    EXPECT_EQ(std::string(docx.begin(), docx.begin() + 2), "PK");
    EXPECT_EQ(docx, export_office(o.doc(), ExportFormat::Docx));  // the same bytes every run
    const auto rtf = export_office(o.doc(), ExportFormat::Rtf);
    EXPECT_EQ(std::string(rtf.begin(), rtf.begin() + 5), "{\\rtf");
}

}  // namespace
}  // namespace zantorel::engine
