// Rewriting a paragraph: the operations written, the choice of writer and font, the
// checks and their messages, the layout of the lines, the cover of invisible text
// and the text frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>

#include "text/reading.hpp"
#include "text/single_style.hpp"
#include "text_fixture.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"
#include "zantorel/edit/paragraphs.hpp"

namespace zantorel::edit {
namespace {

using content::Operation;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<Operation> stream_operations(const cos::Document& doc, std::size_t stream = 0) {
    return content::parse_content(testing::page_streams(doc).at(stream)).operations;
}

std::vector<std::string> names(std::span<const Operation> operations) {
    std::vector<std::string> out;
    for (const Operation& op : operations) out.push_back(op.op);
    return out;
}

std::string written(std::span<const Operation> operations) {
    const base::ByteVec bytes = content::write_content(operations);
    return std::string(bytes.begin(), bytes.end());
}

// The first operation with the operator at or after `from`.
std::size_t find_op(std::span<const Operation> operations, std::string_view op, std::size_t from = 0) {
    for (std::size_t i = from; i < operations.size(); ++i)
        if (operations[i].is(op)) return i;
    return operations.size();
}

cos::Document one_line(const std::string& content = "BT /F1 12 Tf 72 700 Td (Hello world) Tj ET") {
    return testing::open_pdf(testing::text_page({content}));
}

// Whether a case expects a refusal; then the rewrite was refused, with that reason.
template <typename Note>
bool refused_with(const Note& note, const char* refusal) {
    if (!refusal) return false;
    EXPECT_FALSE(note);
    if (!note) {
        EXPECT_NE(note.error().message().find(refusal), std::string::npos) << note.error().message();
    }
    return true;
}

TEST(RewriteParagraph, InTheParagraphsOwnFont) {
    cos::Document doc = one_line();
    const cos::Object resources_before = *content::page_at(doc, 0)->dict.get("Resources");
    auto note = rewrite_paragraph(doc, 0, 0, "New text", {});
    ASSERT_TRUE(note) << note.error().message();
    EXPECT_FALSE(*note);
    // The paragraph in q and Q before the old text object, the state at its BT put
    // back after it; the old show operation gone, the rest of the object kept.
    EXPECT_EQ(written(stream_operations(doc)),
              "q\nBT\n/F1 12 Tf\n0 Tc\n0 Tw\n100 Tz\n0 TL\n0 Ts\n1 0 0 1 72 700 Tm\n(New text) Tj\nET\nQ\n"
              "0 Tc\n0 Tw\n100 Tz\n0 TL\n0 Ts\nBT\n/F1 12 Tf\n72 700 Td\nET\n");
    EXPECT_EQ(*content::page_at(doc, 0)->dict.get("Resources"), resources_before);
    EXPECT_EQ(testing::run_texts(testing::runs_of(doc)), std::vector<std::string>{"New text"});
}

// The letters of the page's glyphs at the x of their origins, left to right.
std::vector<std::pair<std::u32string, double>> glyph_places(const cos::Document& doc) {
    auto reading = detail::read_page(doc, 0);
    std::vector<std::pair<std::u32string, double>> out;
    if (!reading) return out;
    for (const TextOperation& op : detail::placed_operations(doc, *reading))
        for (const PlacedGlyph& g : op.glyphs)
            if (g.text != U" ") out.emplace_back(g.text, g.origin.x);
    std::ranges::stable_sort(out, {}, [](const auto& place) { return place.second; });
    return out;
}

// A row of three cells set apart by wide kerns in 12-point Helvetica: "Row" at 72, "a b"
// at 192 and "End" at 280.7. A rewrite that changes the words of one cell writes that
// cell from where it began and every glyph of the other two where it was; one that
// outgrows the cell (its room ends a space before "End") or changes two is refused.
// The row is written as one run, as it was.
TEST(RewriteParagraph, ARowOfCellsKeepsTheCellsItDoesNotChange) {
    struct Case {
        const char* text;
        const char* refusal;
    };
    const Case cases[] = {{"Row a c End", nullptr},
                          {"Row a b End", nullptr},
                          {"Row xyz End", nullptr},
                          {"Row a b c d e f g h i j k End", "wider than the cell has room for"},
                          {"Rows a b Ends", "more than one cell"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cos::Document doc = one_line("BT /F1 12 Tf 72 700 Td [(Row)-8000(a b)-6000(End)]TJ ET");
        const auto before = glyph_places(doc);
        ASSERT_EQ(before.size(), 8u);
        auto note = rewrite_paragraph(doc, 0, 0, c.text, {});
        if (refused_with(note, c.refusal)) continue;
        ASSERT_TRUE(note) << note.error().message();
        const auto after = glyph_places(doc);
        ASSERT_GE(after.size(), 7u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(after[i].first, before[i].first);
            EXPECT_NEAR(after[i].second, before[i].second, 0.01);
            EXPECT_EQ(after[after.size() - 1 - i].first, before[before.size() - 1 - i].first);
            EXPECT_NEAR(after[after.size() - 1 - i].second, before[before.size() - 1 - i].second, 0.01);
        }
        EXPECT_NEAR(after[3].second, 192, 0.01);
        // One run, one paragraph again, for the next rewrite to find.
        EXPECT_EQ(testing::run_texts(testing::runs_of(doc)), std::vector<std::string>{c.text});
    }
}

// Each glyph of the page with its place, size and font, left to right.
struct DrawnGlyph {
    std::u32string text;
    double x = 0, y = 0, size = 0;
    std::string font, colour;
};

std::vector<DrawnGlyph> drawn_glyphs(const cos::Document& doc) {
    auto reading = detail::read_page(doc, 0);
    std::vector<DrawnGlyph> out;
    if (!reading) return out;
    for (const TextOperation& op : detail::placed_operations(doc, *reading))
        for (const PlacedGlyph& g : op.glyphs)
            if (g.text != U" ")
                out.push_back({g.text, g.origin.x, g.origin.y, g.size, op.font_resource, written(*op.state.colour)});
    std::ranges::stable_sort(out, {}, &DrawnGlyph::x);
    return out;
}

// A row of three cells in two faces with a raised mark: "Row" at 72 and "a b" at 192 in
// 12-point Helvetica, a red 2 in 8 points raised 4 after the b, "End" at 228 in
// Times-Bold. A rewrite of one cell keeps every glyph of the others where it was, in its
// face, size, colour and baseline; words after the change in its own cell move along with their mark still
// raised; a changed cell in Times-Bold is written in it; a word of a cell given a face
// (Times-Bold, which the page sets "End" in) or a size is written in it, the words after
// it in its cell moved along; a change of the marked word itself, a style on the whole
// row, on part of a word, or of more than a face and size, is refused with the reason.
TEST(RewriteParagraph, ARowOfCellsInTwoFacesWithARaisedMarkKeepsTheCellsItDoesNotChange) {
    StyleRange bold_a{4, 5};
    bold_a.standard_face = StandardFace{StandardFamily::Times, true, false};
    StyleRange large_a{4, 5};
    large_a.font_size = 18;
    StyleRange bold_ro = bold_a;
    bold_ro.start = 0;
    bold_ro.end = 2;
    StyleRange red_a{4, 5};
    red_a.colour = Rgb{1, 0, 0};
    struct Case {
        const char* text;
        std::vector<std::size_t> kept;  // glyphs of the row (R o w a b 2 E n d) left where they were
        std::vector<DrawnGlyph> drawn;  // and glyphs written or moved
        const char* refusal;
        std::optional<double> size;  // the style asked
        std::vector<StyleRange> ranges{};
    };
    const Case cases[] = {
        {"Rows a b2 End", {3, 4, 5, 6, 7, 8}, {{U"s", 72 + 24, 700, 12, "F1", ""}}, nullptr, std::nullopt},
        {"Row m b2 End",
         {0, 1, 2, 6, 7, 8},
         {{U"m", 192, 700, 12, "F1", ""}, {U"b", 205.332, 700, 12, "F1", ""}, {U"2", 212.004, 704, 8, "F1", "1 0 0 rg\n"}},
         nullptr,
         std::nullopt},
        {"Row a b2 Fin",
         {0, 1, 2, 3, 4, 5},
         {{U"F", 228, 700, 12, "F2", "0 g\n"}, {U"i", 228 + 7.332, 700, 12, "F2", "0 g\n"}},
         nullptr,
         std::nullopt},
        {"Row a c2 End", {}, {}, "mix faces", std::nullopt},
        {"Rows a b2 End", {}, {}, "a style can't be given to a row of table cells", 10},
        {"Row a b2 End",
         {0, 1, 2, 6, 7, 8},
         {{U"a", 192, 700, 12, "F2", ""}, {U"b", 201.336, 700, 12, "F1", ""}, {U"2", 208.008, 704, 8, "F1", "1 0 0 rg\n"}},
         nullptr,
         std::nullopt,
         {bold_a}},
        {"Row a b2 End",
         {0, 1, 2, 6, 7, 8},
         {{U"a", 192, 700, 18, "F1", ""}, {U"b", 205.344, 700, 12, "F1", ""}, {U"2", 212.016, 704, 8, "F1", "1 0 0 rg\n"}},
         nullptr,
         std::nullopt,
         {large_a}},
        {"Row a b2 End", {}, {}, "given to whole words", std::nullopt, {bold_ro}},
        {"Row a b2 End", {}, {}, "a face or a size", std::nullopt, {red_a}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cos::Document doc = one_line("BT /F1 12 Tf 72 700 Td [(Row)-8000(a b)]TJ /F1 8 Tf 1 0 0 1 208.68 704 Tm 1 0 0 rg (2) Tj "
                                     "0 g /F2 12 Tf 1 0 0 1 228 700 Tm (End) Tj ET");
        const auto before = drawn_glyphs(doc);
        ASSERT_EQ(before.size(), 9u);
        auto paragraphs = page_paragraphs(doc, 0);
        ASSERT_TRUE(paragraphs && paragraphs->size() == 1);
        ASSERT_EQ(paragraphs->front().text, "Row a b2 End");
        ParagraphStyle style;
        style.font_size = c.size;
        style.ranges = c.ranges;
        auto note = rewrite_paragraph(doc, 0, 0, c.text, style);
        if (refused_with(note, c.refusal)) continue;
        ASSERT_TRUE(note) << note.error().message();
        const auto after = drawn_glyphs(doc);
        const auto drawn_as = [&](const DrawnGlyph& want) {
            return std::ranges::any_of(after, [&](const DrawnGlyph& g) {
                return g.text == want.text && std::fabs(g.x - want.x) <= 0.01 && std::fabs(g.y - want.y) <= 0.01 &&
                       std::fabs(g.size - want.size) <= 0.01 && g.font == want.font && g.colour == want.colour;
            });
        };
        for (std::size_t i : c.kept) EXPECT_TRUE(drawn_as(before[i])) << "glyph " << i << " of the row";
        for (const DrawnGlyph& want : c.drawn) EXPECT_TRUE(drawn_as(want)) << want.x;
        paragraphs = page_paragraphs(doc, 0);
        ASSERT_TRUE(paragraphs);
        // A word restyled reads apart from the cells beside it, as cells set in faces or
        // sizes of their own do; the row still reads in its order.
        std::string read;
        for (const Paragraph& p : *paragraphs) read += (read.empty() ? "" : " ") + p.text;
        EXPECT_EQ(read, c.text);
        if (c.ranges.empty()) {
            EXPECT_EQ(paragraphs->size(), 1u);
        }
    }
}

// A table of three rows of four cells in 12-point Helvetica, each row one TJ array
// kerned to its cells: figures flush left at 72, flush right at 200, centred on 260, and
// a 0 at 300. A changed cell keeps the edge its column keeps (its right edge, its
// centre), the other cells of its row and the other rows where they were; a cell that
// would grow over the cell before it is refused.
TEST(RewriteParagraph, ACellOfARightAlignedOrCentredColumnKeepsItsRightEdgeOrCentre) {
    constexpr double kFigure = 6.672;  // Helvetica's figures in 12 points
    const auto row = [&](double y, int digits) {
        const std::string figures[] = {std::string(digits, '1'), std::string(digits, '4'), std::string(digits, '7'), "0"};
        const double width = digits * kFigure;
        const double starts[] = {72, 200 - width, 260 - width / 2, 300};
        std::string shown = "BT /F1 12 Tf 72 " + std::to_string(y) + " Td [";
        for (std::size_t i = 0; i < 4; ++i) {
            if (i > 0) shown += std::to_string(-(starts[i] - starts[i - 1] - width) * 1000 / 12);
            shown += "(" + figures[i] + ")";
        }
        return shown + "]TJ ET\n";
    };
    struct Case {
        std::uint64_t paragraph;
        const char* text;
        std::vector<double> row_after;  // the x of each glyph of the changed row, left to right
        const char* refusal;
    };
    const Case cases[] = {
        {0, "1 44 7 0", {72, 186.656, 193.328, 256.664, 300}, nullptr},
        {1, "11 44 777 0", {72, 78.672, 186.656, 193.328, 249.992, 256.664, 263.336, 300}, nullptr},
        {2, "111 4 777 0", {72, 78.672, 85.344, 193.328, 249.992, 256.664, 263.336, 300}, nullptr},
        {2, "111 444 7 0", {72, 78.672, 85.344, 179.984, 186.656, 193.328, 256.664, 300}, nullptr},
        {0, "11 4 7 0", {72, 78.672, 193.328, 256.664, 300}, nullptr},
        {0, "1 44444444444444444444 7 0", {}, "wider than the cell has room for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cos::Document doc = one_line(row(700, 1) + row(686, 2) + row(672, 3));
        const auto before = drawn_glyphs(doc);
        ASSERT_EQ(before.size(), (1u + 2 + 3) * 3 + 3);
        auto paragraphs = page_paragraphs(doc, 0);
        ASSERT_TRUE(paragraphs && paragraphs->size() == 3);
        const double y = 700 - 14.0 * static_cast<double>(c.paragraph);
        auto note = rewrite_paragraph(doc, 0, c.paragraph, c.text, {});
        if (refused_with(note, c.refusal)) continue;
        ASSERT_TRUE(note) << note.error().message();
        const auto after = drawn_glyphs(doc);
        std::vector<double> row_after;
        for (const DrawnGlyph& g : after)
            if (std::fabs(g.y - y) < 0.01) row_after.push_back(g.x);
        ASSERT_EQ(row_after.size(), c.row_after.size());
        for (std::size_t i = 0; i < row_after.size(); ++i) EXPECT_NEAR(row_after[i], c.row_after[i], 0.01) << "glyph " << i;
        for (const DrawnGlyph& g : before) {
            if (std::fabs(g.y - y) < 0.01) continue;
            EXPECT_TRUE(std::ranges::any_of(after, [&](const DrawnGlyph& a) {
                return a.text == g.text && std::fabs(a.x - g.x) <= 0.01 && std::fabs(a.y - g.y) <= 0.01;
            })) << "a glyph of another row at " << g.x << ", " << g.y;
        }
        paragraphs = page_paragraphs(doc, 0);
        ASSERT_TRUE(paragraphs && paragraphs->size() == 3);
        EXPECT_EQ((*paragraphs)[c.paragraph].text, c.text);
    }
}

// A table whose rows each draw a name and a figure set flush right with one TJ, a gutter
// between them and a space between the name's words, the names starting at one place and
// the figures ending at one: each row reads as two cells, and so it does where one text
// object draws the rows, a Td moving each row to its figure across the gutter. The same
// rows with a line of a paragraph ending where the figures end, or with their figures
// starting at one place, read whole. A figure rewritten keeps its right edge and a name rewritten longer
// keeps its row's figure where it was, every glyph of the other rows in its place.
TEST(RewriteParagraph, ARowDrawnInOneStringEndingInAFlushRightColumnReadsCellByCell) {
    // Helvetica in 10 points: every letter of these names and every figure is 5.56 wide.
    constexpr double kLetter = 5.56, kSpace = 2.78, kPoint = 2.78, kPercent = 8.89, kEdge = 250;
    const auto width = [&](std::string_view text) {
        double w = 0;
        for (char c : text) w += c == ' ' ? kSpace : c == '.' ? kPoint : c == '%' ? kPercent : kLetter;
        return w;
    };
    // A row at `y` from 100: `name`, then `figure` ending at the edge.
    const auto row = [&](double y, const std::string& name, const std::string& figure) {
        const double white = kEdge - width(figure) - 100 - width(name);
        return "BT /F1 10 Tf 100 " + std::to_string(y) + " Td [(" + name + ")" + std::to_string(-white * 100) + "(" +
               figure + ")]TJ ET\n";
    };
    const std::string table = row(700, "hand bound", "50%") + row(688, "opened", "62.5%") + row(676, "pound", "100%");
    // Rows drawn in one text object, each name and figure a string of its own, a Td
    // moving to the figure across a gutter less than three sizes wide.
    const auto moved_rows = [&](double edge, std::array<std::string, 3> figures) {
        std::string shown = "BT /F1 10 Tf 100 700 Td ";
        double x = 100;
        for (const auto& [y, name, figure] : {std::tuple{700, "hand bound", figures[0]},
                                              std::tuple{688, "opened", figures[1]}, std::tuple{676, "bound", figures[2]}}) {
            shown += std::to_string(100 - x) + (y == 700 ? " 0" : " -12") + " Td (" + name + ") Tj ";
            shown += std::to_string(edge - width(figure) - 100) + " 0 Td (" + figure + ") Tj ";
            x = edge - width(figure);
        }
        return shown + "ET\n";
    };
    const std::string line(27, 'o');
    const std::string paragraph_line = "BT /F1 10 Tf " + std::to_string(kEdge - width(line)) + " 652 Td (" + line + ")Tj ET\n";
    const std::string figures_at_one_place =
        row(700, "hand bound", "50%") + row(688, "opened", "62%") + row(676, "pound", "10%");
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> texts;
    };
    const Case readings[] = {
        {"a table", table, {"hand bound", "50%", "opened", "62.5%", "pound", "100%"}},
        {"beside a line ending at the figures' edge", table + paragraph_line,
         {"hand bound 50%", "opened 62.5%", "pound 100%", line}},
        {"figures starting at one place", figures_at_one_place, {"hand bound 50%", "opened 62%", "pound 10%"}},
        {"moved across the gutter", moved_rows(185, {"50%", "62.5%", "100%"}),
         {"hand bound", "50%", "opened", "62.5%", "bound", "100%"}},

    };
    for (const Case& c : readings) {
        SCOPED_TRACE(c.name);
        cos::Document doc = one_line(c.content);
        const auto paragraphs = page_paragraphs(doc, 0);
        ASSERT_TRUE(paragraphs);
        std::vector<std::string> texts;
        for (const Paragraph& p : *paragraphs) texts.push_back(p.text);
        EXPECT_EQ(texts, c.texts);
    }
    struct Rewrite {
        std::string content;
        std::uint64_t cell;
        const char* text;
        double start;  // where the row's first glyph stands after the rewrite
        double end;    // where its last glyph ends
    };
    const Rewrite rewrites[] = {
        {table, 3, "60%", 100, kEdge},
        {table, 2, "opened wide", 100, kEdge},
        {table, 5, "7%", 100, kEdge},
        {moved_rows(185, {"50%", "62.5%", "100%"}), 3, "60%", 100, 185},
    };
    for (const Rewrite& r : rewrites) {
        SCOPED_TRACE(r.text);
        cos::Document doc = one_line(r.content);
        const auto before = drawn_glyphs(doc);
        const double y = r.cell < 2 ? 700 : r.cell < 4 ? 688 : 676;
        const auto note = rewrite_paragraph(doc, 0, r.cell, r.text, {});
        ASSERT_TRUE(note) << note.error().message();
        const auto after = drawn_glyphs(doc);
        std::vector<DrawnGlyph> on_row;
        for (const DrawnGlyph& g : after)
            if (std::fabs(g.y - y) < 0.01) on_row.push_back(g);
        ASSERT_FALSE(on_row.empty());
        std::ranges::sort(on_row, {}, &DrawnGlyph::x);
        EXPECT_NEAR(on_row.front().x, r.start, 0.01);
        EXPECT_EQ(on_row.back().text, U"%");
        EXPECT_NEAR(on_row.back().x + kPercent, r.end, 0.01) << "the figure left its edge";
        for (const DrawnGlyph& g : before) {
            if (std::fabs(g.y - y) < 0.01) continue;
            EXPECT_TRUE(std::ranges::any_of(after, [&](const DrawnGlyph& a) {
                return a.text == g.text && std::fabs(a.x - g.x) <= 0.01 && std::fabs(a.y - g.y) <= 0.01;
            })) << "a glyph of another row at " << g.x << ", " << g.y;
        }
        const auto paragraphs = page_paragraphs(doc, 0);
        ASSERT_TRUE(paragraphs && paragraphs->size() == 6);
        EXPECT_EQ((*paragraphs)[r.cell].text, r.text);
    }
}

// A table of two columns whose first row draws both its cells with one TJ, where the rows
// under it draw each cell with a string of its own, the second in another face: the first row reads
// cell by cell as they do. Its string read whole joins the rows under it into one
// paragraph; a rewrite of one of its cells is made as a rewrite of that row alone: the
// new figure where the cell's stood, every other glyph of the page where it was. Hiding
// the cell or replacing its string's text would take the other cell along: both are
// refused with the reason, and the page keeps every glyph.
TEST(RewriteParagraph, ACellDrawnInOneStringWithTheNextReadsApartAndNoChangeTakesTheOther) {
    constexpr double kFigure = 6.672;  // Helvetica's figures in 12 points
    const std::string gutter = std::to_string(-(120 - 72 - kFigure) * 1000 / 12);
    const std::vector<testing::Body> page = testing::text_page(
        {"BT /F1 12 Tf 72 700 Td [(1)" + gutter + "(20)]TJ ET\n"
         "BT /F1 12 Tf 72 686 Td (3) Tj ET BT /F2 12 Tf 120 686 Td (4) Tj ET\n"
         "BT /F1 12 Tf 72 672 Td (5) Tj ET BT /F2 12 Tf 120 672 Td (6) Tj ET\n"});
    cos::Document doc = testing::open_pdf(page);
    auto paragraphs = page_paragraphs(doc, 0);
    ASSERT_TRUE(paragraphs);
    std::vector<std::string> texts;
    for (const Paragraph& p : *paragraphs) texts.push_back(p.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "20", "3", "4", "5", "6"}));
    const auto before = drawn_glyphs(doc);
    const auto same_place = [](const DrawnGlyph& a, const DrawnGlyph& b) {
        return a.text == b.text && std::fabs(a.x - b.x) < 0.01 && std::fabs(a.y - b.y) < 0.01;
    };
    const auto same_glyphs = [&] {
        const auto after = drawn_glyphs(doc);
        return after.size() == before.size() && std::ranges::equal(after, before, same_place);
    };
    struct Case {
        std::uint64_t cell;
        std::u32string old;  // the cell's glyphs
        double x;            // where the cell starts
    };
    for (const Case& c : {Case{0, U"1", 72}, Case{1, U"20", 120}}) {
        SCOPED_TRACE(c.cell);
        EXPECT_TRUE(refused_with(hide_paragraph_text(doc, 0, c.cell), "in one piece with other cells"));
        EXPECT_TRUE(refused_with(replace_run_text(doc, 0, c.cell, "7"), "in one piece with other cells"));
        EXPECT_TRUE(same_glyphs());

        cos::Document rewritten = testing::open_pdf(page);
        const auto note = rewrite_paragraph(rewritten, 0, c.cell, "7", {});
        ASSERT_TRUE(note) << note.error().message();
        const auto after = drawn_glyphs(rewritten);
        std::vector<DrawnGlyph> others;
        for (const DrawnGlyph& g : before)
            if (!(std::fabs(g.y - 700) < 0.01 && std::fabs(g.x - c.x) < kFigure * c.old.size() && c.old.contains(g.text)))
                others.push_back(g);
        EXPECT_EQ(after.size(), others.size() + 1);
        for (const DrawnGlyph& g : others)
            EXPECT_TRUE(std::ranges::any_of(after, [&](const DrawnGlyph& a) { return same_place(a, g); }))
                << "a glyph of other text moved or was lost, at " << g.x << ", " << g.y;
        EXPECT_TRUE(std::ranges::any_of(after, [&](const DrawnGlyph& a) {
            return a.text == U"7" && std::fabs(a.x - c.x) < 0.01 && std::fabs(a.y - 700) < 0.01;
        })) << "no 7 where the cell stood";
    }
    for (std::uint64_t cell : {0, 1}) {
        SCOPED_TRACE(cell);
        cos::Document edited = testing::open_pdf(page);
        auto note = rewrite_paragraph(edited, 0, cell, "7", {});
        ASSERT_TRUE(note) << note.error().message();
        paragraphs = page_paragraphs(edited, 0);
        ASSERT_TRUE(paragraphs);
        texts.clear();
        for (const Paragraph& p : *paragraphs) texts.push_back(p.text);
        EXPECT_EQ(texts, cell == 0 ? (std::vector<std::string>{"7", "20", "3", "4", "5", "6"})
                                   : (std::vector<std::string>{"1", "7", "3", "4", "5", "6"})) << written(stream_operations(edited));
        const auto after = drawn_glyphs(edited);
        for (const DrawnGlyph& g : before) {
            const bool changed = std::fabs(g.y - 700) < 0.01 && (cell == 0 ? g.x < 100 : g.x > 100);
            EXPECT_EQ(changed, std::ranges::none_of(after, [&](const DrawnGlyph& a) {
                          return a.text == g.text && std::fabs(a.x - g.x) < 0.01 && std::fabs(a.y - g.y) < 0.01;
                      })) << "glyph at " << g.x << ", " << g.y;
        }
        EXPECT_TRUE(std::ranges::any_of(after, [&](const DrawnGlyph& a) {
            return a.text == U"7" && std::fabs(a.x - (cell == 0 ? 72 : 120)) < 0.01 && std::fabs(a.y - 700) < 0.01;
        }));
    }
}

TEST(RewriteParagraph, TextKeptBeforeItInItsTextObject) {
    // "Kept" stays, so the paragraph closes the text object and opens it again with the
    // line moves that took the source there, which a reader sums as it did before.
    cos::Document doc = one_line("BT /F1 12 Tf 72 700 Td (Kept) Tj 200 0 Td (Rewritten) Tj ET");
    ASSERT_TRUE(rewrite_paragraph(doc, 0, 1, "Other", {}));
    const std::vector<Operation> ops = stream_operations(doc);
    const std::size_t kept = find_op(ops, "Tj");
    ASSERT_LT(kept, ops.size());
    EXPECT_EQ(ops[kept + 2].op, "ET");
    EXPECT_EQ(ops[kept + 3].op, "q");
    const std::size_t reopened = find_op(ops, "BT", find_op(ops, "BT", kept) + 1);
    ASSERT_LT(reopened + 1, ops.size());
    EXPECT_EQ(written(std::span(ops).subspan(reopened, 3)), "BT\n72 700 Td\n200 0 Td\n");
    EXPECT_EQ(testing::run_texts(testing::runs_of(doc)), (std::vector<std::string>{"Kept", "Other"}));
}

// Contents entries as TeX's links set them: a red number and title, then in black its
// page number far right, drawn where the title's show left the pen. A one-word change of
// either title (the first opens the text object, the second has text before it), or a
// longer title, keeps every page number where it was, the entry's number and the start of
// its title where they were (the white TeX set between them), and the title red.
TEST(RewriteParagraph, APageNumberSetAfterItsTitleByThePenStaysWhenTheTitleChanges) {
    struct Case {
        std::uint64_t paragraph;
        const char* text;
    };
    const Case cases[] = {{0, "1 Turning words"}, {2, "2 Next entries"}, {0, "1 Much longer title words"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cos::Document doc = one_line(
            "BT /F1 10 Tf 72 700 Td 1 0 0 rg [(1)-925(Title words)]TJ 0 g [-30000(7)]TJ "
            "1 0 0 rg 0 -20 Td [(2)-925(Next entry)]TJ 0 g [-32000(9)]TJ ET");
        const std::vector<Paragraph> paragraphs = detect_paragraphs(testing::runs_of(doc), true);
        ASSERT_EQ(paragraphs.size(), 4u);
        ASSERT_EQ(paragraphs[c.paragraph].text.substr(0, 1), std::string(c.text).substr(0, 1));
        const auto numbers = [](const cos::Document& d) {
            std::vector<DrawnGlyph> out;
            for (const DrawnGlyph& g : drawn_glyphs(d))
                if (g.x > 300) out.push_back(g);
            return out;
        };
        const std::vector<DrawnGlyph> before = numbers(doc);
        ASSERT_EQ(before.size(), 2u);
        const auto title = [&](const cos::Document& d) {
            std::vector<DrawnGlyph> out;
            for (const DrawnGlyph& g : drawn_glyphs(d))
                if (g.x < 300 && std::fabs(g.y - (c.paragraph == 0 ? 700 : 680)) < 0.01) out.push_back(g);
            return out;
        };
        const std::vector<DrawnGlyph> opening = title(doc);
        auto note = rewrite_paragraph(doc, 0, c.paragraph, c.text, {});
        ASSERT_TRUE(note) << note.error().message();
        const std::vector<DrawnGlyph> after = numbers(doc);
        ASSERT_EQ(after.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(after[i].text, before[i].text);
            EXPECT_NEAR(after[i].x, before[i].x, 0.01);
            EXPECT_NEAR(after[i].y, before[i].y, 0.01);
            EXPECT_EQ(after[i].colour, before[i].colour);
        }
        const std::vector<DrawnGlyph> now = title(doc);
        ASSERT_GE(now.size(), 2u);
        EXPECT_EQ(now[0].text, opening[0].text);
        for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(now[i].x, opening[i].x, 0.01);
        const std::vector<DrawnGlyph> glyphs = drawn_glyphs(doc);
        for (const DrawnGlyph& g : glyphs) {
            if (g.x < 300) {
                EXPECT_NE(g.colour.find("1 0 0 rg"), std::string::npos) << g.x;
            }
        }
    }
}

// Entries of a table of contents asked a style (a word made bold, a size, a colour for a
// piece): set again as running text, each would close its title up to its number and
// draw its leaders and page number elsewhere, so the rewrite is refused with the reason
// and the page keeps every glyph where it was; the same change without a style goes in.
// One entry ends in its leaders and page number, the other's page number reads apart.
TEST(RewriteParagraph, AContentsEntryAskedAStyleIsRefusedAndKeepsItsPlaces) {
    struct Case {
        std::uint64_t paragraph;
        const char* text;
        ParagraphStyle style;
    };
    const auto bold_word = [] {
        ParagraphStyle style;
        StyleRange range;
        range.start = 4;
        range.end = 9;
        range.standard_face = StandardFace{StandardFamily::Helvetica, true, false};
        style.ranges.push_back(range);
        return style;
    };
    ParagraphStyle sized, coloured;
    sized.font_size = 12;
    coloured.colour = Rgb{1, 0, 0};
    const Case cases[] = {
        {0, "1.1 Other words . . . . . . 7", bold_word()},
        {0, "1.1 Other words . . . . . . 7", sized},
        {0, "1.1 Title words . . . . . . 7", coloured},
        {1, "2 Other entry", bold_word()},
        {1, "2 Next entry", sized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cos::Document doc = one_line(
            "BT /F1 10 Tf 72 700 Td [(1.1)-1000(Title words)-400(.)-500(.)-500(.)-500(.)-500(.)-500(.)-1800(7)]TJ "
            "0 -20 Td [(2)-925(Next entry)]TJ [-30000(9)]TJ ET");
        const std::vector<Paragraph> paragraphs = detect_paragraphs(testing::runs_of(doc), true);
        ASSERT_EQ(paragraphs.size(), 3u);
        ASSERT_EQ(paragraphs[0].text, "1.1 Title words . . . . . . 7");
        ASSERT_EQ(paragraphs[1].text, "2 Next entry");
        const std::vector<DrawnGlyph> before = drawn_glyphs(doc);
        auto note = rewrite_paragraph(doc, 0, c.paragraph, c.text, c.style);
        ASSERT_TRUE(refused_with(note, "a style can't be given to an entry of a table of contents"));
        const std::vector<DrawnGlyph> after = drawn_glyphs(doc);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].text, before[i].text);
            EXPECT_NEAR(after[i].x, before[i].x, 0.01) << "glyph " << i;
            EXPECT_NEAR(after[i].y, before[i].y, 0.01) << "glyph " << i;
        }
        ASSERT_TRUE(rewrite_paragraph(doc, 0, c.paragraph, c.text, {}));
        const std::vector<Paragraph> rewritten = detect_paragraphs(testing::runs_of(doc), true);
        ASSERT_EQ(rewritten.size(), 3u);
        // Leader dots the new title reaches are cleared.
        const std::string_view text = c.text, title = text.substr(0, text.find(" . "));
        EXPECT_TRUE(rewritten[c.paragraph].text.starts_with(title)) << rewritten[c.paragraph].text;
        EXPECT_EQ(rewritten[c.paragraph].text.back(), text.back());
    }
}

// A block of code: three rows in Courier under a line of body text, a note in another face
// on the second row's line further right. A row made longer than the block's widest runs
// on to the right on its own line, as far as the body text's right edge; the rows below
// stay where they were, and a shorter row stays one row. A row that would run past that
// edge, or into the note, is refused with the reason, the page left as it was.
TEST(RewriteParagraph, ARowOfCodeMadeLongerRunsOnToTheRightOrIsRefused) {
    struct Case {
        const char* row;  // the row changed
        const char* is;
        const char* refusal;
    };
    const Case cases[] = {
        {"int main() {", "int main(int argc, char **argv) {", nullptr},
        {"return 0;", "return 1;", nullptr},
        {"}", "} // main", nullptr},
        {"return 0;", "return 1234567890123456789012345678901234;", "would run into \u201Cnote\u201D"},
        {"int main() {", "int main(int argc, char **argv, char **environment) {", "past the right edge of the text"},
    };
    const std::string content =
        "BT /F1 10 Tf 72 730 Td (Body text of the page runs from the left margin out to here.) Tj ET "
        "BT /F3 10 Tf 72 700 Td (int main() {) Tj 12 -12 Td (return 0;) Tj -12 -12 Td (}) Tj ET "
        "BT /F1 10 Tf 300 688 Td (note) Tj ET";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.is);
        cos::Document doc = testing::open_pdf(
            testing::text_page({content}, "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Courier >>"));
        const std::vector<TextRun> runs = testing::runs_of(doc);
        const std::vector<Paragraph> paragraphs = detect_paragraphs(runs, true);
        const auto code = std::ranges::find(paragraphs, std::string("int main() { return 0; }"), &Paragraph::text);
        ASSERT_NE(code, paragraphs.end());
        ASSERT_EQ(code->rows.size(), 3u);
        std::string text = code->text;
        text.replace(text.find(c.row), std::strlen(c.row), c.is);
        const std::vector<DrawnGlyph> before = drawn_glyphs(doc);
        auto note = rewrite_paragraph(doc, 0, static_cast<std::uint64_t>(code - paragraphs.begin()), text, {});
        if (refused_with(note, c.refusal)) {
            EXPECT_EQ(drawn_glyphs(doc).size(), before.size());
            continue;
        }
        ASSERT_TRUE(note) << note.error().message();
        // Every glyph of the other text where it was.
        const std::vector<DrawnGlyph> after = drawn_glyphs(doc);
        for (const DrawnGlyph& g : before) {
            if (g.y > 670 && g.y < 710 && g.x < 290) continue;
            EXPECT_TRUE(std::ranges::any_of(after, [&](const DrawnGlyph& a) {
                return a.text == g.text && std::fabs(a.x - g.x) < 0.01 && std::fabs(a.y - g.y) < 0.01;
            })) << g.x << ", " << g.y;
        }
        // The block's rows on their own lines: the changed one whole, the others as they were.
        std::map<double, std::pair<double, std::string>> rows;  // by baseline: the left edge and the letters
        for (const DrawnGlyph& g : after)
            if (g.y > 670 && g.y < 710 && g.x < 290) {
                auto& row = rows.try_emplace(g.y, g.x, std::string()).first->second;
                row.first = std::min(row.first, g.x);
                for (char32_t ch : g.text) row.second += static_cast<char>(ch);
            }
        std::string read;
        for (const auto& [y, row] : rows) read = row.second + (read.empty() ? "" : "|") + read;
        std::string wanted = std::string("int main() {|return 0;|}");
        wanted.replace(wanted.find(c.row), std::strlen(c.row), c.is);
        std::erase(wanted, ' ');
        EXPECT_EQ(read, wanted);
        ASSERT_EQ(rows.size(), 3u);
        const double lefts[] = {72, 84, 72};
        std::size_t r = 0;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it, ++r) {
            EXPECT_NEAR(it->first, 700 - 12 * static_cast<double>(r), 0.01);
            EXPECT_NEAR(it->second.first, lefts[r], 0.01);
        }
    }
}

// A numbered heading of one row in 12-point Times-Bold, its number a quad apart from its
// title, over three rows of body text in Helvetica that end at the column's edge; drawn in
// one piece or with its title a piece of its own in Helvetica, and with a note in 10 points
// further right on its line, a little lower, or without. A title made longer runs on along
// the heading's row as far as the column's edge (or the note): the number and the title's
// start where they were, the title's letters in the face they were, on the heading's
// baseline, every glyph of the other text where it was. A title that would run past the
// edge or into the note is refused with the reason, the page left as it was.
TEST(RewriteParagraph, AOneRowHeadingMadeLongerRunsOnAlongItsRowOrIsRefused) {
    struct Case {
        bool pieces;  // the title drawn apart from the number, in Helvetica
        bool note;
        const char* title;
        const char* refusal;
    };
    const Case cases[] = {
        {false, false, "Short title made longer", nullptr},
        {true, false, "Short title made longer", nullptr},
        {true, true, "Short title made longer", nullptr},
        {false, false, "Short title made longer than the body text is wide", "past the right edge of its column"},
        {true, false, "Short title made longer than the body text is wide", "past the right edge of its column"},
        {false, true, "Short title made a great deal longer than it was", "would run into \u201Cnote\u201D"},
        {true, true, "Short title made a great deal longer than it was", "would run into \u201Cnote\u201D"},
    };
    const std::string body = "(Body text of the page runs from the left margin out to here.)";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.pieces ? ", in pieces" : "") + (c.note ? ", a note beside it" : ""));
        const std::string heading = c.pieces ? "BT /F2 12 Tf 72 730 Td (2.1) Tj 27 0 Td /F1 12 Tf (Short title) Tj ET "
                                             : "BT /F2 12 Tf 72 730 Td [(2.1)-1000(Short title)] TJ ET ";
        const std::string content = heading + "BT /F1 10 Tf 72 700 Td " + body + " Tj 0 -12 Td " + body +
                                    " Tj 0 -12 Td " + body + " Tj ET" +
                                    (c.note ? " BT /F1 10 Tf 300 726 Td (note) Tj ET" : "");
        cos::Document doc = testing::open_pdf(testing::text_page({content}));
        const std::vector<Paragraph> paragraphs = detect_paragraphs(testing::runs_of(doc), true);
        const auto found = std::ranges::find(paragraphs, std::string("2.1 Short title"), &Paragraph::text);
        ASSERT_NE(found, paragraphs.end());
        const std::vector<DrawnGlyph> before = drawn_glyphs(doc);
        const auto on_heading = [](const DrawnGlyph& g) { return std::fabs(g.y - 730) < 0.01; };
        const auto title_start = [&](const std::vector<DrawnGlyph>& glyphs) {
            const auto s =
                std::ranges::find_if(glyphs, [&](const DrawnGlyph& g) { return on_heading(g) && g.text == U"S"; });
            return s == glyphs.end() ? 0.0 : s->x;
        };
        const std::string text = std::string("2.1 ") + c.title;
        auto note = rewrite_paragraph(doc, 0, static_cast<std::uint64_t>(found - paragraphs.begin()), text, {});
        if (refused_with(note, c.refusal)) {
            EXPECT_EQ(drawn_glyphs(doc).size(), before.size());
            continue;
        }
        ASSERT_TRUE(note) << note.error().message();
        const std::vector<DrawnGlyph> after = drawn_glyphs(doc);
        for (const DrawnGlyph& g : before) {
            if (on_heading(g)) continue;
            EXPECT_TRUE(std::ranges::any_of(after, [&](const DrawnGlyph& a) {
                return a.text == g.text && std::fabs(a.x - g.x) < 0.01 && std::fabs(a.y - g.y) < 0.01;
            })) << g.x << ", " << g.y;
        }
        // The heading on its row, the number and the title where they began, each in its face.
        std::string read;
        double right = 0;
        for (const DrawnGlyph& g : after)
            if (on_heading(g)) {
                for (char32_t ch : g.text) read += static_cast<char>(ch);
                right = std::max(right, g.x + g.size * 0.5);
                const bool number = g.x < title_start(after) - 0.01;
                EXPECT_EQ(g.font, number || !c.pieces ? "F2" : "F1") << static_cast<char>(g.text.front());
            }
        std::string wanted = text;
        std::erase(wanted, ' ');
        EXPECT_EQ(read, wanted);
        EXPECT_NEAR(std::ranges::min(after, {}, &DrawnGlyph::x).x, 72, 0.01);
        EXPECT_NEAR(title_start(after), title_start(before), 0.01);
        EXPECT_EQ(after.size(), before.size() + wanted.size() - std::string("2.1Shorttitle").size())
            << "a glyph of the heading set on another row";
    }
}

TEST(RewriteParagraph, QuoteOperatorsKeepTheirLineMoves) {
    // A paragraph of two lines shown with ' followed by a line of another size in
    // the same text object: the line moves of the removed lines stay, so the third
    // line is drawn where it was.
    cos::Document doc = one_line("BT /F1 12 Tf 14 TL 72 714 Td (First line) ' (Second line) ' /F1 4 Tf (Small) ' ET");
    const std::vector<TextRun> before = testing::runs_of(doc);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_TRUE(rewrite_paragraph(doc, 0, 0, "Both lines", {}));
    const std::vector<TextRun> after = testing::runs_of(doc);
    const auto small = std::ranges::find_if(after, [](const TextRun& r) { return r.text == "Small"; });
    ASSERT_NE(small, after.end());
    EXPECT_DOUBLE_EQ(small->baseline, before[2].baseline);
}

TEST(RewriteParagraph, TheActualTextOfTheOldWordsGoes) {
    // The new text is written inside the span that carried the old words' ActualText,
    // which extractors would read in its place.
    cos::Document doc = one_line("/Span <</ActualText (Old words)>> BDC BT /F1 12 Tf 72 700 Td (Old) Tj ( words) Tj ET EMC");
    ASSERT_EQ(testing::run_texts(testing::runs_of(doc)), std::vector<std::string>{"Old words"});
    ASSERT_TRUE(rewrite_paragraph(doc, 0, 0, "New words", {}));
    EXPECT_EQ(testing::run_texts(testing::runs_of(doc)), std::vector<std::string>{"New words"});
    EXPECT_EQ(testing::page_streams(doc).front().find("ActualText"), std::string::npos);
}

TEST(RewriteParagraph, RowsOfTwoLayersAreRefusedAndRowsOfOneStayInIt) {
    // Two rows of one paragraph drawn in optional content: written again in one place,
    // rows of two layers (or of a layer and none) would all go into one, a row of a
    // layer that is off shown; rows of one layer, or in marks that are no layers, are
    // rewritten, their text inside the layer.
    struct Case {
        const char* name;
        std::string content;
        bool refused;
    };
    const std::string first = "BT /F1 12 Tf 14 TL 72 714 Td ", row1 = "(First row of text) ' ", row2 = "(Second row here) ' ";
    const Case cases[] = {
        {"two layers", first + "/OC /L1 BDC " + row1 + "EMC /OC /L2 BDC " + row2 + "EMC ET", true},
        {"a layer and none", first + row1 + "/OC /Hidden BDC " + row2 + "EMC ET", true},
        {"a layer around a layer", "/OC /L1 BDC " + first + row1 + "/OC /L2 BDC " + row2 + "EMC ET EMC", true},
        {"one layer", "/OC /L1 BDC " + first + row1 + row2 + "ET EMC", false},
        {"one layer twice", first + "/OC /L1 BDC " + row1 + "EMC /OC /L1 BDC " + row2 + "EMC ET", false},
        {"one layer opened in the text object", first + "/OC /L1 BDC " + row1 + row2 + "EMC ET", false},
        {"marks that are no layers", first + "/Span BMC " + row1 + "EMC /Span <</Lang (en)>> BDC " + row2 + "EMC ET", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cos::Document doc = one_line(c.content);
        const std::vector<Paragraph> paragraphs = page_paragraphs(doc, 0).value();
        ASSERT_EQ(paragraphs.size(), 1u);
        ASSERT_EQ(paragraphs[0].text, "First row of text Second row here");
        auto rewritten = rewrite_paragraph(doc, 0, 0, "First row of words Second row here", {});
        if (c.refused) {
            EXPECT_FALSE(rewritten);
            if (rewritten) continue;
            EXPECT_EQ(rewritten.error().message(),
                      "the paragraph's rows are drawn in different layers; rewriting them together would move text "
                      "of one layer into another");
            EXPECT_TRUE(doc.iter_changes().empty());
            continue;
        }
        EXPECT_TRUE(rewritten) << rewritten.error().message();
        if (!rewritten) continue;
        const std::vector<Operation> ops = stream_operations(doc, testing::page_streams(doc).size() - 1);
        // Each string of the new text, where it is drawn: inside a layer or not.
        std::vector<bool> open, layered;
        for (const Operation& op : ops) {
            if (op.is("BDC") || op.is("BMC")) open.push_back(op.is("BDC") && op.name_operand(0) == "OC");
            else if (op.is("EMC") && !open.empty()) open.pop_back();
            else if ((op.is("Tj") || op.is("TJ")) && written(std::span(&op, 1)).find("words") != std::string::npos)
                layered.push_back(std::ranges::find(open, true) != open.end());
        }
        const bool in_layer = std::string_view(c.name).starts_with("one layer");
        EXPECT_FALSE(layered.empty()) << written(ops);
        EXPECT_TRUE(std::ranges::all_of(layered, [&](bool inside) { return inside == in_layer; })) << written(ops);
    }
}

TEST(RewriteParagraph, Refusals) {
    struct Case {
        const char* name;
        std::uint64_t paragraph;
        std::string text;
        ParagraphStyle style;
        std::string message;
    };
    const auto style = [](auto change) {
        ParagraphStyle s;
        change(s);
        return s;
    };
    const std::string frame_message = "the text frame must have finite coordinates and positive dimensions up to 14400 points";
    const Case cases[] = {
        {"no such paragraph", 1, "x", {}, "page 1 has no paragraph 2"},
        {"empty frame", 0, "x", style([](auto& s) { s.frame = geom::Rect{10, 10, 10, 20}; }), frame_message},
        {"frame too wide", 0, "x", style([](auto& s) { s.frame = geom::Rect{0, 0, 14400.5, 20}; }), frame_message},
        {"frame too far", 0, "x", style([](auto& s) { s.frame = geom::Rect{0, 0, 1'000'001, 20}; }), frame_message},
        {"Hebrew with ranges", 0, "\u05E9\u05DC\u05D5\u05DD", style([](auto& s) { s.ranges.push_back({0, 2}); }),
         "formatting part of right-to-left (Hebrew) text, or choosing a document font for it, isn't supported yet"},
        {"a document font that lacks a character", 0, "x\u0416", style([](auto& s) { s.font_resource = "F2"; }),
         "the selected font resource F2 cannot show U+0416"},
        {"an endless move", 0, "x", style([](auto& s) { s.offset = geom::Point{kInf, 0}; }),
         "the paragraph can't be moved that far"},
        {"a width that is no number", 0, "x", style([](auto& s) { s.width = kNaN; }),
         "the paragraph's width must be a number"},
        {"a font size too large for any line", 0, "x",
         style([](auto& s) {
             s.font_size = 20000;
             s.width = 100;
         }),
         "the paragraph's font size is too large for its line"},
        {"a font size that is no number", 0, "x", style([](auto& s) { s.font_size = kNaN; }),
         "the font size must be a finite number"},
        {"an endless line spacing", 0, "x", style([](auto& s) { s.line_spacing = kInf; }),
         "the line spacing must be a finite number"},
        {"a colour out of range", 0, "x", style([](auto& s) { s.colour = Rgb{0, 2, 0}; }),
         "the text colour must be RGB values from 0 to 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cos::Document doc = one_line();
        auto refused = rewrite_paragraph(doc, 0, c.paragraph, c.text, c.style);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), c.message);
        EXPECT_TRUE(doc.iter_changes().empty());
    }
    // A frame 14400 points wide is taken.
    cos::Document doc = one_line();
    EXPECT_TRUE(rewrite_paragraph(doc, 0, 0, "x", style([](auto& s) { s.frame = geom::Rect{0, 0, 14400, 20}; })));
    // A paragraph with a code its font gives no text for (0x81 of WinAnsiEncoding) is
    // not rewritten, whatever the new text: the glyph would be lost.
    cos::Document unread = one_line("BT /F1 12 Tf 72 700 Td (Hello \\201world) Tj ET");
    ASSERT_FALSE(page_paragraphs(unread, 0).value().at(0).editable);
    for (std::optional<std::string_view> text : {std::optional<std::string_view>("Hello world"), std::optional<std::string_view>()})
        EXPECT_EQ(rewrite_paragraph(unread, 0, 0, text, {}).error().message(),
                  "the paragraph has letters its font gives no text for; rewriting it would lose them");
    EXPECT_TRUE(unread.iter_changes().empty());
    // An empty page has no paragraph 1.
    cos::Document empty = one_line("");
    EXPECT_EQ(rewrite_paragraph(empty, 0, 0, "x", {}).error().message(), "page 1 has no paragraph 1");
    // A move in a space without an inverse.
    cos::Document flat = one_line("q 1 0 2 0 0 0 cm BT /F1 12 Tf 72 700 Td (Flat) Tj ET Q");
    EXPECT_EQ(rewrite_paragraph(flat, 0, 0, "x", style([](auto& s) { s.offset = geom::Point{1, 1}; })).error().message(),
              "the paragraph is drawn in a space it can't be moved in");
}

TEST(RewriteParagraph, TheWriterForTheText) {
    // A line feed asks for the styled writer; with a standard face the single-style
    // writer takes it as a space.
    ParagraphStyle face;
    face.standard_face = StandardFace{StandardFamily::Helvetica, false, false};
    cos::Document doc = one_line();
    ASSERT_TRUE(rewrite_paragraph(doc, 0, 0, "a\nb", face));
    EXPECT_EQ(testing::run_texts(testing::runs_of(doc)), std::vector<std::string>{"a b"});

    // A full face written into the page sends every rewrite without a face or a bold
    // switch to the styled writer.
    cos::Document full = testing::open_pdf(testing::text_page({"BT /F1 12 Tf 72 700 Td (Hello world) Tj ET"},
                                                              "/ZTFull0 4 0 R"));
    ASSERT_TRUE(rewrite_paragraph(full, 0, 0, "x", {}));
    EXPECT_TRUE(testing::page_streams(full).back().find("/ZTRange") == std::string::npos);
    ParagraphStyle bold;
    bold.bold = true;
    EXPECT_TRUE(rewrite_paragraph(full, 0, 0, "x", bold));

    // Runs of two styles in one row want the styled writer too.
    cos::Document two = one_line("BT /F1 12 Tf 72 700 Td (Plain) Tj /F2 12 Tf ( bold) Tj ET");
    cos::Document styled = one_line("BT /F1 12 Tf 72 700 Td (Plain) Tj /F2 12 Tf ( bold) Tj ET");
    ASSERT_TRUE(rewrite_paragraph(styled, 0, 0, "Plain bolder", {}));
    const std::vector<TextRun> rewritten = testing::runs_of(styled);
    EXPECT_EQ(testing::run_texts(rewritten), (std::vector<std::string>{"Plain", "bolder"}));
    ASSERT_EQ(rewritten.size(), 2u);
    EXPECT_EQ(rewritten[1].resource, "F2");
    EXPECT_TRUE(rewrite_paragraph(two, 0, 0, "x", face));
}

cos::Dictionary font_entry(const cos::Dictionary& fonts, const std::string& name) {
    const cos::Dictionary* dict = fonts.get_dictionary(name);
    return dict ? *dict : cos::Dictionary();
}

TEST(RewriteParagraph, StandardFontsAndTheirNames) {
    // Bold asked of a Helvetica paragraph: the source font can't be used, and with no
    // face chosen the font is ZTEdHelv whatever its BaseFont; the note names it.
    ParagraphStyle bold;
    bold.bold = true;
    cos::Document doc = one_line("BT /F2 12 Tf 72 700 Td (Times line) Tj ET BT /F1 12 Tf 72 600 Td (Sans line) Tj ET");
    auto note = rewrite_paragraph(doc, 0, 0, "Bolder", bold);
    ASSERT_TRUE(note) << note.error().message();
    EXPECT_EQ(*note, "Times-Bold");
    EXPECT_EQ(font_entry(testing::page_fonts(doc), "ZTEdHelv").get_name("BaseFont"), "Times-Bold");
    // Another paragraph in another standard font must not turn the first one's:
    // ZTEdHelv stays Times-Bold and the new one is named after its PostScript name.
    note = rewrite_paragraph(doc, 0, 1, "Sans bolder", bold);
    ASSERT_TRUE(note) << note.error().message();
    EXPECT_EQ(*note, "Helvetica-Bold");
    const cos::Dictionary fonts = testing::page_fonts(doc);
    EXPECT_EQ(font_entry(fonts, "ZTEdHelv").get_name("BaseFont"), "Times-Bold");
    EXPECT_EQ(font_entry(fonts, "ZTEdHelveticaBold").get_name("BaseFont"), "Helvetica-Bold");
    // The same font again reuses ZTEdHelv.
    cos::Document again = one_line("BT /F2 12 Tf 72 700 Td (Times line) Tj ET BT /F2 12 Tf 72 600 Td (Second) Tj ET");
    ASSERT_TRUE(rewrite_paragraph(again, 0, 0, "One", bold));
    ASSERT_TRUE(rewrite_paragraph(again, 0, 1, "Two", bold));
    EXPECT_FALSE(testing::page_fonts(again).contains_key("ZTEdTimesBold"));

    // A chosen face is named after it and no note is given.
    ParagraphStyle face;
    face.standard_face = StandardFace{StandardFamily::Times, true, true};
    cos::Document chosen = one_line();
    note = rewrite_paragraph(chosen, 0, 0, "Chosen", face);
    ASSERT_TRUE(note);
    EXPECT_FALSE(*note);
    const cos::Dictionary entry = font_entry(testing::page_fonts(chosen), "ZTEdTimesBoldItalic");
    EXPECT_EQ(entry.get_name("Type"), "Font");
    EXPECT_EQ(entry.get_name("Subtype"), "Type1");
    EXPECT_EQ(entry.get_name("BaseFont"), "Times-BoldItalic");
    EXPECT_EQ(entry.get_name("Encoding"), "WinAnsiEncoding");
}

TEST(RewriteParagraph, FallbackFontsForCharactersBeyondWinAnsi) {
    const FallbackFaces& faces = builtin_fallback_faces();
    ASSERT_FALSE(faces.japanese.empty()) << "the built-in Japanese face is missing";
    ParagraphStyle face;
    face.standard_face = StandardFace{StandardFamily::Helvetica, false, false};
    cos::Document doc = one_line();
    auto note = rewrite_paragraph(doc, 0, 0, "\u65E5\u672C\u8A9E\u306E\u6BB5\u843D", face);
    ASSERT_TRUE(note) << note.error().message();
    EXPECT_EQ(*note, faces.japanese.front().family + " Type3");
    EXPECT_TRUE(testing::page_fonts(doc).contains_key("ZTJp"));
    EXPECT_EQ(testing::run_texts(testing::runs_of(doc)), std::vector<std::string>{"\u65E5\u672C\u8A9E\u306E\u6BB5\u843D"});
    // Without faces the build says so, and the page stays.
    cos::Document bare = one_line();
    EXPECT_EQ(rewrite_paragraph(bare, 0, 0, "\u65E5\u672C", face, FallbackFaces{}).error(), japanese_fallback_missing());
    EXPECT_TRUE(testing::page_streams(bare).front().find("Hello world") != std::string::npos);
}

TEST(RewriteParagraph, MovedParagraphs) {
    // A move (0, 0) writes no cm; a move of (10, -20) is written in the run's space.
    cos::Document still = one_line();
    ParagraphStyle style;
    style.offset = geom::Point{0, 0};
    ASSERT_TRUE(rewrite_paragraph(still, 0, 0, "x", style));
    EXPECT_EQ(find_op(stream_operations(still), "cm"), stream_operations(still).size());
    cos::Document moved = one_line("q 2 0 0 2 0 0 cm BT /F1 6 Tf 36 350 Td (Hello world) Tj ET Q");
    style.offset = geom::Point{10, -20};
    ASSERT_TRUE(rewrite_paragraph(moved, 0, 0, "Moved", style));
    const std::vector<Operation> ops = stream_operations(moved);
    const std::size_t cm = find_op(ops, "cm", find_op(ops, "cm") + 1);
    ASSERT_LT(cm, ops.size());
    EXPECT_EQ(written(std::span(ops).subspan(cm, 1)), "1 0 0 1 5 -10 cm\n");
    const std::vector<TextRun> runs = testing::runs_of(moved);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_DOUBLE_EQ(runs[0].origin_x, 82);
    EXPECT_DOUBLE_EQ(runs[0].baseline, 680);
}

// A single-style layout of the Helvetica paragraph at x0 = 100 on a 612 pt wide page.
detail::SingleStyleInput layout_input(const TextRun& run) {
    detail::SingleStyleInput in;
    in.text = "one two three four five six seven";
    in.size = 12;
    in.old_size = 12;
    in.style = run.state;
    in.starting_font = "F1";
    in.encoder.standard_resource = "F1";
    in.box = run.bbox;
    in.crop = {0, 0, 612, 792};
    return in;
}

TEST(SingleStyleLayout, WidthLeadingAndOffsets) {
    TextRun run;
    run.state.colour = TextWalkState::empty_colour();
    run.bbox = {100, 700, 160, 712};
    run.baseline = 702;
    TextRun second = run;
    second.baseline = 684;
    detail::SingleStyleInput in = layout_input(run);
    in.source_runs = {&run};
    EXPECT_DOUBLE_EQ(*detail::paragraph_line_width(in, false), 476);
    in.params.width = 5;
    EXPECT_DOUBLE_EQ(*detail::paragraph_line_width(in, false), 12);
    in.params.width = 20000;
    EXPECT_DOUBLE_EQ(*detail::paragraph_line_width(in, false), 14400);
    in.params.width.reset();
    // Right to left, one run: the line may grow leftwards to 36 points inside the crop box.
    EXPECT_DOUBLE_EQ(*detail::paragraph_line_width(in, true), 124);
    in.source_runs = {&run, &second};
    EXPECT_DOUBLE_EQ(*detail::paragraph_line_width(in, false), 60);

    // Leading: asked (clamped to 0.5 to 5 sizes), from TL, 1.2 sizes, or the runs.
    EXPECT_DOUBLE_EQ(detail::paragraph_leading(in), 18);
    // A first row of several runs, a logo's lowered letter among them: the second row's
    // baseline gives the leading, not the next run's.
    TextRun logo = run, lowered = run, rest = run, below = second;
    logo.size = lowered.size = rest.size = below.size = 12;
    lowered.baseline -= 2.5;
    in.source_runs = {&logo, &lowered, &rest, &below};
    EXPECT_DOUBLE_EQ(detail::paragraph_leading(in), 18);
    in.source_runs = {&run, &second};
    in.params.line_spacing = 10;
    EXPECT_DOUBLE_EQ(detail::paragraph_leading(in), 60);
    in.params.line_spacing = 0.1;
    EXPECT_DOUBLE_EQ(detail::paragraph_leading(in), 6);
    in.params.line_spacing.reset();
    in.source_runs = {&run};
    EXPECT_DOUBLE_EQ(detail::paragraph_leading(in), 14.4);
    in.style.leading = 13;
    EXPECT_DOUBLE_EQ(detail::paragraph_leading(in), 13);

    // Offsets: a right-aligned right-to-left line wider than the old box grows leftwards.
    const LineMeasure measure = detail::line_measure(in);
    const double w = measure_line_width("abc", measure);
    EXPECT_DOUBLE_EQ(detail::line_offset(100, measure, 1, TextAlign::Right, true, 10, true, "abc").first, 10 - w);
    EXPECT_DOUBLE_EQ(detail::line_offset(100, measure, 1, TextAlign::Right, false, 100, false, "abc").first, 100 - w);
    EXPECT_DOUBLE_EQ(detail::line_offset(100, measure, 2, TextAlign::Centre, false, 100, false, "abc").first,
                     (100 - w) / 4);
    EXPECT_DOUBLE_EQ(detail::line_offset(w, measure, 1, TextAlign::Centre, false, w, false, "abc").first, 0);
    EXPECT_DOUBLE_EQ(detail::line_offset(100, measure, 1, TextAlign::Justify, false, 100, true, "abc").first, 100 - w);
    EXPECT_DOUBLE_EQ(detail::line_offset(100, measure, 1, std::nullopt, false, 100, false, "abc").first, 0);
}

TEST(SingleStyleLayout, JustifiedLinesUnderlineAndFontChanges) {
    TextRun run;
    run.state.colour = TextWalkState::empty_colour();
    run.bbox = {72, 700, 160, 712};
    run.text_matrix = {1, 0, 0, 1, 72, 702};
    detail::SingleStyleInput in = layout_input(run);
    in.source_runs = {&run};
    in.params.width = 90;
    in.params.alignment = TextAlign::Justify;
    in.params.underline = true;
    in.params.colour = Rgb{1, 0, 0};
    auto ops = detail::single_style_operations(in);
    ASSERT_TRUE(ops) << ops.error().message();
    // Every line but the last that holds a space gets a positive Tw and starts at 0;
    // the last one gets Tw 0 again.
    std::vector<double> tw;
    for (const Operation& op : *ops)
        if (op.is("Tw")) tw.push_back(*op.number_operand(0));
    ASSERT_GE(tw.size(), 3u);
    EXPECT_EQ(tw.front(), 0);  // the text state
    for (std::size_t i = 1; i + 1 < tw.size(); ++i) EXPECT_GT(tw[i], 0);
    EXPECT_EQ(tw.back(), 0);
    // The underline strokes in the text colour, 0.06 sizes wide, 0.12 sizes below.
    const std::size_t stroke = find_op(*ops, "RG");
    ASSERT_LT(stroke + 3, ops->size());
    EXPECT_EQ(written(std::span(*ops).subspan(stroke, 3)), "1 0 0 RG\n0.72 w\n0 -1.44 m\n");
    EXPECT_EQ(names(std::span(*ops).last(3)), (std::vector<std::string>{"S", "Q", "Q"}));

    // Pieces that alternate between two fonts set the font at each change only.
    FallbackFonts fallback;
    fallback.resources = {"ZTJp", "ZTJp1"};
    fallback.codes = {{U'\u4E00', {0, 1}}, {U'\u4E01', {0, 2}}, {U'\u4E02', {1, 1}}};
    fallback.advances = {{U'\u4E00', 1}, {U'\u4E01', 1}, {U'\u4E02', 1}};
    detail::SingleStyleInput cjk = layout_input(run);
    cjk.source_runs = {&run};
    cjk.text = "\u4E00\u4E01\u4E02\u4E00";
    cjk.starting_font = "ZTJp";
    cjk.encoder = detail::PieceEncoder{&fallback, {}};
    ops = detail::single_style_operations(cjk);
    ASSERT_TRUE(ops) << ops.error().message();
    std::vector<std::string> shown;
    for (const Operation& op : *ops)
        if (op.is("Tf") || op.is("Tj")) shown.push_back(op.is("Tf") ? std::string(*op.name_operand(0)) : "Tj");
    EXPECT_EQ(shown, (std::vector<std::string>{"ZTJp", "Tj", "ZTJp1", "Tj", "ZTJp", "Tj"}));
    // Justified lines in fallback fonts get no word spacing: their spaces are not the
    // one-byte code 32 that Tw widens.
    fallback.codes[U' '] = {0, 3};
    fallback.advances.push_back({U' ', 0.3});
    cjk.text = "\u4E00\u4E01 \u4E02\u4E00 \u4E01\u4E02 \u4E00\u4E01";
    cjk.params.width = 60;
    cjk.params.alignment = TextAlign::Justify;
    ops = detail::single_style_operations(cjk);
    ASSERT_TRUE(ops) << ops.error().message();
    EXPECT_EQ(std::ranges::count_if(*ops, [](const Operation& op) { return op.is("Td"); }), 1);
    EXPECT_EQ(std::ranges::count_if(*ops, [](const Operation& op) { return op.is("Tw") && *op.number_operand(0) != 0; }), 0);
    // A character without a code can't be shown.
    cjk.text = "\u4E00 x";
    EXPECT_EQ(detail::single_style_operations(cjk).error().message(), "\"\u4E00 x\" can't be shown");
}

TEST(CoverOperations, InvisibleParagraphs) {
    std::vector<TextRun> runs(2);
    runs[0].bbox = {10, 10, 50, 20};   // 10 high: margin 1
    runs[1].bbox = {10, 40, 50, 41};   // 1 high: margin 0.5
    Paragraph p;
    p.runs = {0, 1, 5};  // an index past the runs is passed over
    ParagraphStyle white;
    white.cover_colour = Rgb{1, 1, 1};
    EXPECT_TRUE(paragraph_cover_operations(p, runs, white, {})->empty());
    p.invisible = true;
    EXPECT_EQ(written(*paragraph_cover_operations(p, runs, {}, {})), "0 Tr\n");
    EXPECT_EQ(written(*paragraph_cover_operations(p, runs, white, {})),
              "q\n1 1 1 rg\n9 9 m\n51 9 l\n51 21 l\n9 21 l\nh\n9.5 39.5 m\n50.5 39.5 l\n50.5 41.5 l\n9.5 41.5 l\nh\n"
              "f\nQ\n0 Tr\n");
    // Drawn in a doubled space, the corners are halved; a 30 point run gets 2.
    runs[1].bbox = {10, 40, 50, 70};
    const OperationList halved = *paragraph_cover_operations(p, runs, white, geom::Matrix::scale(2, 2));
    EXPECT_EQ(written(std::span(halved).subspan(7, 1)), "4 19 m\n");
    ParagraphStyle bad;
    bad.cover_colour = Rgb{1, 0.5, 1.2};
    EXPECT_EQ(paragraph_cover_operations(p, runs, bad, {}).error().message(),
              "the cover colour must be RGB values from 0 to 1");
    bad.cover_colour = Rgb{-0.0, 0, 0};
    const OperationList black = *paragraph_cover_operations(p, runs, bad, {});
    EXPECT_EQ(written(std::span(black).subspan(1, 1)), "0 0 0 rg\n");
    EXPECT_EQ(paragraph_cover_operations(p, runs, white, geom::Matrix::scale(0, 0)).error().message(),
              "the paragraph is drawn in a space it can't be covered in");
    runs[0].bbox.x1 = kInf;
    EXPECT_EQ(paragraph_cover_operations(p, runs, white, {}).error().message(), "the paragraph's area can't be covered");
}

TEST(CoverOperations, ARewriteOfInvisibleTextIsVisibleOverItsCover) {
    cos::Document doc = one_line("BT 3 Tr /F1 12 Tf 72 700 Td (Hidden words) Tj ET");
    ParagraphStyle style;
    style.cover_colour = Rgb{1, 1, 0.8};
    ASSERT_TRUE(rewrite_paragraph(doc, 0, 0, "Seen words", style));
    const std::vector<Operation> ops = stream_operations(doc);
    EXPECT_EQ(names(std::span(ops).first(3)), (std::vector<std::string>{"q", "q", "rg"}));
    const std::vector<TextRun> runs = testing::runs_of(doc);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].state.render_mode, 0);
}

TEST(TextFrames, WrittenAndFoundAgain) {
    cos::Document doc = one_line();
    ParagraphStyle style;
    style.frame = geom::Rect{70, 650, 300, 720};
    ASSERT_TRUE(rewrite_paragraph(doc, 0, 0, "Framed words", style));
    const auto near = [](const geom::Rect& a, const geom::Rect& b) {
        return std::fabs(a.x0 - b.x0) < 1e-3 && std::fabs(a.y0 - b.y0) < 1e-3 && std::fabs(a.x1 - b.x1) < 1e-3 &&
               std::fabs(a.y1 - b.y1) < 1e-3;
    };
    auto paragraphs = page_paragraphs(doc, 0);
    ASSERT_TRUE(paragraphs && paragraphs->size() == 1);
    ASSERT_TRUE((*paragraphs)[0].frame);
    EXPECT_TRUE(near(*(*paragraphs)[0].frame, *style.frame));
    // Rewritten again without a frame it keeps it; moved, the frame moves along.
    ASSERT_TRUE(rewrite_paragraph(doc, 0, 0, "Framed again", {}));
    paragraphs = page_paragraphs(doc, 0);
    ASSERT_TRUE(paragraphs && paragraphs->size() == 1 && (*paragraphs)[0].frame);
    EXPECT_TRUE(near(*(*paragraphs)[0].frame, *style.frame));
    ParagraphStyle moved;
    moved.offset = geom::Point{5, -5};
    ASSERT_TRUE(rewrite_paragraph(doc, 0, 0, "Framed and moved", moved));
    paragraphs = page_paragraphs(doc, 0);
    ASSERT_TRUE(paragraphs && paragraphs->size() == 1 && (*paragraphs)[0].frame);
    EXPECT_TRUE(near(*(*paragraphs)[0].frame, geom::Rect{75, 645, 305, 715}));

    // The writer's own checks.
    OperationList ops;
    Paragraph p;
    ParagraphStyle wide;
    wide.frame = geom::Rect{0, 0, 14400.5, 10};
    EXPECT_EQ(write_text_frame(ops, p, wide, {}).error().message(), "the text frame is outside the supported coordinate range");
    wide.frame = geom::Rect{0, 0, 14400, 14400};
    EXPECT_TRUE(write_text_frame(ops, p, wide, {}));
    EXPECT_EQ(names(ops), (std::vector<std::string>{"BDC", "EMC"}));
    EXPECT_EQ(write_text_frame(ops, p, wide, geom::Matrix{1, 2, 2, 4, 0, 0}).error().message(),
              "the text frame has a singular transform");
    EXPECT_EQ(write_text_frame(ops, p, wide, geom::Matrix::scale(1e-4, 1e-4)).error().message(),
              "the text frame transform exceeds the supported coordinate range");
}

}  // namespace
}  // namespace zantorel::edit
