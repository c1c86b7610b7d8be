// Forms laid out into pages: content areas and page areas, breaks, blocks split across
// areas, leader rows, mirrored lines, repeated rows, hidden roots, page numbers and the
// page and depth limits, and repeated subforms bound to their own data nodes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "layout/engine.hpp"
#include "layout_fixture.hpp"
#include "zantorel/base/detached_thread.hpp"

using namespace zantorel;
using namespace zantorel::xfa;
using layout_fixture::data_of;
using layout_fixture::form_of;

namespace {

// A page set of one page area with the given content areas (x y w h in points).
std::string page_set(std::string_view areas, std::string_view extra = "") {
    return std::string("<pageSet><pageArea name=\"P\">") + std::string(areas) +
           "<medium short=\"600pt\" long=\"800pt\"/>" + std::string(extra) + "</pageArea></pageSet>";
}

std::string content_area(double x, double y, double w, double h) {
    return "<contentArea x=\"" + std::to_string(x) + "pt\" y=\"" + std::to_string(y) + "pt\" w=\"" + std::to_string(w) +
           "pt\" h=\"" + std::to_string(h) + "pt\"/>";
}

std::string block(std::string_view name, double h) {
    return "<draw name=\"" + std::string(name) + "\" w=\"50pt\" h=\"" + std::to_string(h) + "pt\"><value><text>" +
           std::string(name) + "</text></value></draw>";
}

LaidOutForm laid_out(const XfaTemplate& form, const DataNode* data = nullptr) {
    auto laid = lay_out_form(form, data);
    EXPECT_TRUE(laid) << (laid ? "" : laid.error().message());
    return laid ? std::move(*laid) : LaidOutForm{};
}

// Where each text lies: page index, x, y.
struct Placed {
    std::size_t page;
    double x;
    double y;
};

std::optional<Placed> find_text(const LaidOutForm& form, std::string_view text) {
    for (std::size_t p = 0; p < form.pages.size(); ++p)
        for (const PageItem& item : form.pages[p].items)
            if (const auto* t = item.as_text(); t && t->text == text) return Placed{p, t->x, t->y};
    return std::nullopt;
}

std::size_t count_fields(const LaidOutPage& page) {
    std::size_t n = 0;
    for (const PageItem& item : page.items) n += item.as_field() != nullptr;
    return n;
}

}  // namespace

TEST(LayoutEngine, DefaultPageAndContentAreasInTurn) {
    const LaidOutForm plain = laid_out(form_of("layout=\"tb\"", block("a", 10)));
    ASSERT_EQ(plain.pages.size(), 1u);
    EXPECT_EQ(plain.pages[0].width, 612);
    const auto a = find_text(plain, "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->x, 36);

    // Two content areas: the first, then the second, then a new page.
    const LaidOutForm two = laid_out(form_of(
        "layout=\"tb\"", page_set(content_area(10, 10, 200, 100) + content_area(300, 20, 200, 100)) + block("one", 60) +
                             block("two", 60) + block("three", 60)));
    ASSERT_EQ(two.pages.size(), 2u);
    const auto one = find_text(two, "one"), second = find_text(two, "two"), third = find_text(two, "three");
    ASSERT_TRUE(one && second && third);
    EXPECT_EQ(one->page, 0u);
    EXPECT_EQ(one->x, 10);
    EXPECT_EQ(second->page, 0u);
    EXPECT_EQ(second->x, 300);
    EXPECT_EQ(third->page, 1u);
    EXPECT_EQ(third->x, 10);
}

TEST(LayoutEngine, PageAreasByTheirOccurrence) {
    const std::string pages = "<pageSet><pageArea name=\"First\"><occur max=\"1\"/>" + content_area(0, 0, 600, 100) +
                              "<medium short=\"600pt\" long=\"800pt\"/></pageArea>"
                              "<pageArea name=\"Rest\"><occur max=\"2\"/>" + content_area(0, 0, 600, 100) +
                              "<medium short=\"500pt\" long=\"700pt\"/></pageArea></pageSet>";
    std::string body = pages;
    for (int i = 0; i < 5; ++i) body += block("b" + std::to_string(i), 90);
    const LaidOutForm laid = laid_out(form_of("layout=\"tb\"", body));
    ASSERT_EQ(laid.pages.size(), 5u);
    const double widths[] = {600, 500, 500, 500, 500};  // the last page area repeats once all are used
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(laid.pages[i].width, widths[i]) << i;
}

TEST(LayoutEngine, BreakBeforeOnlyAfterContent) {
    const std::string breaking = "<subform name=\"s\" layout=\"tb\"><breakBefore targetType=\"pageArea\"/>" +
                                 block("inside", 10) + "</subform>";
    const LaidOutForm first = laid_out(form_of("layout=\"tb\"", breaking));
    EXPECT_EQ(first.pages.size(), 1u);
    const LaidOutForm later = laid_out(form_of("layout=\"tb\"", block("before", 10) + breaking));
    ASSERT_EQ(later.pages.size(), 2u);
    EXPECT_EQ(find_text(later, "inside")->page, 1u);
}

TEST(LayoutEngine, TallBlocksSplitBetweenLines) {
    // A bordered tb subform of twelve 20-point draws in 100-point areas.
    std::string rows;
    for (int i = 0; i < 12; ++i) rows += block("r" + std::to_string(i), 20);
    const std::string body = page_set(content_area(0, 0, 600, 100)) +
                             "<subform name=\"s\" layout=\"tb\" h=\"240pt\" w=\"300pt\"><border><edge/><fill><color value=\"200,200,200\"/></fill></border>" +
                             rows + "</subform>";
    const LaidOutForm laid = laid_out(form_of("layout=\"tb\"", body));
    ASSERT_EQ(laid.pages.size(), 3u);
    // A draw that ends right at a cut stays above it: r4 ends at 100.
    const std::size_t pages[] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2};
    for (int i = 0; i < 12; ++i) {
        const auto placed = find_text(laid, "r" + std::to_string(i));
        ASSERT_TRUE(placed) << i;
        EXPECT_EQ(placed->page, pages[i]) << i;
    }
    // The fill and the side edges are cut on every page; no text crosses a page's bottom.
    for (const LaidOutPage& page : laid.pages) {
        std::size_t fills = 0, lines = 0;
        for (const PageItem& item : page.items) {
            fills += item.as_fill() != nullptr;
            lines += item.as_line() != nullptr;
            if (const auto* t = item.as_text()) {
                EXPECT_LE(t->y + 0.2 * t->style.size, 100.01);
            }
        }
        EXPECT_EQ(fills, 1u);
        EXPECT_GE(lines, 2u);
        // Nothing lands above the area's top.
        for (const PageItem& item : page.items) EXPECT_GE(item.vertical_extent().first, -0.01);
    }
}

TEST(LayoutEngine, SplittingAlwaysEnds) {
    // A single 2,000-point line of text is cut through rather than moved for ever.
    const std::string huge = page_set(content_area(0, 0, 600, 700)) +
                             "<draw name=\"big\" w=\"300pt\" h=\"2000pt\"><font size=\"300pt\"/><para lineHeight=\"2000pt\"/>"
                             "<value><text>X</text></value></draw>";
    auto laid = lay_out_form(form_of("layout=\"tb\"", huge), nullptr);
    ASSERT_TRUE(laid) << laid.error().message();
    EXPECT_GE(laid->pages.size(), 2u);
    EXPECT_LE(laid->pages.size(), 4u);

    // Lower on a used area, a block whose first line would be cut at its top moves whole.
    const std::string moved = page_set(content_area(0, 0, 600, 100)) + block("first", 80) +
                              "<draw name=\"tall\" w=\"300pt\" h=\"60pt\"><para lineHeight=\"40pt\"/><value><text>aa\nbb</text></value></draw>";
    const LaidOutForm whole = laid_out(form_of("layout=\"tb\"", moved));
    ASSERT_EQ(whole.pages.size(), 2u);
    EXPECT_EQ(find_text(whole, "aa")->page, 1u);
    EXPECT_EQ(find_text(whole, "bb")->page, 1u);

    // Zero-height boxes never stall the flow.
    std::string zeros = page_set(content_area(0, 0, 600, 100));
    for (int i = 0; i < 50; ++i) zeros += "<draw name=\"z\" w=\"10pt\" h=\"0pt\"><value><rectangle><edge/></rectangle></value></draw>";
    EXPECT_EQ(laid_out(form_of("layout=\"tb\"", zeros + block("end", 10))).pages.size(), 1u);
}

TEST(LayoutEngine, LeaderRowsRepeatOnNewAreas) {
    std::string rows;
    for (int i = 0; i < 12; ++i) rows += "<row><c>" + std::to_string(i) + "</c></row>";
    const DataNode data = data_of("<form1><t>" + rows + "</t></form1>");
    const std::string body =
        page_set(content_area(0, 0, 600, 100)) +
        "<subform name=\"t\" layout=\"table\" columnWidths=\"100pt\"><overflow leader=\"head\"/>"
        "<subform name=\"head\" layout=\"row\"><draw name=\"h\" h=\"20pt\"><value><text>Head</text></value></draw></subform>"
        "<subform name=\"row\" layout=\"row\"><occur max=\"-1\"/><field name=\"c\" h=\"20pt\"/></subform></subform>";
    const XfaTemplate form = form_of("layout=\"tb\"", body);
    const LaidOutForm laid = laid_out(form, &data);
    // The header and four rows of 20 points to an area, the header repeated on each new page.
    ASSERT_EQ(laid.pages.size(), 3u);
    std::size_t heads = 0;
    for (const LaidOutPage& page : laid.pages)
        for (const PageItem& item : page.items)
            if (const auto* t = item.as_text(); t && t->text == "Head") ++heads;
    EXPECT_EQ(heads, 3u);
    EXPECT_EQ(laid.field_count, 12u);
}

TEST(LayoutEngine, MirroredLinesAndRepeatedRows) {
    const LaidOutForm mirrored = laid_out(form_of(
        "layout=\"tb\"", "<subform name=\"s\" layout=\"rl-tb\" w=\"300pt\">" + block("right", 10) + block("next", 10) + "</subform>"));
    EXPECT_EQ(find_text(mirrored, "right")->x, 36 + 250);
    EXPECT_EQ(find_text(mirrored, "next")->x, 36 + 200);

    std::string rows;
    for (int i = 0; i < 120; ++i) rows += "<row><v>" + std::to_string(i) + "</v></row>";
    const DataNode data = data_of("<form1>" + rows + "</form1>");
    const XfaTemplate form = form_of("layout=\"tb\"", "<subform name=\"row\" layout=\"tb\"><occur max=\"-1\"/>"
                                                      "<field name=\"v\" w=\"100pt\" h=\"10pt\"/></subform>");
    const LaidOutForm laid = laid_out(form, &data);
    EXPECT_EQ(laid.field_count, 50u);
    EXPECT_EQ(laid.warnings, (std::vector<std::string>{
                                 "row: the data holds 120 rows; only the first 50 are laid out (calculations see those)"}));
    const XfaWidget& last = *laid.pages.back().items.back().as_field()->widget;
    EXPECT_EQ(last.value, "49");
    EXPECT_EQ(last.som_path, "form1[0].row[49].v[0]");
}

TEST(LayoutEngine, HiddenRootAndInvisibleContent) {
    const XfaTemplate hidden = form_of("layout=\"tb\" presence=\"hidden\"",
                                       page_set(content_area(0, 0, 600, 700), block("fixed", 10)) + block("flow", 10));
    const LaidOutForm laid = laid_out(hidden);
    ASSERT_EQ(laid.pages.size(), 1u);
    EXPECT_TRUE(find_text(laid, "fixed"));
    EXPECT_FALSE(find_text(laid, "flow"));

    const LaidOutForm invisible = laid_out(form_of(
        "layout=\"tb\"", "<subform name=\"a\" presence=\"invisible\" h=\"20pt\">" + block("gone", 10) + "</subform>"
                         "<subform name=\"b\" layout=\"tb\" presence=\"invisible\">" + block("kept", 10) + "</subform>"));
    EXPECT_FALSE(find_text(invisible, "gone"));
    EXPECT_TRUE(find_text(invisible, "kept"));
}

TEST(LayoutEngine, PageNumbersAndCount) {
    const std::string footer =
        "<draw name=\"foot\" y=\"780pt\" w=\"300pt\" h=\"15pt\"><value><exData contentType=\"text/html\">"
        "<body xmlns=\"http://www.w3.org/1999/xhtml\"><p><span embed=\"#num\"/>/<span embed=\"#count\"/></p></body>"
        "</exData></value></draw>"
        "<field name=\"n\" id=\"num\" presence=\"hidden\"><event activity=\"ready\"><script>this.rawValue = xfa.layout.page(this)</script></event></field>"
        "<field name=\"c\" id=\"count\" presence=\"hidden\"><event activity=\"ready\"><script>this.rawValue = xfa.layout.pageCount()</script></event></field>";
    std::string body = page_set(content_area(0, 0, 600, 100), footer);
    for (int i = 0; i < 3; ++i) body += block("b" + std::to_string(i), 90);
    const LaidOutForm laid = laid_out(form_of("layout=\"tb\"", body));
    ASSERT_EQ(laid.pages.size(), 3u);
    for (std::size_t p = 0; p < 3; ++p) {
        std::string footer_text;
        for (const PageItem& item : laid.pages[p].items)
            if (const auto* t = item.as_text(); t && t->y > 700) footer_text += t->text;
        EXPECT_EQ(footer_text, std::to_string(p + 1) + "/3") << p;
    }
}

TEST(LayoutEngine, PageAndDepthLimits) {
    std::string many = page_set(content_area(0, 0, 600, 100));
    std::string rows;
    for (int i = 0; i < 50; ++i) rows += "<r/>";
    // 50 × 10 subforms of 100 points each: exactly 500 pages, then one more.
    const std::string outer = "<subform name=\"r\" layout=\"tb\"><occur max=\"-1\"/>";
    std::string inner;
    for (int i = 0; i < 10; ++i) inner += block("x", 100);
    const DataNode data = data_of("<form1>" + rows + "</form1>");
    const XfaTemplate exact = form_of("layout=\"tb\"", many + outer + inner + "</subform>");
    const auto five_hundred = lay_out_form(exact, &data);
    ASSERT_TRUE(five_hundred) << five_hundred.error().message();
    EXPECT_EQ(five_hundred->pages.size(), 500u);
    const XfaTemplate over = form_of("layout=\"tb\"", many + outer + inner + "</subform>" + block("more", 10));
    const auto refused = lay_out_form(over, &data);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "the form lays out to more than 500 pages");

    // The deepest nesting the reader keeps, laid out on a worker's stack.
    std::string nested;
    for (int i = 0; i < 64; ++i) nested += "<subform name=\"n\" layout=\"tb\">";
    nested += block("deep", 10);
    for (int i = 0; i < 64; ++i) nested += "</subform>";
    const XfaTemplate deep = form_of("layout=\"tb\"", nested);
    std::optional<XfaResult<LaidOutForm>> result;
    ASSERT_TRUE(base::run_on_joined_thread("layout-deep", 8 << 20, [&] { result = lay_out_form(deep, nullptr); }));
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->pages.size(), 1u);
}

TEST(LayoutEngine, ReadsTheTemplateWithoutChangingIt) {
    const XfaTemplate form = form_of("layout=\"tb\"", block("a", 10) + "<field name=\"f\" w=\"100pt\" h=\"20pt\"/>");
    const XfaTemplate copy = form;
    const DataNode data = data_of("<form1><f>value</f></form1>");
    const DataNode data_copy = data;
    const LaidOutForm laid = laid_out(form, &data);
    EXPECT_EQ(laid.field_count, 1u);
    EXPECT_EQ(count_fields(laid.pages[0]), 1u);
    EXPECT_EQ(*form.root.children[0].as_draw(), *copy.root.children[0].as_draw());
    EXPECT_EQ(*form.root.children[1].as_field(), *copy.root.children[1].as_field());
    EXPECT_EQ(data, data_copy);
}

TEST(LayoutEngine, RepeatedBlocksInFlowsAndInBlocks) {
    const DataNode data = data_of("<form1><r/><r/><r/><outer><r/><r/><r/></outer></form1>");
    const std::string repeated = "<subform name=\"r\" w=\"100pt\" h=\"20pt\"><occur max=\"-1\"/>" + block("rep", 10) + "</subform>";
    // Flowing, the positioned subform is placed once; inside a block, every occurrence is.
    const XfaTemplate form = form_of("layout=\"tb\"", repeated + "<subform name=\"outer\" layout=\"tb\" h=\"100pt\">" +
                                                          repeated + "</subform>");
    const LaidOutForm laid = laid_out(form, &data);
    std::size_t reps = 0;
    for (const PageItem& item : laid.pages.at(0).items)
        if (const auto* t = item.as_text(); t && t->text == "rep") ++reps;
    EXPECT_EQ(reps, 1u + 3u);
}

TEST(LayoutEngine, RepeatedSubformsFindTheirOwnDataNodes) {
    // Groups of two repeated subforms, a and b, whose data nodes come in any order among
    // other nodes: every instance shows its own node's value, whatever was found before.
    const auto row = [](std::string_view name) {
        return "<subform name=\"" + std::string(name) +
               "\" layout=\"tb\"><occur max=\"-1\"/><field name=\"v\" w=\"100pt\" h=\"12pt\"/></subform>";
    };
    const XfaTemplate form = form_of(
        "layout=\"tb\"", "<subform name=\"g\" layout=\"tb\"><occur max=\"-1\"/>" + row("a") + row("b") + "</subform>");
    // Each group's children in data order: a and b are rows, x is another node.
    const std::vector<std::vector<std::string>> cases = {
        {"ababa"},
        {"bbaaa"},
        {"axaxxab", "xbxa"},
        {"aaab", "baba", "ab"},
        {"ba", "aaaab", "bbba"},
    };
    for (const std::vector<std::string>& groups : cases) {
        std::string body;
        std::map<std::string, std::string> expected;  // SOM path -> value
        for (std::size_t g = 0; g < groups.size(); ++g) {
            body += "<g>";
            std::map<char, int> seen;
            for (char c : groups[g]) {
                if (c == 'x') {
                    body += "<x><v>other</v></x>";
                    continue;
                }
                const std::string index = std::to_string(seen[c]++);
                const std::string value = "g" + std::to_string(g) + c + index;
                body += std::string("<") + c + "><v>" + value + "</v></" + c + ">";
                expected["form1[0].g[" + std::to_string(g) + "]." + c + "[" + index + "].v[0]"] = value;
            }
            body += "</g>";
        }
        const DataNode data = data_of("<form1>" + body + "</form1>");
        const LaidOutForm laid = laid_out(form, &data);
        std::map<std::string, std::string> shown;
        for (const LaidOutPage& page : laid.pages)
            for (const PageItem& item : page.items)
                if (const auto* field = item.as_field(); field && field->widget)
                    shown[field->widget->som_path] = field->widget->value.value_or("(none)");
        EXPECT_EQ(shown, expected) << body;
    }
}
