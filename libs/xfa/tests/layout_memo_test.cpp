// What a layout run remembers of its measuring: alike rows share their sizes and texts their
// broken lines, and a form lays out exactly as it does when everything is measured afresh.
#include <gtest/gtest.h>

#include "layout/engine.hpp"
#include "layout_fixture.hpp"

using namespace zantorel;
using namespace zantorel::xfa;
using layout_fixture::data_of;
using layout_fixture::form_of;

namespace {

std::string captioned(std::string_view name, std::string_view caption, std::string_view size) {
    return "<field name=\"" + std::string(name) + "\" w=\"240pt\"><caption reserve=\"60pt\"><value><text>" +
           std::string(caption) + "</text></value></caption><font typeface=\"Arial\" size=\"" + std::string(size) +
           "\"/><border><edge/></border></field>";
}

// Alike rows (tb, lr-tb, positioned, table rows) and unlike ones: captions without room that
// wrap, a top caption, a check box, a growing multi-line field whose text comes from the
// data and differs between the groups, rich and plain draws, a text shrunk to fit its box,
// one text in boxes of other widths, heights, fonts and paragraphs, a page-number draw.
constexpr std::string_view kRows = R"(
<pageSet><pageArea name="Page"><contentArea x="36pt" y="36pt" w="540pt" h="300pt"/>
<medium short="612pt" long="792pt"/></pageArea></pageSet>
<subform name="group" layout="tb"><occur max="-1"/>
  <draw name="title" w="300pt" h="20pt"><value><text>Group title</text></value><font typeface="Times" size="14pt"/></draw>
  <draw name="small" w="90pt" h="14pt"><value><text>A text too long for its small box shrinks</text></value></draw>
  <subform name="same" layout="tb">
    <draw name="d" w="200pt" h="40pt"><value><text>The same words in boxes of other sizes</text></value></draw>
    <draw name="d" w="60pt" h="40pt"><value><text>The same words in boxes of other sizes</text></value></draw>
    <draw name="d" w="60pt" h="14pt"><value><text>The same words in boxes of other sizes</text></value></draw>
    <draw name="d" w="60pt" h="40pt"><value><text>The same words in boxes of other sizes</text></value><font size="8pt"/></draw>
    <draw name="d" w="60pt" h="40pt"><value><text>The same words in boxes of other sizes</text></value><para spaceAbove="3pt" hAlign="right"/></draw>
  </subform>
  <subform name="row" layout="tb"><occur max="-1"/>
    <field name="item" w="240pt" h="20pt"><caption reserve="60pt"><value><text>Item</text></value></caption>
      <font typeface="Arial" size="9pt"/><border><edge/></border></field>
    <field name="qty" w="240pt"><caption><value><text>Quantity of the goods in this row</text></value></caption>
      <font size="11pt"/></field>
    <field name="top" w="200pt"><caption placement="top"><value><text>A caption above that wraps into lines</text></value></caption></field>
    <field name="done"><ui><checkButton size="12pt"/></ui><caption reserve="40pt"><value><text>Done</text></value></caption></field>
  </subform>
  <subform name="line" layout="lr-tb" w="540pt"><occur max="-1"/>
    <field name="a" w="200pt"><caption><value><text>Left part</text></value></caption></field>
    <field name="b" w="200pt"><caption placement="right" reserve="30pt"><value><text>Right</text></value></caption></field>
    <field name="c" w="200pt"><font size="14pt"/></field>
  </subform>
  <subform name="card" w="400pt"><occur max="-1"/>
    <field name="note" x="0pt" y="0pt" w="300pt"><ui><textEdit multiLine="1"/></ui></field>
    <draw name="tag" x="310pt" y="0pt" w="80pt"><value><exData contentType="text/html"><body xmlns="http://www.w3.org/1999/xhtml"><p>Rich <b>tag</b> text</p></body></exData></value></draw>
  </subform>
  <subform name="grid" layout="table" columnWidths="100pt 200pt">
    <subform name="cells" layout="row"><occur max="-1"/>
      <field name="k"><caption><value><text>Key</text></value></caption></field>
      <draw name="v"><value><text>A value that is long enough to wrap in its column</text></value></draw>
    </subform>
  </subform>
  <draw name="pages" w="200pt" h="14pt"><value><exData contentType="text/html"><body xmlns="http://www.w3.org/1999/xhtml"><p>Page <span embed="#num"/></p></body></exData></value></draw>
</subform>
<field name="n" id="num" presence="hidden"><event activity="ready"><script>this.rawValue = xfa.layout.page(this)</script></event></field>
)";

std::string rows_data() {
    std::string data = "<form1>";
    for (int g = 0; g < 3; ++g) {
        data += "<group>";
        for (int r = 0; r < 4; ++r) data += "<row><item>I" + std::to_string(r) + "</item><qty>" + std::to_string(r) + "</qty></row>";
        data += "<line/><line/>";
        // The cards of each group hold notes of another length: their heights differ by group.
        std::string note = "word";
        for (int k = 0; k < g * 12; ++k) note += " more words";
        data += "<card><note>" + note + "</note></card><card><note>" + note + " and some</note></card>";
        data += "<grid><cells><k>1</k></cells><cells><k>2</k></cells></grid>";
        data += "</group>";
    }
    return data + "</form1>";
}

struct Laid {
    LaidOutForm form;
    LayoutCounters counters;
};

Laid laid_out(const XfaTemplate& form, const DataNode* data, MeasureReuse reuse) {
    Laid laid;
    auto result = lay_out_form_with(form, data, laid.counters, reuse);
    EXPECT_TRUE(result) << (result ? "" : result.error().message());
    if (result) laid.form = std::move(*result);
    return laid;
}

void expect_same_items(const LaidOutForm& remembered, const LaidOutForm& afresh) {
    ASSERT_EQ(remembered.pages.size(), afresh.pages.size());
    for (std::size_t p = 0; p < afresh.pages.size(); ++p) {
        const auto& got = remembered.pages[p].items;
        const auto& want = afresh.pages[p].items;
        ASSERT_EQ(got.size(), want.size()) << "page " << p;
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(got[i] == want[i]) << "page " << p << " item " << i;
    }
    EXPECT_EQ(remembered.warnings, afresh.warnings);
    EXPECT_EQ(remembered.field_count, afresh.field_count);
}

TEST(LayoutMemo, AlikeAndUnlikeRowsLayOutAsWhenMeasuredAfresh) {
    const XfaTemplate form = form_of("layout=\"tb\"", kRows);
    const DataNode data = data_of(rows_data());
    for (const DataNode* bound : {&data, static_cast<const DataNode*>(nullptr)}) {
        SCOPED_TRACE(bound ? "with data" : "without data");
        const Laid remembered = laid_out(form, bound, MeasureReuse::Remembered);
        const Laid afresh = laid_out(form, bound, MeasureReuse::Afresh);
        EXPECT_GT(remembered.counters.measure_cache_hits, 0u);
        EXPECT_EQ(afresh.counters.measure_cache_hits, 0u);
        EXPECT_GT(remembered.form.pages.size(), 1u);
        std::size_t shrunk = 0;
        for (const LaidOutPage& page : remembered.form.pages)
            for (const PageItem& item : page.items)
                if (const auto* text = item.as_text(); text && text->text.starts_with("A text") && text->style.size < 10)
                    ++shrunk;
        EXPECT_EQ(shrunk, bound ? 3u : 1u);  // one each group
        expect_same_items(remembered.form, afresh.form);
    }
}

// Two fields that differ in one value their size follows from measure apart, whichever is
// measured first, and each as it measures alone.
TEST(LayoutMemo, FieldsThatDifferInOneSizingValueAreNotMerged) {
    struct Case {
        const char* what;
        std::string first;
        std::string second;
    };
    const std::string long_caption = "<value><text>A caption long enough to wrap over lines</text></value>";
    const Case cases[] = {
        {"font size", captioned("f", "Item", "9pt"), captioned("f", "Item", "12pt")},
        {"width", "<field name=\"f\" w=\"100pt\"/>", "<field name=\"f\" w=\"101pt\"/>"},
        {"height", "<field name=\"f\" h=\"20pt\"/>", "<field name=\"f\" h=\"21pt\"/>"},
        {"minimum height", "<field name=\"f\" minH=\"30pt\"/>", "<field name=\"f\" minH=\"31pt\"/>"},
        {"margin", "<field name=\"f\"><margin topInset=\"2pt\"/></field>", "<field name=\"f\"><margin topInset=\"3pt\"/></field>"},
        {"widget margin", "<field name=\"f\"><ui><textEdit><margin bottomInset=\"1pt\"/></textEdit></ui></field>",
         "<field name=\"f\"><ui><textEdit><margin bottomInset=\"2pt\"/></textEdit></ui></field>"},
        {"multi-line", "<field name=\"f\"><ui><textEdit multiLine=\"0\"/></ui></field>",
         "<field name=\"f\"><ui><textEdit multiLine=\"1\"/></ui></field>"},
        {"widget kind", "<field name=\"f\"><ui><checkButton/></ui></field>",
         "<field name=\"f\"><ui><textEdit/></ui></field>"},
        {"check box size", "<field name=\"f\"><ui><checkButton size=\"30pt\"/></ui></field>",
         "<field name=\"f\"><ui><checkButton size=\"31pt\"/></ui></field>"},
        {"caption placement", "<field name=\"f\"><caption reserve=\"20pt\" placement=\"left\"><value><text>C</text></value></caption></field>",
         "<field name=\"f\"><caption reserve=\"20pt\" placement=\"top\"><value><text>C</text></value></caption></field>"},
        {"caption room", "<field name=\"f\"><caption reserve=\"20pt\" placement=\"top\"><value><text>C</text></value></caption></field>",
         "<field name=\"f\"><caption reserve=\"21pt\" placement=\"top\"><value><text>C</text></value></caption></field>"},
        {"caption text", "<field name=\"f\" w=\"120pt\"><caption placement=\"top\"><value><text>Short</text></value></caption></field>",
         "<field name=\"f\" w=\"120pt\"><caption placement=\"top\">" + long_caption + "</caption></field>"},
        {"caption font", "<field name=\"f\" w=\"120pt\"><caption placement=\"top\"><value><text>C</text></value><font size=\"10pt\"/></caption></field>",
         "<field name=\"f\" w=\"120pt\"><caption placement=\"top\"><value><text>C</text></value><font size=\"11pt\"/></caption></field>"},
        {"caption typeface", "<field name=\"f\" w=\"120pt\"><caption placement=\"top\">" + long_caption + "<font typeface=\"Courier\"/></caption></field>",
         "<field name=\"f\" w=\"120pt\"><caption placement=\"top\">" + long_caption + "<font typeface=\"Arial\"/></caption></field>"},
        {"caption line height", "<field name=\"f\" w=\"120pt\"><caption placement=\"top\">" + long_caption + "<para lineHeight=\"14pt\"/></caption></field>",
         "<field name=\"f\" w=\"120pt\"><caption placement=\"top\">" + long_caption + "<para lineHeight=\"15pt\"/></caption></field>"},
        {"paragraph space", "<field name=\"f\" w=\"120pt\"><caption placement=\"top\"><value><text>C</text></value></caption><para spaceAbove=\"1pt\"/></field>",
         "<field name=\"f\" w=\"120pt\"><caption placement=\"top\"><value><text>C</text></value></caption><para spaceAbove=\"2pt\"/></field>"},
        {"own text", "<field name=\"f\" w=\"100pt\"><ui><textEdit multiLine=\"1\"/></ui><value><text>one</text></value></field>",
         "<field name=\"f\" w=\"100pt\"><ui><textEdit multiLine=\"1\"/></ui><value><text>one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen</text></value></field>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const XfaTemplate form = form_of("layout=\"tb\"", c.first + c.second);
        ASSERT_EQ(form.root.children.size(), 2u);
        const auto measure = [&](LayoutState& state, std::size_t i) {
            return measure_node(state, form.root.children[i], 300, LayoutContext::root(), 1);
        };
        LayoutState fresh_first, fresh_second;
        fresh_first.reuse_measures = fresh_second.reuse_measures = false;
        fresh_first.form = fresh_second.form = &form;
        const MeasuredSize first = measure(fresh_first, 0), second = measure(fresh_second, 1);
        EXPECT_NE(first, second);
        for (const bool second_first : {false, true}) {
            LayoutState state;
            state.form = &form;
            if (second_first) {
                EXPECT_EQ(measure(state, 1), second);
            }
            EXPECT_EQ(measure(state, 0), first);
            EXPECT_EQ(measure(state, 1), second);
            EXPECT_EQ(measure(state, 0), first);
            EXPECT_GT(state.measure_cache_hits, 0u);
        }
    }
}

// The same growing field in two rows whose data differs, and the same field under parents
// of other fonts: each measures as it does alone.
TEST(LayoutMemo, DataAndInheritedSettingsKeepRowsApart) {
    const XfaTemplate form = form_of("layout=\"tb\"",
                                     "<subform name=\"row\" layout=\"tb\"><occur max=\"-1\"/><field name=\"note\" w=\"100pt\">"
                                     "<ui><textEdit multiLine=\"1\"/></ui></field></subform>");
    const DataNode data = data_of(
        "<form1><row><note>short</note></row><row><note>a note long enough to need many more lines than three in a "
        "box of a hundred points, and then some more words</note></row></form1>");
    const SubformNode& row = *form.root.children.at(0).as_subform();
    const TemplateNode& note = row.children.at(0);
    const auto measure = [&](LayoutState& state, std::string path, double size) {
        LayoutContext context = LayoutContext::root();
        context.som_path = std::move(path);
        context.font.size = size;
        return measure_node(state, note, 300, context, 2);
    };
    const auto alone = [&](std::string path, double size) {
        LayoutState state;
        state.form = &form;
        state.data_root = &data;
        state.reuse_measures = false;
        return measure(state, std::move(path), size);
    };
    LayoutState state;
    state.form = &form;
    state.data_root = &data;
    const struct {
        std::string path;
        double size;
    } rows[] = {{"form1[0].row[0]", 10}, {"form1[0].row[1]", 10}, {"form1[0].row[0]", 12}, {"form1[0].row[0]", 10}};
    for (const auto& r : rows) EXPECT_EQ(measure(state, r.path, r.size), alone(r.path, r.size)) << r.path << " " << r.size;
    EXPECT_NE(alone(rows[0].path, 10), alone(rows[1].path, 10));
    EXPECT_NE(alone(rows[0].path, 10), alone(rows[0].path, 12));
    EXPECT_EQ(state.measure_cache_hits, 1u);
}

}  // namespace
