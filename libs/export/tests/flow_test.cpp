// The reading-order flow, table detection, heading levels, escaping and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "export_fixture.hpp"
#include "zantorel/export/page.hpp"

namespace zantorel::exports {
namespace {

using testing::line;
using testing::page_of;
using testing::paragraph;
using testing::contents_columns;
using testing::two_columns;

// A grid of `rows` lines, one item per column start, 20 points apart.
std::vector<TextItem> grid(const std::vector<double>& columns, int rows, double top = 700) {
    std::vector<TextItem> items;
    for (int r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns.size(); ++c)
            items.push_back(line("r" + std::to_string(r) + "c" + std::to_string(c), columns[c], top - 20 * r));
    return items;
}

TEST(ExportFlow, EmptyPagesAndBreaks) {
    EXPECT_TRUE(layout_flow(std::vector<ExportPage>{}).empty());
    EXPECT_EQ(body_font_size(std::vector<ExportPage>{}), 11.0);
    const auto flow = layout_flow(std::vector<ExportPage>{ExportPage{}, ExportPage{}});
    ASSERT_EQ(flow.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<PageBreakBlock>(flow[0]));
}

TEST(ExportFlow, TableAcceptanceByColumnsAndRows) {
    struct Case {
        std::vector<double> columns;
        int rows;
        bool table;
    };
    const std::vector<Case> cases = {
        {{72}, 5, false},            // one column
        {{72, 216}, 3, true},        // two columns need more than two rows
        {{72, 216}, 2, false},
        {{72, 216, 360}, 2, true},   // three columns over two rows
    };
    for (const auto& c : cases) {
        const auto texts = grid(c.columns, c.rows);
        const auto found = detect_tables(texts);
        EXPECT_EQ(found.tables.size(), c.table ? 1u : 0u) << c.columns.size() << " x " << c.rows;
        if (!c.table) {
            EXPECT_EQ(std::count(found.used.begin(), found.used.end(), true), 0);
            continue;
        }
        const auto& t = found.tables[0];
        EXPECT_EQ(t.columns, c.columns);
        ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(c.rows));
        EXPECT_EQ(t.rows[1][1].text, "r1c1");
        EXPECT_EQ(t.x0, c.columns.front());
        EXPECT_EQ(t.x1, c.columns.back() + 40 + 4);
        EXPECT_EQ(t.y1, 700);
    }
}

TEST(ExportFlow, SpanningTitleJoinsATableAndShortLabelDoesNot) {
    auto texts = grid({72, 216}, 3);
    texts.push_back(line("Quarterly figures", 72, 720, 200));  // reaches past 216
    texts.push_back(line("Notes", 72, 640, 30));                // stops before 216
    const auto found = detect_tables(texts);
    ASSERT_EQ(found.tables.size(), 1u);
    const auto& rows = found.tables[0].rows;
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(rows[0].size(), 1u);
    EXPECT_EQ(rows[0][0].text, "Quarterly figures");
    EXPECT_EQ(rows[0][0].span, 2u);
    EXPECT_TRUE(found.used[6]);
    EXPECT_FALSE(found.used[7]);
    EXPECT_EQ(found.tables[0].y1, 720);
}

TEST(ExportFlow, TallItemsStayOutAndSharedCellsJoin) {
    auto texts = grid({72, 216, 360}, 2);
    TextItem tall = line("a long paragraph", 72, 600, 300);
    tall.y0 = tall.y1 - 100;  // ten font sizes high
    texts.push_back(tall);
    // A second item in the first cell of row 0, on the same line.
    texts.push_back(line("more", 74, 700, 30));
    const auto found = detect_tables(texts);
    ASSERT_EQ(found.tables.size(), 1u);
    EXPECT_EQ(found.tables[0].rows[0][0].text, "r0c0 more");
    EXPECT_FALSE(found.used[6]);
}

TEST(ExportFlow, HeadingLevels) {
    struct Case {
        std::string text;
        double size;
        bool bold;
        HeadingLevel level;
    };
    const std::string sixty(59, 'x');
    const std::vector<Case> cases = {
        {sixty + ".", 10, true, HeadingLevel::Body},
        {sixty + "x", 10, true, HeadingLevel::Two},
        {"Title", 16, false, HeadingLevel::One},
        {"Sub", 12.5, false, HeadingLevel::Two},
        {std::string(200, 'x'), 30, true, HeadingLevel::Body},
        {"small bold", 9, true, HeadingLevel::Body},
    };
    for (const auto& c : cases) {
        TextItem item = line(c.text, 0, 100, 10, c.size);
        item.bold = c.bold;
        EXPECT_EQ(heading_level(item, 10), c.level) << c.text.substr(0, 12) << " " << c.size;
    }
}

TEST(ExportFlow, BodySizeIsTheHeaviestHalfPointKeyLaterWinningTies) {
    auto a = line("aaaa", 0, 100, 10, 10);
    auto b = line("bbbb", 0, 80, 10, 12.2);  // key 24
    EXPECT_EQ(body_font_size(std::vector<ExportPage>{page_of({a, b})}), 12.0);  // equal weight: the key seen later
    EXPECT_EQ(body_font_size(std::vector<ExportPage>{page_of({a, b, a})}), 10.0);
}

TEST(ExportFlow, OrderByTopThenLeftAcrossColumnsWithStableTies) {
    ExportPage page = page_of({line("right", 300, 700), line("left", 72, 700), line("lower left", 72, 650),
                               line("upper right", 300, 680)});
    ImageItem image;
    image.ext = "png";
    image.x0 = 72;
    image.y1 = 650;  // same key as "lower left": after it
    page.images.push_back(image);
    std::vector<std::string> order;
    const std::vector<ExportPage> pages = {page};
    for (const auto& block : layout_flow(pages)) {
        if (const auto* p = std::get_if<ParagraphBlock>(&block)) order.push_back(p->item->text);
        else if (std::holds_alternative<ImageBlock>(block)) order.push_back("image");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"left", "right", "upper right", "lower left", "image"}));

    // On one line a taller glyph lifts the right item's top a little: still left
    // to right (an author's name, then the address in brackets beside it).
    TextItem name = line("Kristoffer H. Rose", 185, 647.6, 92, 12);
    TextItem mail = line("<krisrose@tug.org>", 290, 650.1, 94, 12);
    mail.y0 = 636.3;
    order.clear();
    const std::vector<ExportPage> one_line = {page_of({mail, name})};
    for (const auto& block : layout_flow(one_line)) order.push_back(std::get<ParagraphBlock>(block).item->text);
    EXPECT_EQ(order, (std::vector<std::string>{"Kristoffer H. Rose", "<krisrose@tug.org>"}));
}

TEST(ExportFlow, TwoTextColumnsReadColumnByColumnAndAreNoTable) {
    const std::vector<ExportPage> pages = {page_of(two_columns())};
    const auto gutters = column_gutters(pages[0].texts);
    ASSERT_EQ(gutters.size(), 1u);
    EXPECT_GT(gutters[0], 280);
    EXPECT_LT(gutters[0], 300);
    std::vector<std::string> order;
    std::vector<PageColumn> columns;
    for (const auto& block : layout_flow(pages)) {
        ASSERT_TRUE(std::holds_alternative<ParagraphBlock>(block));
        order.push_back(std::get<ParagraphBlock>(block).item->text.substr(0, 7));
        columns.push_back(std::get<ParagraphBlock>(block).column);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Title a", "left 0 ", "left 1 ", "left 2 ", "left 3 ", "left 4 ", "right 0",
                                               "right 1", "right 2", "right 3", "right 4", "Footnot"}));
    const PageColumn whole, left = 0, right = 1;
    EXPECT_EQ(columns, (std::vector<PageColumn>{whole, left, left, left, left, left, right, right, right, right, right, whole}));

    // A contents list in the right column (entries and their page numbers) is a
    // table of that column alone; the left column's paragraphs stay paragraphs.
    std::vector<TextItem> contents;
    for (int i = 0; i < 4; ++i) contents.push_back(paragraph("left " + std::to_string(i) + " " + std::string(150, 'l'), 50, 730 - 66.0 * i, 5));
    for (int i = 0; i < 12; ++i) {
        contents.push_back(line("1." + std::to_string(i) + " Section of the guide", 310, 728 - 20.0 * i, 150));
        contents.push_back(line(std::to_string(i + 2), 520, 728 - 20.0 * i, 6));
    }
    ASSERT_EQ(column_gutters(contents).size(), 1u);
    const std::vector<ExportPage> toc = {page_of(contents)};
    const auto toc_flow = layout_flow(toc);
    ASSERT_EQ(toc_flow.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(std::holds_alternative<ParagraphBlock>(toc_flow[i])) << i;
    ASSERT_TRUE(std::holds_alternative<TableBlock>(toc_flow[4]));
    EXPECT_EQ(std::get<TableBlock>(toc_flow[4]).column, PageColumn(1));
    const auto& list = std::get<TableBlock>(toc_flow[4]).table;
    EXPECT_EQ(list.columns, (std::vector<double>{310, 520}));
    EXPECT_EQ(list.rows.size(), 12u);

    // Not columns of text: a table's cells (their tops meet row by row), and a page
    // whose text mostly reaches across.
    std::vector<TextItem> table = grid({72, 300}, 8);
    EXPECT_TRUE(column_gutters(table).empty());
    std::vector<TextItem> across = two_columns();
    for (int i = 0; i < 6; ++i) across.push_back(paragraph(std::string(300, 'w'), 50, 200 - 40.0 * i, 3, 470));
    EXPECT_TRUE(column_gutters(across).empty());
}

// A text item read from a real page: its box, and as its text a name and as many
// letters as the item's text had bytes.
struct Box {
    double x0, y0, x1, y1;
    std::size_t bytes;
};

TextItem boxed(const std::string& name, const Box& b, double size = 10) {
    TextItem t = line(name + " " + std::string(b.bytes, 'w'), b.x0, b.y1, b.x1 - b.x0, size);
    t.y0 = b.y0;
    return t;
}

// The blocks of a page's flow as the first few letters of their text, and the
// column each stands in (-1 across).
std::vector<std::pair<std::string, int>> read_page(const ExportPage& page) {
    std::vector<std::pair<std::string, int>> read;
    const std::vector<ExportPage> pages = {page};
    for (const auto& block : layout_flow(pages))
        if (const auto* p = std::get_if<ParagraphBlock>(&block))
            read.emplace_back(p->item->text.substr(0, 4), p->column ? static_cast<int>(*p->column) : -1);
    return read;
}

TEST(ExportFlow, ColumnsOfAnyNumberAndColumnsOfFigures) {
    // An index set in three columns of entries, the page's tops of the entries meeting
    // now and then across the columns: read one column after the other.
    std::vector<TextItem> index = {line("Index", 44, 720, 40, 14)};
    const int lines[3][3] = {{12, 8, 10}, {9, 14, 6}, {7, 12, 9}};
    for (int c = 0; c < 3; ++c) {
        double top = 693;
        for (int i = 0; i < 3; ++i) {
            index.push_back(paragraph("c" + std::to_string(c) + "e" + std::to_string(i) + " entry, 5, 7", 44 + 168.0 * c, top,
                                      lines[c][i], 110));
            top -= 12.0 * lines[c][i] + 3;
        }
    }
    index.push_back(line("15", 280, 24, 10));
    const auto gutters = column_gutters(index);
    ASSERT_EQ(gutters.size(), 2u);
    EXPECT_TRUE(gutters[0] > 154 && gutters[0] < 212) << gutters[0];
    EXPECT_TRUE(gutters[1] > 322 && gutters[1] < 380) << gutters[1];
    EXPECT_EQ(read_page(page_of(index)), (std::vector<std::pair<std::string, int>>{
                                             {"Inde", 0}, {"c0e0", 0}, {"c0e1", 0}, {"c0e2", 0}, {"c1e0", 1}, {"c1e1", 1},
                                             {"c1e2", 1}, {"15", 1}, {"c2e0", 2}, {"c2e1", 2}, {"c2e2", 2}}));

    // Three balanced columns on one grid of lines (multicol's manual, page 4): the
    // middle one's few paragraphs begin on lines where paragraphs of the left one
    // begin too, and end on others, which a table's cells of one row do not.
    const Box boxes[] = {
        {72, 744, 215.5, 764.8, 62},      {72, 720.1, 215.5, 740.9, 61},    {72, 696.2, 215.5, 717, 64},
        {72, 576.2, 215.5, 692.6, 317},   {72, 480.5, 215.5, 573.1, 240},   {72, 408.3, 215.5, 476.9, 179},
        {72, 360.5, 215.5, 405.2, 103},   {72, 144.8, 215.5, 356.9, 577},   {82, 132.3, 215.5, 141.2, 28},
        {72, 120.4, 215.5, 129.2, 34},    {233.4, 756, 376.9, 764.8, 25},   {233.4, 576.3, 376.9, 753.5, 466},
        {233.4, 144.7, 376.9, 573.2, 1094}, {233.4, 120.4, 376.9, 141.2, 62}, {394.8, 419.8, 538.3, 764.8, 900},
        {394.8, 407.5, 538.2, 416.7, 28}, {394.8, 168.2, 538.3, 404.7, 611}, {394.8, 120.4, 538.3, 165.1, 113},
        {302.6, 90.5, 307.6, 99.3, 1},
    };
    std::vector<TextItem> balanced;
    for (const Box& b : boxes) balanced.push_back(boxed(std::to_string(balanced.size()), b));
    const auto balanced_gutters = column_gutters(balanced);
    ASSERT_EQ(balanced_gutters.size(), 2u);
    EXPECT_TRUE(balanced_gutters[0] > 215.5 && balanced_gutters[0] < 233.4) << balanced_gutters[0];
    EXPECT_TRUE(balanced_gutters[1] > 376.9 && balanced_gutters[1] < 394.8) << balanced_gutters[1];
    // Column by column; the page number stands in the middle one's span.
    const std::size_t order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 14, 15, 16, 17};
    const auto balanced_read = read_page(page_of(balanced));
    ASSERT_EQ(balanced_read.size(), balanced.size());
    for (std::size_t i = 0; i < balanced.size(); ++i)
        EXPECT_EQ(balanced_read[i].first, balanced[order[i]].text.substr(0, 4)) << i;

    // Two columns, the right one mostly figures: its text is a few paragraphs and
    // many short labels, less than a fifth of the page's, yet it runs down the page.
    std::vector<TextItem> figures;
    double top = 720;
    for (int i = 0; i < 8; ++i) {
        figures.push_back(paragraph("left " + std::to_string(i) + " " + std::string(200, 'l'), 44, top, 6));
        top -= 80;
    }
    for (int i = 0; i < 4; ++i) {
        figures.push_back(paragraph("right " + std::to_string(i) + " " + std::string(60, 'r'), 312, 700 - 160.0 * i, 3, 214));
        for (int k = 0; k < 5; ++k) figures.push_back(line("A" + std::to_string(k), 340 + 30.0 * k, 650 - 160.0 * i - 7 * k, 8));
    }
    ASSERT_EQ(column_gutters(figures).size(), 1u);
    const auto read = read_page(page_of(figures));
    ASSERT_EQ(read.size(), figures.size());
    using Read = std::pair<std::string, int>;
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(read[i], Read("left", 0)) << i;
    EXPECT_EQ(read[8], Read("righ", 1));
    EXPECT_EQ(read[9], Read("A0", 1));
}

TEST(ExportFlow, ColumnsOfOneMeasureReadOneAfterTheOtherAndTablesStayTables) {
    const auto contents = contents_columns({6, 6, 8, 7}, {7, 7, 5, 9});
    const auto gutters = column_gutters(contents);
    ASSERT_EQ(gutters.size(), 1u);
    EXPECT_TRUE(gutters[0] > 289 && gutters[0] < 309) << gutters[0];
    const auto read = read_page(page_of(contents));
    ASSERT_EQ(read.size(), contents.size());
    // "Contents", then every line of the left column, then the right one's.
    EXPECT_EQ(read[0], (std::pair<std::string, int>{"Cont", 0}));
    const std::size_t lefts = 1 + 4 + 6 + 6 + 8 + 7;
    for (std::size_t i = 1; i < read.size(); ++i)
        EXPECT_EQ(read[i].first[0], i < lefts ? 'l' : 'r') << i << " " << read[i].first;

    // Two columns of a change history (array's manual, page 40): a version's label,
    // then entries whose first row stops short and whose last rows, indented, end in a
    // page number at the column's edge; the entries take one, two or three rows, so the
    // two columns' items seldom begin and end on the same lines.
    const Box history_boxes[] = {
        {159.7, 693.4, 316.6, 712.4, 71}, {144.7, 649.1, 316.6, 690.3, 77}, {159.7, 637.7, 282.7, 645.9, 27},
        {174.6, 616.0, 316.6, 634.9, 63}, {144.7, 604.9, 166.0, 612.8, 5}, {159.7, 593.5, 265.5, 601.7, 24},
        {174.6, 582.8, 316.6, 590.7, 40}, {144.7, 571.6, 166.5, 579.6, 5}, {159.7, 549.5, 316.6, 568.5, 59},
        {159.7, 527.4, 316.6, 546.4, 58}, {144.7, 504.9, 295.7, 524.3, 36}, {174.6, 494.0, 316.6, 502.2, 33},
        {144.7, 483.1, 164.2, 491.0, 5}, {159.7, 471.7, 287.8, 479.9, 26}, {174.6, 450.0, 316.6, 468.9, 71},
        {144.7, 438.9, 166.2, 446.8, 5}, {159.7, 427.5, 293.1, 435.7, 30}, {174.6, 394.9, 316.6, 424.8, 99},
        {144.7, 383.7, 163.9, 391.7, 5}, {159.7, 372.3, 272.5, 380.6, 25}, {174.6, 339.7, 316.6, 369.6, 100},
        {144.7, 317.2, 280.8, 336.5, 33}, {174.6, 273.6, 316.6, 314.5, 120}, {144.7, 262.5, 166.0, 270.4, 5},
        {159.7, 240.4, 316.6, 259.3, 65}, {144.7, 229.2, 166.5, 237.2, 5}, {159.7, 217.9, 283.8, 226.1, 29},
        {174.6, 207.1, 316.6, 215.1, 32}, {144.7, 196.0, 165.5, 204.0, 5}, {159.7, 184.9, 268.2, 192.8, 25},
        {174.6, 173.9, 316.6, 181.9, 38}, {144.7, 151.4, 284.2, 170.7, 36}, {174.6, 140.7, 316.6, 148.6, 41},
        {159.7, 129.3, 273.8, 137.5, 26}, {174.6, 118.6, 316.6, 126.5, 39}, {341.5, 693.4, 498.4, 712.4, 76},
        {326.5, 670.2, 498.4, 689.9, 41}, {341.5, 658.7, 498.4, 666.9, 35}, {341.5, 647.1, 498.4, 655.4, 33},
        {341.5, 635.6, 498.4, 643.8, 35}, {326.5, 612.6, 455.2, 632.3, 32}, {356.4, 601.7, 498.4, 609.9, 32},
        {341.5, 590.2, 459.9, 598.4, 27}, {356.4, 579.2, 498.4, 587.4, 35}, {341.5, 567.7, 457.4, 575.9, 25},
        {356.4, 556.7, 459.2, 564.9, 24}, {468.5, 557.0, 498.4, 564.9, 7}, {341.5, 545.2, 498.4, 553.4, 34},
        {341.5, 533.7, 474.1, 541.9, 30}, {356.4, 522.7, 498.4, 531.0, 35}, {341.5, 511.2, 470.2, 519.5, 28},
        {356.4, 500.5, 498.4, 508.5, 43}, {341.5, 488.8, 470.2, 497.0, 28}, {356.4, 478.1, 498.4, 486.0, 43},
        {341.5, 466.3, 459.9, 474.5, 27}, {356.4, 455.3, 498.4, 463.6, 35}, {326.5, 444.1, 347.8, 452.1, 5},
        {341.5, 432.6, 450.0, 440.5, 25}, {356.4, 410.4, 474.3, 429.6, 46}, {356.4, 388.7, 498.4, 407.7, 58},
        {326.5, 377.2, 348.3, 385.2, 5}, {341.5, 365.5, 498.4, 373.7, 34}, {326.5, 354.2, 345.7, 362.2, 5},
        {341.5, 331.8, 498.4, 350.7, 71}, {341.5, 309.3, 498.4, 328.2, 61}, {326.5, 297.8, 346.0, 305.7, 5},
        {341.5, 286.0, 449.5, 294.2, 24}, {356.4, 253.4, 498.4, 283.3, 86}, {326.5, 230.1, 468.3, 249.8, 35},
        {356.4, 197.5, 498.4, 227.4, 100}, {326.5, 186.0, 345.7, 194.0, 5}, {341.5, 174.2, 478.7, 182.4, 31},
        {356.4, 163.3, 498.4, 171.5, 31}, {326.5, 152.0, 350.9, 160.0, 5}, {341.5, 140.3, 482.0, 148.5, 32},
        {356.4, 118.6, 498.4, 137.5, 62}, {316.6, 88.5, 326.5, 97.4, 2},
    };
    std::vector<TextItem> history;
    for (const Box& b : history_boxes) history.push_back(boxed(b.x1 <= 321 ? "l" : b.x0 >= 321 ? "r" : "p", b, 8));
    const auto history_gutters = column_gutters(history);
    ASSERT_EQ(history_gutters.size(), 1u);
    EXPECT_TRUE(history_gutters[0] > 316.6 && history_gutters[0] < 326.5) << history_gutters[0];
    // The left column, the right one, then the page number under both.
    std::string sides;
    for (const auto& [text, column] : read_page(page_of(history))) sides += text[0];
    EXPECT_EQ(sides, std::string(35, 'l') + std::string(41, 'r') + "p");

    // A letter turned half round inside a line of the right column (the mirrored E of
    // the XeTeX logo) reads in that column: the columns stay one band.
    auto mirrored = contents;
    TextItem e = line("E", 420, 650.2, 7);
    e.rotation = 180;
    mirrored.push_back(e);
    const std::vector<ExportPage> mirrored_page = {page_of(mirrored)};
    const auto flow = layout_flow(mirrored_page);
    const auto at = std::find_if(flow.begin(), flow.end(), [](const FlowBlock& b) {
        const auto* p = std::get_if<ParagraphBlock>(&b);
        return p && p->item->text == "E";
    });
    ASSERT_NE(at, flow.end());
    EXPECT_EQ(column_of_block(*at), PageColumn(1));
    const auto bands = column_bands(flow);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].begin, 0u);
    EXPECT_EQ(bands[0].end, flow.size());
    EXPECT_EQ(bands[0].columns, 2u);

    // Not columns: a table of two columns as wide as each other and close, its cells
    // ragged (few reach the column's right edge), lined up row by row.
    const double widths[] = {60, 100, 80, 120, 90, 70, 110, 85};
    std::vector<TextItem> ragged;
    for (int r = 0; r < 8; ++r) {
        ragged.push_back(line("name " + std::to_string(r), 72, 700 - 13.2 * r, widths[r]));
        ragged.push_back(line("value " + std::to_string(r), 200, 700 - 13.2 * r, widths[(r + 3) % 8]));
    }
    EXPECT_TRUE(column_gutters(ragged).empty());
    const auto tables = detect_tables(ragged);
    ASSERT_EQ(tables.tables.size(), 1u);
    EXPECT_EQ(tables.tables[0].rows.size(), 8u);

    // Columns: an index page's ragged entries on one grid, the file drawing the left
    // column whole before the right one, and the page number under them standing out
    // to the left of the right column's start (pgfmanual p. 1300).
    std::vector<TextItem> index;
    for (int r = 0; r < 8; ++r) index.push_back(line("left " + std::to_string(r), 72, 700 - 13.2 * r, widths[r]));
    for (int r = 0; r < 8; ++r)
        index.push_back(line("right " + std::to_string(r), 220, 700 - 13.2 * r, widths[(r + 3) % 8]));
    index.push_back(line("page", 200, 580, 12));
    const auto index_gutters = column_gutters(index);
    ASSERT_EQ(index_gutters.size(), 1u);
    EXPECT_TRUE(index_gutters[0] > 192 && index_gutters[0] < 200) << index_gutters[0];
    std::string index_sides;
    for (const auto& [text, column] : read_page(page_of(index))) index_sides += text[0];
    EXPECT_EQ(index_sides, std::string(8, 'l') + std::string(8, 'r') + "p");
}

// A text item of a real page: the part of the page it belongs to, its box and
// bytes, its size and its turn.
struct Drawn {
    char part;
    Box box;
    double size, turn;
};

// The parts of a page of such items as its flow reads them, a letter a paragraph
// and a letter a table's cell.
std::string parts_read(const std::vector<Drawn>& items) {
    std::vector<TextItem> texts;
    for (const Drawn& d : items) {
        texts.push_back(boxed(std::string(1, d.part), d.box, d.size));
        texts.back().rotation = d.turn;
    }
    const std::vector<ExportPage> pages = {page_of(texts, 595.3, 841.9)};
    std::string read;
    for (const auto& block : layout_flow(pages)) {
        if (const auto* p = std::get_if<ParagraphBlock>(&block)) read += p->item->text[0];
        if (const auto* t = std::get_if<TableBlock>(&block))
            for (const auto& row : t->table.rows)
                for (const auto& cell : row)
                    if (!cell.text.empty()) read += cell.text[0];
    }
    return read;
}

TEST(ExportFlow, BlocksSetSideBySideReadInTheOrderTheFileDrawsThem) {
    // pgfmanual's cover: a title in pieces (the TikZ logo and PGF a little turned,
    // an ampersand between them) over two blocks of code set well apart, the file
    // drawing the left one whole before the right one; the title's pieces stand on
    // both sides of the gutter.
    const std::vector<Drawn> cover = {
    {'t', {103.0, 447.2, 215.4, 583.6, 9}, 49.6, 3}, {'t', {286.1, 519.6, 315.8, 577.9, 1}, 41.3, 0},
    {'t', {286.1, 469.5, 315.8, 527.8, 1}, 41.3, 0}, {'t', {381.6, 499.9, 503.7, 586.5, 3}, 49.6, -3},
    {'t', {381.6, 443.5, 503.8, 530.1, 3}, 49.6, -3}, {'t', {188.7, 431.8, 413.2, 460.1, 25}, 19.9, 0},
    {'t', {188.8, 400.2, 413.2, 428.4, 25}, 19.9, 0}, {'l', {31.9, 312.4, 111.4, 317.8, 19}, 7.0, 0},
    {'l', {40.2, 304.5, 161.6, 309.8, 29}, 7.0, 0}, {'l', {40.2, 296.5, 228.5, 301.9, 45}, 7.0, 0},
    {'l', {40.2, 288.5, 224.3, 293.9, 44}, 7.0, 0}, {'l', {40.2, 280.6, 211.8, 285.9, 41}, 7.0, 0},
    {'l', {40.2, 272.6, 216.0, 278.0, 42}, 7.0, 0}, {'l', {40.2, 264.6, 216.0, 270.0, 42}, 7.0, 0},
    {'l', {40.2, 248.7, 153.2, 254.1, 27}, 7.0, 0}, {'l', {73.7, 240.7, 186.7, 246.1, 27}, 7.0, 0},
    {'l', {90.4, 232.7, 220.2, 238.1, 29}, 7.0, 0}, {'l', {48.6, 224.8, 153.2, 230.1, 24}, 7.0, 0},
    {'l', {40.2, 208.8, 203.4, 214.2, 39}, 7.0, 0}, {'l', {73.7, 200.8, 190.9, 206.2, 28}, 7.0, 0},
    {'l', {48.6, 184.9, 199.2, 198.3, 71}, 7.0, 0}, {'l', {57.0, 176.9, 157.4, 182.3, 22}, 7.0, 0},
    {'l', {48.6, 169.0, 169.9, 174.4, 28}, 7.0, 0}, {'l', {40.2, 153.0, 190.9, 158.4, 36}, 7.0, 0},
    {'l', {69.5, 145.1, 161.6, 150.4, 22}, 7.0, 0}, {'l', {90.4, 137.1, 224.3, 142.5, 31}, 7.0, 0},
    {'l', {48.6, 129.1, 211.8, 134.5, 38}, 7.0, 0}, {'l', {40.2, 105.2, 157.4, 118.6, 32}, 7.0, 0},
    {'l', {48.6, 97.2, 216.0, 102.6, 39}, 7.0, 0}, {'l', {40.2, 81.3, 144.8, 86.7, 25}, 7.0, 0},
    {'l', {48.6, 73.3, 149.0, 78.7, 24}, 7.0, 0}, {'l', {57.0, 65.4, 182.5, 70.7, 30}, 7.0, 0},
    {'l', {57.0, 57.4, 111.4, 62.8, 13}, 7.0, 0}, {'l', {48.6, 49.4, 186.7, 54.8, 33}, 7.0, 0},
    {'l', {73.7, 41.4, 257.8, 46.8, 44}, 7.0, 0}, {'l', {40.2, 33.5, 44.4, 38.9, 1}, 7.0, 0},
    {'r', {337.9, 312.4, 509.4, 317.8, 40}, 7.0, 0}, {'r', {346.2, 304.5, 513.6, 309.8, 40}, 7.0, 0},
    {'r', {337.9, 296.5, 459.2, 301.9, 29}, 7.0, 0}, {'r', {346.2, 288.5, 522.0, 293.9, 42}, 7.0, 0},
    {'r', {337.9, 280.6, 513.6, 285.9, 41}, 7.0, 0}, {'r', {346.2, 272.6, 434.1, 278.0, 21}, 7.0, 0},
    {'r', {337.9, 264.6, 459.2, 270.0, 28}, 7.0, 0}, {'r', {346.2, 256.6, 513.6, 262.0, 40}, 7.0, 0},
    {'r', {337.9, 240.7, 467.6, 246.1, 31}, 7.0, 0}, {'r', {346.2, 232.7, 517.8, 238.1, 41}, 7.0, 0},
    {'r', {354.6, 224.8, 492.7, 230.1, 33}, 7.0, 0}, {'r', {383.9, 216.8, 563.8, 222.2, 42}, 7.0, 0},
    {'r', {392.3, 192.9, 559.6, 214.2, 104}, 7.0, 0}, {'r', {337.9, 176.9, 463.4, 182.3, 30}, 7.0, 0},
    {'r', {346.2, 169.0, 367.2, 174.4, 5}, 7.0, 0}, {'r', {354.6, 137.1, 526.2, 166.4, 118}, 7.0, 0},
    {'r', {367.2, 119.9, 551.3, 134.5, 75}, 7.0, 0}, {'r', {354.6, 113.2, 396.5, 118.6, 10}, 7.0, 0},
    {'r', {363.0, 105.2, 404.8, 110.6, 10}, 7.0, 0}, {'r', {371.3, 97.2, 413.2, 102.6, 10}, 7.0, 0},
    {'r', {379.7, 89.3, 534.5, 94.7, 37}, 7.0, 0}, {'r', {342.1, 65.4, 429.9, 86.7, 28}, 7.0, 0},
    {'r', {342.1, 57.4, 434.1, 62.8, 22}, 7.0, 0}, {'r', {342.1, 41.4, 568.0, 46.8, 54}, 7.0, 0},
    {'r', {371.3, 32.3, 542.9, 38.9, 34}, 7.0, 0}, {'r', {350.4, 24.3, 547.1, 30.9, 47}, 7.0, 0},
    {'r', {329.5, 17.5, 400.6, 22.9, 17}, 7.0, 0},
    };
    // beameruserguide p. 1: code across most of the page over two pictures of the
    // slide it makes, side by side, each drawn whole.
    const std::vector<Drawn> slides = {
    {'c', {239.0, 642.4, 434.1, 665.7, 16}, 24.8, 0}, {'c', {239.0, 627.9, 410.9, 640.6, 28}, 14.3, 0},
    {'c', {63.8, 532.7, 125.0, 540.1, 13}, 9.0, 0}, {'c', {73.2, 499.8, 360.3, 529.1, 123}, 9.0, 0},
    {'c', {82.6, 488.9, 238.0, 496.3, 33}, 9.0, 0}, {'c', {73.2, 467.0, 134.4, 485.3, 27}, 9.0, 0},
    {'c', {82.6, 401.2, 383.9, 463.4, 273}, 9.0, 0}, {'c', {73.2, 390.3, 125.0, 397.6, 11}, 9.0, 0},
    {'c', {63.8, 379.3, 115.6, 386.7, 11}, 9.0, 0}, {'l', {121.2, 349.5, 241.4, 357.9, 32}, 8.3, 0},
    {'l', {156.3, 342.2, 241.4, 347.4, 36}, 5.2, 0}, {'l', {80.2, 308.8, 105.3, 315.8, 7}, 6.9, 0},
    {'l', {80.2, 301.1, 170.1, 307.5, 33}, 6.3, 0}, {'l', {80.2, 287.9, 97.8, 294.9, 6}, 6.9, 0},
    {'l', {86.4, 278.6, 204.8, 285.0, 42}, 6.3, 0}, {'l', {86.4, 269.0, 210.2, 275.4, 46}, 6.3, 0},
    {'l', {86.4, 259.4, 206.7, 265.8, 45}, 6.3, 0}, {'l', {86.4, 249.8, 211.3, 256.2, 46}, 6.3, 0},
    {'r', {299.1, 365.1, 310.1, 368.6, 7}, 3.5, 0}, {'r', {299.1, 349.2, 419.2, 357.6, 32}, 8.3, 0},
    {'r', {299.1, 341.8, 384.1, 347.1, 36}, 5.2, 0}, {'r', {310.6, 308.0, 334.0, 314.4, 7}, 6.3, 0},
    {'r', {310.6, 299.0, 400.5, 305.4, 33}, 6.3, 0}, {'r', {310.6, 282.7, 327.0, 289.1, 6}, 6.3, 0},
    {'r', {316.4, 273.4, 435.2, 279.8, 42}, 6.3, 0}, {'r', {316.4, 263.8, 440.6, 270.2, 46}, 6.3, 0},
    {'r', {316.4, 254.2, 437.1, 260.6, 45}, 6.3, 0}, {'r', {316.4, 244.6, 441.7, 251.0, 46}, 6.3, 0},
    {'p', {295.1, 39.0, 300.1, 47.8, 1}, 10.0, 0},
    };
    // hvfloat p. 29: a table turned a quarter, its caption upright beside its top,
    // its top a little under the caption's.
    const std::vector<Drawn> turned_table = {
    {'c', {162.6, 371.1, 174.0, 395.0, 4}, 10.0, 90}, {'c', {161.8, 463.9, 174.2, 486.2, 4}, 10.9, 90},
    {'c', {161.8, 533.7, 174.2, 585.6, 11}, 10.9, 90}, {'c', {179.5, 371.1, 187.1, 404.6, 8}, 7.8, 90},
    {'c', {175.7, 463.9, 188.1, 507.8, 7}, 10.9, 90}, {'c', {175.7, 533.7, 188.1, 723.6, 43}, 10.9, 90},
    {'c', {193.1, 371.1, 200.6, 413.0, 10}, 7.8, 90}, {'c', {189.3, 463.9, 201.7, 704.6, 50}, 10.9, 90},
    {'c', {206.6, 371.1, 214.2, 417.3, 11}, 7.8, 90}, {'c', {202.8, 463.9, 215.2, 507.8, 7}, 10.9, 90},
    {'c', {202.8, 533.7, 215.2, 770.3, 53}, 10.9, 90}, {'c', {220.2, 371.1, 227.7, 417.3, 11}, 7.8, 90},
    {'c', {216.4, 463.9, 228.8, 507.8, 7}, 10.9, 90}, {'c', {216.4, 533.7, 228.8, 765.7, 52}, 10.9, 90},
    {'c', {229.9, 371.1, 242.3, 507.8, 27}, 7.8, 90}, {'c', {229.9, 533.7, 242.3, 666.4, 32}, 10.9, 90},
    {'k', {248.8, 750.6, 374.1, 776.6, 47}, 10.9, 0}, {'b', {59.2, 330.3, 230.9, 346.7, 25}, 14.3, 0},
    {'b', {59.0, 292.8, 476.2, 318.8, 165}, 10.9, 0}, {'b', {60.9, 276.6, 149.1, 284.1, 20}, 7.8, 0},
    {'b', {60.9, 265.6, 263.1, 273.2, 47}, 7.8, 0}, {'b', {60.9, 254.7, 225.1, 262.3, 38}, 7.8, 0},
    {'b', {60.9, 243.8, 174.5, 251.3, 26}, 7.8, 0}, {'b', {60.9, 232.8, 199.8, 240.4, 20}, 7.8, 0},
    {'b', {60.9, 221.9, 128.0, 229.5, 15}, 7.8, 0}, {'b', {60.9, 211.0, 140.7, 218.6, 18}, 7.8, 0},
    {'b', {211.0, 179.6, 364.3, 192.0, 35}, 10.9, 0}, {'b', {79.5, 141.1, 167.2, 167.1, 23}, 10.9, 0},
    {'b', {79.5, 115.0, 476.2, 127.4, 86}, 10.9, 0}, {'b', {59.1, 101.4, 245.3, 113.9, 42}, 10.9, 0},
    {'b', {466.1, 58.6, 476.2, 71.0, 2}, 10.9, 0},
    };
    for (const auto* page : {&cover, &slides, &turned_table}) {
        std::string drawn;
        for (const Drawn& d : *page) drawn += d.part;
        EXPECT_EQ(parts_read(*page), drawn);
    }
}

TEST(ExportFlow, AnglesComparedModuloWholeTurns) {
    struct Case {
        double degrees, turn;
        bool turned;
    };
    // A page shown by /Rotate 270 whose content is turned to match gives -360.
    const Case cases[] = {{0, 0, false},      {-360, 0, false},  {720, 0, false},   {359.95, -0.05, false},
                          {270, -90, true},   {-270, 90, true},  {180, 180, true},  {-180, 180, true},
                          {90.5, 90.5, true}, {std::numeric_limits<double>::quiet_NaN(), 0, false}};
    for (const Case& c : cases) {
        EXPECT_NEAR(turn_degrees(c.degrees), c.turn, 1e-9) << c.degrees;
        EXPECT_EQ(is_turned(c.degrees), c.turned) << c.degrees;
    }
}

// A landscape page in a portrait document: its body turned a quarter counter-clockwise
// (lines run up the page and follow each other to the right), set in two columns of
// its own, under an upright page number.
std::vector<TextItem> turned_body(double turn) {
    std::vector<TextItem> texts;
    const int lines[2][3] = {{5, 3, 6}, {4, 6, 3}};
    for (int c = 0; c < 2; ++c) {
        double left = 60;
        for (int i = 0; i < 3; ++i) {
            TextItem t = paragraph("c" + std::to_string(c) + "p" + std::to_string(i) + " " + std::string(200, 'w'), 0, 0,
                                   lines[c][i]);
            t.rotation = turn;
            t.x0 = left;
            t.x1 = left + 12.0 * lines[c][i];
            t.y0 = 80 + 330.0 * c;
            t.y1 = t.y0 + 310;
            left = t.x1 + 6;
            texts.push_back(t);
        }
    }
    texts.push_back(line("7", 300, 40, 6));
    return texts;
}

TEST(ExportFlow, TurnedTextReadsAlongItsOwnLines) {
    const std::vector<std::pair<std::string, int>> expected = {
        {"c0p0", -1}, {"c0p1", -1}, {"c0p2", -1}, {"c1p0", -1}, {"c1p1", -1}, {"c1p2", -1}, {"7", -1}};
    // Any turn standing for a quarter counter-clockwise reads the same.
    for (const double turn : {90.0, -270.0, 450.0}) EXPECT_EQ(read_page(page_of(turned_body(turn))), expected) << turn;
    // Upright text around it reads where the turned text's box stands among it.
    auto mixed = turned_body(90);
    mixed.push_back(line("Heading", 300, 760, 80, 14));
    const auto read = read_page(page_of(mixed));
    ASSERT_EQ(read.size(), mixed.size());
    EXPECT_EQ(read.front().first, "Head");
    EXPECT_EQ(read[1].first, "c0p0");
    EXPECT_EQ(read[6].first, "c1p2");
    EXPECT_EQ(read.back().first, "7");
}

TEST(ExportFlow, AWatermarkStandsApartFromTheReading) {
    // tugboat's diagonal "draft": one word, turned, twice the body size and more,
    // over the text. It is no paragraph, no heading and no column's.
    auto texts = two_columns();
    TextItem draft = testing::item("draft", 100, 660, 199);
    draft.x1 = 526;
    draft.y0 = 156;
    draft.rotation = 55;
    texts.insert(texts.begin(), draft);
    const auto page = page_of(texts);
    const auto marks = watermarks(page);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), true), 1);
    EXPECT_TRUE(marks[0]);
    const std::vector<ExportPage> pages = {page};
    const auto flow = layout_flow(pages);
    ASSERT_FALSE(flow.empty());
    ASSERT_TRUE(std::holds_alternative<WatermarkBlock>(flow[0]));
    EXPECT_EQ(std::get<WatermarkBlock>(flow[0]).item->text, "draft");
    EXPECT_EQ(read_page(page), read_page(page_of(two_columns())));
    const auto shape = watermark_shape(draft);
    EXPECT_NEAR(shape.clockwise, 305, 1e-9);
    EXPECT_NEAR(shape.cx, 313, 1e-9);
    EXPECT_NEAR(shape.height, 0.75 * 199, 1e-9);
    // Turned by its angle, the shape takes the item's box: here, steeper than 45
    // degrees, its height.
    const double r = 55 * M_PI / 180;
    EXPECT_NEAR(shape.width * std::sin(r) + shape.height * std::cos(r), 504, 1e-6);

    // Not watermarks: the same word upright, a turned phrase, a turned word of the
    // body size (a figure's label), a turned word over no other text.
    const auto marked = [&](TextItem t, bool alone = false) -> bool {
        auto others = alone ? std::vector<TextItem>{} : two_columns();
        others.push_back(t);
        return watermarks(page_of(others)).back();
    };
    auto upright = draft;
    upright.rotation = 0;
    auto phrase = draft;
    phrase.text = "draft copy";
    auto label = draft;
    label.size = 10;
    EXPECT_TRUE(marked(draft));
    EXPECT_FALSE(marked(upright));
    EXPECT_FALSE(marked(phrase));
    EXPECT_FALSE(marked(label));
    EXPECT_FALSE(marked(draft, true));
}

TEST(ExportFlow, RowsAndColumnsATableNeeds) {
    struct Case {
        const char* what;
        std::vector<TextItem> texts;
        bool table;
    };
    // A grid whose first cell of row 1 has a second, longer item that runs past the
    // next column's start: in the first column it would wrap a letter a line.
    auto overflowing = grid({72, 216, 360}, 3);
    overflowing.push_back(line("a much longer text", 74, 680, 200));
    // Two columns over three rows and a third that starts in one row only (its
    // other item lies far below): a word's place, not a column.
    auto single_start = grid({72, 216}, 3);
    single_start.push_back(line("once", 360, 700));
    single_start.push_back(line("far below", 360, 300));
    // A heading beside the middle of a taller item: they share no line.
    std::vector<TextItem> beside;
    for (int r = 0; r < 3; ++r) {
        beside.push_back(paragraph("p" + std::to_string(r), 72, 700 - 60.0 * r, 4, 100));
        beside.push_back(line("h" + std::to_string(r), 300, 680 - 60.0 * r));
    }
    const std::vector<Case> cases = {
        {"three columns over three rows", grid({72, 216, 360}, 3), true},
        {"a cell wider than its column", overflowing, false},
        {"a column that starts once", single_start, false},
        {"items whose tops do not meet", beside, false},
    };
    for (const auto& c : cases) {
        const auto found = detect_tables(c.texts);
        EXPECT_EQ(found.tables.size(), c.table ? 1u : 0u) << c.what;
        if (!c.table) {
            EXPECT_EQ(std::count(found.used.begin(), found.used.end(), true), 0) << c.what;
        }
    }
}

TEST(ExportFlow, PageMarginsFollowTheContentDownToAQuarterInch) {
    struct Case {
        double left, right, bottom, top;  // the content's box on a Letter page
        std::int64_t horizontal, vertical;
    };
    const std::vector<Case> cases = {
        {100, 512, 100, 692, 1440, 1440},  // further in than an inch: an inch
        {43, 526, 15, 680, 860, 360},      // closer: its own, a quarter inch at the least
        {0, 612, 0, 792, 360, 360},
    };
    for (const auto& c : cases) {
        TextItem t = line("text", c.left, c.top, c.right - c.left);
        t.y0 = c.bottom;
        const auto m = flow_page_margins(page_of({t}));
        EXPECT_EQ(m.width, 12240);
        EXPECT_EQ(m.height, 15840);
        EXPECT_EQ(m.horizontal, c.horizontal) << c.left;
        EXPECT_EQ(m.vertical, c.vertical) << c.left;
    }
    EXPECT_EQ(flow_page_margins(page_of({})).horizontal, 1440);
}

TEST(ExportEscaping, XmlRtfAndColours) {
    EXPECT_EQ(xml_escape("a\fb<&>\"'\t\n\x7f"), "ab&lt;&amp;&gt;&quot;'\t\n");
    EXPECT_EQ(xml_escape("\xff" "ok"), "\xEF\xBF\xBDok");
    EXPECT_EQ(rtf_escape("{a\\b}\x01"), "\\{a\\\\b\\}");
    EXPECT_EQ(rtf_escape("\xC3\xA9"), "\\u233?");
    EXPECT_EQ(rtf_escape("\xF0\x9F\x98\x80"), "\\u-10179?\\u-8704?");
    EXPECT_EQ(color_byte(0.5), 128);
    EXPECT_EQ(color_byte(-1), 0);
    EXPECT_EQ(color_byte(std::nan("")), 0);
    EXPECT_EQ(color_byte(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(hex_color({1, 0, 0}), "FF0000");
    EXPECT_EQ(hex_color({0, 0.5, 1}), "0080FF");
    EXPECT_FALSE(hex_color({0, 0, 0.001}));
    EXPECT_EQ(round_to_i64(std::nan("")), 0);
    EXPECT_EQ(round_to_i64(2.5), 3);
    EXPECT_EQ(round_to_i64(-2.5), -3);
    EXPECT_EQ(round_to_i64(1e300), std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace zantorel::exports
