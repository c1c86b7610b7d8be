// The reading-order flow, table detection, heading levels, escaping and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "export_fixture.hpp"
#include "zantorel/export/page.hpp"

namespace zantorel::exports {
namespace {

using testing::page_of;

// A single-line item of `size` points whose box starts at (x, top) and is `width` wide.
TextItem line(std::string text, double x, double top, double width = 40, double size = 10) {
    TextItem item;
    item.text = std::move(text);
    item.x0 = x;
    item.x1 = x + width;
    item.y1 = top;
    item.y0 = top - size * 1.2;
    item.size = size;
    return item;
}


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
