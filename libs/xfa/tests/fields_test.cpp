// Field and draw properties: lengths, colours, borders, fills, common properties, widget
// kinds, choice lists and their saved values, scripts, fonts and paragraphs.
#include <gtest/gtest.h>

#include "template_snippet.hpp"
#include "zantorel/xfa/template_readers.hpp"

using namespace zantorel::xfa;
using template_snippet::Snippet;

namespace {

FieldNode field_of(const std::string& text, Warnings& warnings) {
    const Snippet snippet(text);
    return read_field(snippet.root(), warnings);
}

FieldNode field_of(const std::string& text) {
    Warnings warnings;
    return field_of(text, warnings);
}

std::string items(int count) {
    std::string text = "<items>";
    for (int i = 0; i < count; ++i) text += "<text>i" + std::to_string(i) + "</text>";
    return text + "</items>";
}

}  // namespace

TEST(ParseMeasurement, ReadsANumberAndItsUnit) {
    const struct {
        const char* text;
        std::optional<double> points;
    } cases[] = {
        {"72", 72},          {"1in", 72},         {" 2.54 cm ", 72},        {"10mm", 28.346456692913385},
        {"-3pt", -3},        {"4px", 3},          {"1pc", 12},              {"10 pt", 10},
        {"1000in", 72000},   {"2000in", 100000},   {"-2000in", -100000}, {".5in", 36},           {"+1in", 72},
        {"1e2", std::nullopt}, {"50%", std::nullopt}, {"12PT", std::nullopt}, {"pt", std::nullopt},
        {"", std::nullopt},  {"1 in x", std::nullopt}, {"- 3", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto points = parse_measurement(c.text);
        ASSERT_EQ(points.has_value(), c.points.has_value()) << c.text;
        if (points) {
            EXPECT_NEAR(*points, *c.points, 1e-9) << c.text;
        }
    }
}

TEST(ParseColor, ReadsThreeComponents) {
    EXPECT_EQ(parse_color("0,0,255"), (XfaColor{0, 0, 1}));
    EXPECT_EQ(parse_color("0, 128 ,255"), (XfaColor{0, 128.0 / 255, 1}));
    EXPECT_EQ(parse_color("300,-5,0"), (XfaColor{1, 0, 0}));
    EXPECT_EQ(parse_color("255,255,255,0"), (XfaColor{1, 1, 1}));
    EXPECT_EQ(parse_color("255,255"), std::nullopt);
    EXPECT_EQ(parse_color("red,0,0"), std::nullopt);
}

TEST(Borders, DistributeTheirEdges) {
    const Snippet one("<border><edge thickness=\"2pt\" stroke=\"dashDot\"><color value=\"255,0,0\"/></edge></border>");
    const XfaBorder b1 = *read_border(one.root());
    EXPECT_EQ(b1.top, b1.left);
    EXPECT_DOUBLE_EQ(b1.bottom.thickness, 2);
    EXPECT_EQ(b1.right.stroke, StrokeKind::Dashed);
    EXPECT_EQ(b1.top.color, (XfaColor{1, 0, 0}));

    const Snippet two("<border presence=\" hidden \"><edge thickness=\"1\"/><edge thickness=\"-1\" presence=\"invisible\"/>"
                      "<fill presence=\"invisible\"/></border>");
    const XfaBorder b2 = *read_border(two.root());
    EXPECT_DOUBLE_EQ(b2.top.thickness, 1);
    EXPECT_DOUBLE_EQ(b2.bottom.thickness, 1);
    EXPECT_DOUBLE_EQ(b2.left.thickness, 0);
    EXPECT_EQ(b2.right.presence, Presence::Invisible);
    EXPECT_EQ(b2.presence, Presence::Hidden);
    EXPECT_EQ(b2.fill, std::nullopt);

    const Snippet three("<border><edge stroke=\"dotted\"/><edge stroke=\"etched\"/><edge thickness=\"x\" stroke=\"Dotted\"/>"
                        "<fill/><corner/></border>");
    const XfaBorder b3 = *read_border(three.root());
    EXPECT_EQ(b3.top.stroke, StrokeKind::Dotted);
    EXPECT_EQ(b3.left.stroke, StrokeKind::Raised);
    EXPECT_EQ(b3.bottom.stroke, StrokeKind::Solid);
    EXPECT_DOUBLE_EQ(b3.bottom.thickness, 0.5);
    EXPECT_EQ(b3.fill, (XfaColor{1, 1, 1}));

    const Snippet none("<border/>");
    const XfaBorder b0 = *read_border(none.root());
    EXPECT_EQ(b0.top, XfaEdge{});
    EXPECT_EQ(b0.left, (XfaEdge{0.5, {}, Presence::Visible, StrokeKind::Solid}));
    EXPECT_EQ(read_border(XmlNode()), std::nullopt);

    const Snippet five("<border><edge thickness=\"1\"/><edge thickness=\"2\"/><edge thickness=\"3\"/>"
                       "<edge thickness=\"4\"/><edge thickness=\"5\"/></border>");
    const XfaBorder b5 = *read_border(five.root());
    EXPECT_DOUBLE_EQ(b5.left.thickness, 4);
}

TEST(ReadCommon, ReadsWhatEveryNodeShares) {
    const Snippet node(
        "<draw xmlns:p=\"urn:p\" p:name=\"prefixed\" id=\"\" x=\"1in\" w=\"bad\" minH=\"-2\" colSpan=\" 200 \""
        " presence=\" inactive \" anchorType=\"middleCenter\"><margin topInset=\"1\" leftInset=\"-2mm\"/>"
        "<font typeface=\" Arial \" size=\"0\" weight=\"normal\" underline=\"2\"><fill><color value=\"0,0,255\"/></fill></font>"
        "<para hAlign=\" justifyAll \" vAlign=\"Middle\" lineHeight=\"0\" marginLeft=\"-4\" textIndent=\"x\"/></draw>");
    const TemplateCommon c = read_common(node.root());
    EXPECT_EQ(c.name, std::nullopt);  // a prefixed attribute is not seen
    EXPECT_EQ(c.id, "");
    EXPECT_EQ(c.x, 72);
    EXPECT_EQ(c.w, std::nullopt);
    EXPECT_EQ(c.min_h, -2);
    EXPECT_EQ(c.col_span, 64u);
    EXPECT_EQ(c.presence, Presence::Inactive);
    EXPECT_EQ(c.anchor, (Anchor{0.5, 0.5}));
    EXPECT_EQ(c.margin.top, 1);
    EXPECT_NEAR(c.margin.left, -5.669, 0.001);
    EXPECT_EQ(c.font.typeface, "Arial");
    EXPECT_EQ(c.font.size, std::nullopt);
    EXPECT_EQ(c.font.bold, false);
    EXPECT_EQ(c.font.italic, std::nullopt);
    EXPECT_EQ(c.font.underline, true);
    EXPECT_EQ(c.font.color, (XfaColor{0, 0, 1}));
    EXPECT_EQ(c.para.h_align, HAlign::Justify);
    EXPECT_EQ(c.para.v_align, std::nullopt);
    EXPECT_EQ(c.para.line_height, std::nullopt);
    EXPECT_EQ(c.para.margin_left, -4);
    EXPECT_EQ(c.para.text_indent, std::nullopt);
    EXPECT_FALSE(c.border);

    const struct {
        const char* span;
        std::uint32_t value;
    } spans[] = {{"-1", 1}, {"0", 1}, {"x", 1}, {"+3", 3}, {"99999999999999999999999", 64}};
    for (const auto& s : spans) {
        const Snippet one("<field colSpan=\"" + std::string(s.span) + "\"/>");
        EXPECT_EQ(read_common(one.root()).col_span, s.value) << s.span;
    }
    const struct {
        const char* text;
        Anchor anchor;
    } anchors[] = {{"topLeft", {0, 0}}, {"bottomRight", {1, 1}}, {"middleLeft", {0, 0.5}}, {"topCenter", {0.5, 0}}, {"odd", {0, 0}}};
    for (const auto& a : anchors) EXPECT_EQ(read_anchor(a.text), a.anchor) << a.text;
}

TEST(ReadField, DecidesTheWidgetFromItsUi) {
    const struct {
        const char* ui;
        WidgetKind kind;
    } cases[] = {
        {"", WidgetKind::TextEdit},
        {"<ui><picture>date{MM/DD}</picture><extras/></ui>", WidgetKind::TextEdit},
        {"<ui><extras/><dateTimeEdit/></ui>", WidgetKind::DateTimeEdit},
        {"<ui><gadget/><textEdit/></ui>", WidgetKind::Other},
        {"<ui><choiceList/></ui>", WidgetKind::ChoiceList},
        {"<ui><passwordEdit/></ui>", WidgetKind::PasswordEdit},
    };
    for (const auto& c : cases)
        EXPECT_EQ(field_of("<field>" + std::string(c.ui) + "</field>").widget, c.kind) << c.ui;

    const FieldNode check = field_of(
        "<field access=\"nonInteractive\"><ui><checkButton size=\"10pt\" shape=\"round\"><border><edge/></border>"
        "<margin topInset=\"2\"/></checkButton><picture> num{z9} </picture></ui>"
        "<assist><toolTip>  Tip  </toolTip></assist></field>");
    EXPECT_EQ(check.widget, WidgetKind::CheckButton);
    EXPECT_EQ(check.button_size, 10);
    EXPECT_TRUE(check.round_shape);
    EXPECT_TRUE(check.widget_border);
    EXPECT_EQ(check.widget_margin.top, 2);
    EXPECT_EQ(check.picture, "num{z9}");
    EXPECT_EQ(check.tool_tip, "Tip");
    EXPECT_EQ(check.access, Access::NonInteractive);
    EXPECT_FALSE(check.list_box);

    const struct {
        const char* open;
        bool list_box, multi_select;
    } lists[] = {{"multiSelect", true, true}, {"always", true, false}, {"onEntry", false, false}, {"", false, false}};
    for (const auto& l : lists) {
        const FieldNode f = field_of("<field><ui><choiceList open=\"" + std::string(l.open) + "\" textEntry=\"1\"/></ui></field>");
        EXPECT_EQ(f.list_box, l.list_box) << l.open;
        EXPECT_EQ(f.multi_select, l.multi_select) << l.open;
        EXPECT_TRUE(f.text_entry);
    }

    const FieldNode text = field_of(
        "<field><ui><textEdit multiLine=\"1\"/></ui><value><decimal/><text maxChars=\" 12 \"/></value></field>");
    EXPECT_TRUE(text.multi_line);
    EXPECT_TRUE(text.numeric);
    EXPECT_EQ(text.max_chars, 12u);
    for (const char* max : {"0", "-1", "x"})
        EXPECT_EQ(field_of("<field><value><text maxChars=\"" + std::string(max) + "\"/></value></field>").max_chars,
                  std::nullopt);
    EXPECT_FALSE(field_of("<field><ui><textEdit multiLine=\"yes\"/></ui></field>").multi_line);
    EXPECT_TRUE(field_of("<field><ui><numericEdit/></ui></field>").numeric);
}

TEST(ReadField, ReadsChoiceListItemsWithinTheirLimit) {
    const FieldNode both = field_of(
        "<field><ui><choiceList/></ui><items><text>Alpha</text><text>Beta</text><text>Gamma</text></items>"
        "<items save=\"1\"><text>a</text><text>b</text></items></field>");
    EXPECT_EQ(both.display_items, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(both.save_items, (std::vector<std::string>{"a", "b", "Gamma"}));

    const FieldNode hidden = field_of("<field><items presence=\"hidden\"><float> 1 </float></items></field>");
    EXPECT_EQ(hidden.display_items, (std::vector<std::string>{" 1 "}));
    EXPECT_TRUE(hidden.save_items.empty());

    Warnings warnings;
    const FieldNode big = field_of("<field name=\"list\">" + items(1001) + "<items save=\"1\">" + items(1001).substr(7) +
                                       "</field>",
                                   warnings);
    EXPECT_EQ(big.display_items.size(), 1000u);
    EXPECT_EQ(big.save_items.size(), 1000u);
    EXPECT_EQ(warnings, (Warnings{"the choice list list has more than 1000 items; the rest are left out"}));

    Warnings unnamed;
    field_of("<field>" + items(1001) + "</field>", unnamed);
    EXPECT_EQ(unnamed, (Warnings{"a choice list has more than 1000 items; the rest are left out"}));
    Warnings empty_name;
    field_of("<field name=\"\">" + items(1001) + "</field>", empty_name);
    EXPECT_EQ(empty_name, (Warnings{"the choice list  has more than 1000 items; the rest are left out"}));
    Warnings full(100, "w");
    field_of("<field>" + items(1001) + "</field>", full);
    EXPECT_EQ(full.size(), 100u);
    EXPECT_TRUE(field_of("<field>" + items(1000) + "</field>", unnamed).display_items.size() == 1000);
}

TEST(ReadField, ReadsScriptsAndTheValidateMessage) {
    std::string events;
    for (int i = 0; i < 64; ++i) events += i % 2 ? "<event activity=\"exit\"><script>s</script></event>" : "<event/>";
    events += "<event activity=\"late\"><script>never</script></event>";
    const FieldNode many = field_of("<field>" + events + "</field>");
    EXPECT_EQ(many.events.size(), 32u);

    const FieldNode f = field_of(
        "<field><event><script contentType=\"application/x-JavaScript\">  go()  </script></event>"
        "<event activity=\"change\"><script contentType=\"application/x-formcalc\">1</script></event>"
        "<calculate><script>a + b</script></calculate>"
        "<validate><script>$ > 0</script><message><text name=\"nullTest\">Fill it</text>"
        "<text name=\"scriptTest\"> Positive please </text></message></validate></field>");
    ASSERT_EQ(f.events.size(), 2u);
    EXPECT_EQ(f.events[0], (XfaScript{"click", "go()", false}));
    EXPECT_EQ(f.events[1], (XfaScript{"change", "1", true}));
    EXPECT_EQ(f.calculate, (XfaScript{"calculate", "a + b", true}));
    EXPECT_EQ(f.validate->trigger, "validate");
    EXPECT_EQ(f.validate_message, "Positive please");
    const FieldNode first_text =
        field_of("<field><validate><message><text>  </text><text>second</text></message></validate></field>");
    EXPECT_EQ(first_text.validate_message, std::nullopt);
    EXPECT_FALSE(first_text.validate);
}

TEST(SavedValues, MapDisplayTextsToSaveTexts) {
    FieldNode multi;
    multi.widget = WidgetKind::ChoiceList;
    multi.multi_select = true;
    multi.display_items = {"Alpha", "Beta"};
    multi.save_items = {"a", "b"};
    EXPECT_EQ(field_saved_value(multi, "Alpha\n Beta \n\nAlpha"), "a\nb");
    EXPECT_EQ(field_saved_value(multi, "a"), "a");
    EXPECT_EQ(field_saved_value(multi, "Gamma"), "Gamma");
    FieldNode single = multi;
    single.multi_select = false;
    EXPECT_EQ(field_saved_value(single, "\n Beta \nAlpha"), "b");
    EXPECT_EQ(field_saved_value(single, ""), "");
    FieldNode text;
    EXPECT_EQ(field_saved_value(text, "Alpha\nBeta"), "Alpha\nBeta");
    EXPECT_EQ(item_saved_value(multi, "Beta"), "b");
}

TEST(ExclGroup, ReadsItsMembersAndOwnProperties) {
    Warnings warnings;
    const Snippet group(
        "<exclGroup name=\"g\" layout=\"lr-tb\"><field name=\"a\"/><draw/><field name=\"b\"/>"
        "<assist><toolTip>Pick</toolTip></assist><event activity=\"click\"><script>x</script></event></exclGroup>");
    const ExclGroupNode g = read_excl_group(group.root(), warnings);
    EXPECT_EQ(g.layout, LayoutKind::LrTb);
    ASSERT_EQ(g.fields.size(), 2u);
    EXPECT_EQ(g.fields[1].common.name, "b");
    EXPECT_EQ(g.tool_tip, "Pick");
    EXPECT_EQ(g.events.size(), 1u);
}

TEST(FontsAndParagraphs, ResolveAgainstWhatIsInherited) {
    XfaFont inherited = XfaFont::default_font();
    EXPECT_EQ(inherited.typeface, "Courier");
    EXPECT_EQ(inherited.size, 10);
    inherited.bold = true;
    FontSettings given;
    given.size = 12;
    EXPECT_TRUE(XfaFont::apply(inherited, given).bold);  // no weight keeps the inherited value
    given.bold = false;                                  // weight "normal"
    EXPECT_FALSE(XfaFont::apply(inherited, given).bold);
    EXPECT_EQ(XfaFont::apply(inherited, given).size, 12);

    XfaPara para;
    para.line_height = 14;
    para.h_align = HAlign::Right;
    ParaSettings p;
    p.margin_left = 3;
    const XfaPara resolved = XfaPara::apply(para, p);
    EXPECT_EQ(resolved.line_height, 14);
    EXPECT_EQ(resolved.h_align, HAlign::Right);
    EXPECT_EQ(resolved.margin_left, 3);
    EXPECT_EQ(resolved.v_align, VAlign::Top);
}
