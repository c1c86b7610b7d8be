// Natural sizes of template nodes: widths, growing heights, line flow, tables, caption
// room, occurrences, unique names, the cache and the limits; white space trimmed with a
// shortcut as the base trim trims it.
#include <gtest/gtest.h>

#include <cmath>

#include "layout/measure.hpp"
#include "layout/white_space.hpp"
#include "layout_fixture.hpp"
#include "zantorel/base/detached_thread.hpp"
#include "zantorel/xfa/paths.hpp"

using namespace zantorel;
using namespace zantorel::xfa;
using layout_fixture::data_of;
using layout_fixture::form_of;

namespace {

struct Measured {
    XfaTemplate form;
    LayoutState state;

    explicit Measured(XfaTemplate t) : form(std::move(t)) { state.form = &form; }
    const TemplateNode& child(std::size_t i) const { return form.root.children.at(i); }
    MeasuredSize of(std::size_t i, double available) {
        return measure_node(state, child(i), available, context(), 1);
    }
    LayoutContext context() const {
        LayoutContext ctx = LayoutContext::root();
        ctx.som_path = "form1[0]";
        return ctx;
    }
};

}  // namespace

TEST(MeasureWidths, NaturalWidthNeverPassesTheAvailable) {
    Measured m(form_of("", "<subform name=\"s\"><margin leftInset=\"5pt\" rightInset=\"7pt\"/>"
                           "<field name=\"a\" x=\"10pt\" w=\"100pt\" h=\"10pt\"/>"
                           "<field name=\"b\" x=\"200pt\" w=\"50pt\" h=\"10pt\"/></subform>"
                           "<subform name=\"t\" minW=\"300pt\"><field name=\"a\" x=\"10pt\" w=\"100pt\"/></subform>"
                           "<subform name=\"u\" maxW=\"0pt\" maxH=\"0pt\"><field name=\"a\" w=\"100pt\" h=\"30pt\"/></subform>"
                           "<subform name=\"v\" maxW=\"40pt\"><field name=\"a\" w=\"100pt\" h=\"30pt\"/></subform>"));
    EXPECT_EQ(m.of(0, 500).width, 262);
    EXPECT_EQ(m.of(0, 200).width, 200);
    EXPECT_EQ(m.of(1, 50).width, 300);
    EXPECT_EQ(m.of(2, 500), (MeasuredSize{100, 30}));  // zero maxima are ignored
    EXPECT_EQ(m.of(3, 500).width, 40);
    // A not-a-number width keeps the other operand.
    const MeasuredSize nan = m.of(0, std::nan(""));
    EXPECT_FALSE(std::isnan(nan.height));
}

TEST(MeasureLines, WrapWithTheirTolerance) {
    for (const auto& [third, lines] : {std::pair{"100.04", 1}, std::pair{"100.06", 2}}) {
        Measured m(form_of("", std::string("<subform name=\"s\" layout=\"lr-tb\">"
                                           "<field name=\"a\" w=\"100pt\" h=\"10pt\"/><field name=\"b\" w=\"100pt\" h=\"12pt\"/>"
                                           "<field name=\"c\" w=\"") +
                                   third + "pt\" h=\"10pt\"/><draw name=\"gone\" w=\"5pt\" h=\"99pt\" presence=\"hidden\"/></subform>"));
        const SubformNode& s = *m.child(0).as_subform();
        const LineFlow flow = flow_line_children(m.state, s.children, 300, m.context(), 1);
        ASSERT_EQ(flow.placements.size(), 3u);
        EXPECT_EQ(flow.height, lines == 1 ? 12 : 22) << third;
        EXPECT_EQ(flow.placements[2].x, lines == 1 ? 200 : 0);
        EXPECT_EQ(m.of(0, 300).height, lines == 1 ? 12 : 22);
    }
}

TEST(MeasureFields, HeightsGrowWithContent) {
    const std::string five_lines = "one\ntwo\nthree\nfour\nfive";
    Measured m(form_of("", "<field name=\"notes\" w=\"200pt\"><ui><textEdit multiLine=\"1\"/></ui>"
                           "<font size=\"10pt\"/></field>"
                           "<field name=\"single\" w=\"200pt\"><font size=\"10pt\"/>"
                           "<margin topInset=\"1pt\" bottomInset=\"2pt\"/></field>"
                           "<field name=\"check\" w=\"20pt\"><ui><checkButton/></ui><font size=\"12pt\"/></field>"
                           "<field name=\"top\" w=\"200pt\"><font size=\"10pt\"/><caption placement=\"top\" reserve=\"20pt\">"
                           "<value><text>Label</text></value></caption></field>"
                           "<field name=\"side\" w=\"200pt\"><font size=\"10pt\"/><caption reserve=\"50pt\"><value><text>"
                           "a\nb\nc</text></value></caption></field>"));
    EXPECT_NEAR(m.of(0, 500).height, 3 * 11.5 + 4, 1e-9);
    EXPECT_NEAR(m.of(1, 500).height, 11.5 + 4 + 3, 1e-9);
    EXPECT_NEAR(m.of(2, 500).height, 13.8, 1e-9);
    EXPECT_NEAR(m.of(3, 500).height, 15.5 + 20, 1e-9);
    EXPECT_NEAR(m.of(4, 500).height, 3 * 11.5, 1e-9);  // the caption's lines are taller

    const DataNode data = data_of("<form1><notes>" + five_lines + "</notes></form1>");
    m.state.data_root = &data;
    EXPECT_NEAR(m.of(0, 500).height, 5 * 11.5 + 4, 1e-9);
}

TEST(MeasureContainers, FlowingSubformsIgnoreTheirMinimumHeight) {
    Measured m(form_of("", "<subform name=\"flow\" layout=\"tb\" minH=\"300pt\"><draw name=\"d\" w=\"10pt\" h=\"100pt\"/></subform>"
                           "<subform name=\"pos\" minH=\"300pt\"><draw name=\"d\" w=\"10pt\" h=\"100pt\"/></subform>"
                           "<subform name=\"anchored\"><draw name=\"d\" y=\"50pt\" w=\"10pt\" h=\"100pt\" anchorType=\"bottomLeft\"/></subform>"));
    EXPECT_EQ(m.of(0, 400).height, 100);
    EXPECT_EQ(m.of(1, 400).height, 300);
    EXPECT_EQ(m.of(2, 400).height, 50);
}

TEST(MeasureTables, ColumnsAndSpans) {
    Measured m(form_of("", "<subform name=\"t\" layout=\"table\">"
                           "<subform name=\"r\" layout=\"row\"><field name=\"a\"/><field name=\"b\"/><field name=\"c\"/>"
                           "<field name=\"d\"/></subform>"
                           "<subform name=\"r\" layout=\"row\"><field name=\"a\"/><field name=\"b\"/><field name=\"c\"/>"
                           "<field name=\"d\" colSpan=\"2\"><font size=\"20pt\"/></field></subform></subform>"
                           "<subform name=\"fixed\" layout=\"table\" columnWidths=\"30pt 40pt\"/>"));
    const SubformNode& table = *m.child(0).as_subform();
    const std::vector<double> columns = table_column_widths(table, 400);
    EXPECT_EQ(columns, (std::vector<double>{100, 100, 100, 100}));
    const RowLayout row = lay_out_row_cells(m.state, *table.children[1].as_subform(), columns, 400, m.context(), 2);
    ASSERT_EQ(row.cells.size(), 4u);
    EXPECT_EQ(row.cells[3], (RowCell{3, 300, 0, 100, 1.15 * 20 + 4}));
    EXPECT_NEAR(m.of(0, 400).height, 15.5 + 27, 1e-9);
    EXPECT_EQ(m.of(1, 400).width, 70);
    EXPECT_EQ(table_column_widths(*m.child(1).as_subform(), 400), (std::vector<double>{30, 40}));
}

TEST(MeasureCaptions, RoomByPlacement) {
    Measured m(form_of("", "<field name=\"a\"><caption><value><text>Name</text></value></caption></field>"
                           "<field name=\"b\"><caption placement=\"top\"><value><text>Name</text></value></caption></field>"
                           "<field name=\"c\"><caption><value><text>  </text></value></caption></field>"
                           "<field name=\"d\"><caption reserve=\"0pt\"/></field>"
                           "<field name=\"e\"><ui><button/></ui><caption><value><text>Go</text></value></caption></field>"
                           "<field name=\"f\"><caption placement=\"inline\" presence=\"hidden\"><value><text>X</text></value></caption></field>"));
    const LayoutContext ctx = LayoutContext::root();
    const auto left = caption_reserve(*m.child(0).as_field(), 300, ctx);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->placement, CaptionPlacement::Left);
    EXPECT_NEAR(left->room, 24, 1e-9);  // four Courier characters at 10 points
    const auto top = caption_reserve(*m.child(1).as_field(), 300, ctx);
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->room, 11.5, 1e-9);
    EXPECT_FALSE(caption_reserve(*m.child(2).as_field(), 300, ctx));
    ASSERT_TRUE(caption_reserve(*m.child(3).as_field(), 300, ctx));
    EXPECT_FALSE(caption_reserve(*m.child(4).as_field(), 300, ctx));
    EXPECT_FALSE(caption_reserve(*m.child(5).as_field(), 300, ctx));
}

// The run resolves each container once and each field by its last step: every path finds
// the node and data path that resolving it whole from the root finds, through areas,
// unnamed subforms, names with dots, "#" steps, missing data and a path asked twice.
TEST(MeasureBinding, ResolvedContainersAgreeWithWholePaths) {
    Measured m(form_of("", "<area name=\"box\"><field name=\"inner\"/></area>"
                           "<subform><subform name=\"deep\"><field name=\"leaf\"/></subform></subform>"
                           "<subform name=\"row\"><occur max=\"-1\"/><field name=\"a\"/>"
                           "<subform name=\"sub\"><field name=\"b\"/></subform></subform>"
                           "<subform name=\"x.y\"><field name=\"z\"/></subform>"
                           "<subform name=\"box\"><field name=\"shadowed\"/></subform>"));
    const DataNode data = data_of("<form1><inner>in</inner><deep><leaf>lf</leaf></deep>"
                                  "<row><a>r0</a><sub><b>b0</b></sub></row><row><a>r1</a><sub><b>b1</b></sub></row>"
                                  "<x><y><z>dotted</z></y></x><box><shadowed>s</shadowed></box></form1>");
    m.state.data_root = &data;
    for (const std::string path :
         {"form1[0]", "form1[0].box[0].inner[0]", "form1[0].deep[0].leaf[0]", "form1[0].row[1].a[0]",
          "form1[0].row[1].sub[0].b[0]", "form1[0].row[0].sub[0].b[0]", "form1[0].row[2].a[0]",
          "form1[0].x.y[0].z[0]", "form1[0].box[0].shadowed[0]", "form1[0].#subform[0].deep[0].leaf[0]",
          "form1[0].row[1].a[0]", "other[0].row[0].a[0]", "form1[0].nothing[0].a[0]", "form1[0].row[0].", ""}) {
        SCOPED_TRACE(path);
        const DataPath whole = XfaForm::node_at_path(m.form, path);
        EXPECT_EQ(bound_data_path(m.state, path), whole);
        EXPECT_EQ(bound_data(m.state, path), data.reach(whole));
    }
    EXPECT_EQ(bound_data(m.state, "form1[0].row[1].sub[0].b[0]")->value, "b1");
    EXPECT_EQ(bound_data(m.state, "form1[0].box[0].inner[0]")->value, "in");
    m.state.data_root = nullptr;
    EXPECT_EQ(bound_data(m.state, "form1[0].row[0].a[0]"), nullptr);
}

TEST(MeasureOccurrences, DataCountsWithinTheirLimits) {
    Measured m(form_of("", "<subform name=\"row\" layout=\"tb\"><occur max=\"-1\"/><field name=\"x\" h=\"10pt\"/></subform>"
                           "<subform name=\"capped\"><occur max=\"3\" initial=\"2\"/></subform>"
                           "<subform name=\"single\"><occur initial=\"4\"/></subform>"
                           "<subform name=\"missing\"><occur max=\"-1\" initial=\"2\"/></subform>"));
    std::string rows;
    for (int i = 0; i < 120; ++i) rows += "<row><x>" + std::to_string(i) + "</x></row>";
    const DataNode data = data_of("<form1>" + rows + "<capped/><capped/><capped/><capped/><capped/></form1>");
    const std::string path = "form1[0]";
    EXPECT_EQ(occurrence_count(m.state, NodeRef::of(m.child(0)), path), 1u);  // nothing bound without data
    m.state.data_root = &data;
    EXPECT_EQ(occurrence_count(m.state, NodeRef::of(m.child(0)), path), 50u);
    EXPECT_EQ(occurrence_count(m.state, NodeRef::of(m.child(1)), path), 3u);
    EXPECT_EQ(occurrence_count(m.state, NodeRef::of(m.child(2)), path), 1u);  // occur max 1 by default
    EXPECT_EQ(occurrence_count(m.state, NodeRef::of(m.child(3)), path), 2u);
    // The parent's height counts each child's occurrences.
    Measured whole(form_of("layout=\"tb\"", "<subform name=\"row\" layout=\"tb\"><occur max=\"-1\"/>"
                                            "<field name=\"x\" h=\"10pt\"/></subform>"));
    whole.state.data_root = &data;
    EXPECT_EQ(measure_node(whole.state, NodeRef{TemplateNodeKind::Subform, &whole.form.root}, 300,
                           LayoutContext::root(), 0)
                  .height,
              500);
}

TEST(MeasureNames, UniqueAndClean) {
    LayoutState state;
    const std::pair<const char*, const char*> cases[] = {
        {"a.b", "a_b"},   {"a.b", "a_b_2"}, {"a_b", "a_b_3"},      {"", "field"},
        {"\x01\x7F", "field_2"}, {" x ", "x"}, {"t\xC2\x85" "ab", "tab"}, {"x", "x_2"},
    };
    for (const auto& [name, unique] : cases) EXPECT_EQ(unique_field_name(state, name), unique) << name;
}

TEST(MeasureNames, TrimmedAsTheBaseTrimTrims) {
    // Ends of every kind: visible ASCII, ASCII white space, control bytes that are not white
    // space, Unicode spaces (NEL, NBSP, U+3000), a lone continuation byte, a cut sequence.
    const std::string_view cases[] = {
        "", "a", " ", "item", " item", "item ", "\titem\n", "\x1Fitem\x7F", "\x0Bx\x0C", "\x0Ex\x08",
        "\xC2\x85x", "x\xC2\x85", "\xC2\xA0x\xC2\xA0", "x\xE3\x80\x80", "\xE3\x80\x80", "a\x85", "\x85" "a",
        "a\xC2", "\xC2" "a", "a \xC2\xA0", "\xC2\xA0 a b",
    };
    for (const std::string_view text : cases) {
        const std::string_view fast = trim_white_space_fast(text);
        const std::string_view base = base::trim_white_space(text);
        EXPECT_EQ(fast, base) << testing::PrintToString(std::string(text));
        EXPECT_EQ(fast.data() - text.data(), base.data() - text.data()) << testing::PrintToString(std::string(text));
    }
}

TEST(MeasureCache, HitsForTheSameSettingsOnly) {
    Measured m(form_of("", "<subform name=\"s\" layout=\"tb\"><draw name=\"d\"><value><text>Some words here</text></value></draw></subform>"));
    const MeasuredSize first = m.of(0, 100);
    EXPECT_EQ(m.state.measure_cache_hits, 0u);
    EXPECT_EQ(m.of(0, 100), first);
    EXPECT_EQ(m.state.measure_cache_hits, 1u);
    LayoutContext bigger = m.context();
    bigger.font.size = 20;
    const MeasuredSize large = measure_node(m.state, m.child(0), 100, bigger, 1);
    EXPECT_EQ(m.state.measure_cache_hits, 1u);
    EXPECT_GT(large.height, first.height);
    m.of(0, 100.0000001);
    EXPECT_EQ(m.state.measure_cache_hits, 1u);
}

TEST(MeasureLimits, StepsAndDepthEndMeasuringEarly) {
    Measured m(form_of("", "<subform name=\"s\" w=\"40pt\"><draw name=\"d\" w=\"10pt\" h=\"100pt\"/></subform>"));
    m.state.measure_steps = kMaxMeasureSteps;
    EXPECT_EQ(m.of(0, 100), (MeasuredSize{40, 0}));
    EXPECT_FALSE(check_layout_steps(m.state));
    LayoutState fresh;
    fresh.form = &m.form;
    EXPECT_EQ(measure_node(fresh, m.child(0), 100, LayoutContext::root(), 65), (MeasuredSize{40, 0}));
    EXPECT_EQ(measure_node(fresh, m.child(0), 100, LayoutContext::root(), 64), (MeasuredSize{40, 100}));

    // The deepest template the reader keeps measures on a worker's stack under ASan.
    std::string nested;
    for (int i = 0; i < 70; ++i) nested += "<subform name=\"n\" layout=\"tb\">";
    nested += "<draw name=\"d\" h=\"7pt\"/>";
    for (int i = 0; i < 70; ++i) nested += "</subform>";
    const XfaTemplate deep = form_of("layout=\"tb\"", nested);
    MeasuredSize size;
    ASSERT_TRUE(base::run_on_joined_thread("measure-deep", 8 << 20, [&] {
        LayoutState state;
        state.form = &deep;
        size = measure_node(state, NodeRef{TemplateNodeKind::Subform, &deep.root}, 300, LayoutContext::root(), 0);
    }));
    EXPECT_EQ(size.height, 0);  // the draw lies below the depth that is measured
}
