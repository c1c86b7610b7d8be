// The template tree: finding the template and its root, subforms and their occurrence,
// breaks and column widths, the form packet's state, page-number fields and the depth
// limit; page sets.
#include <gtest/gtest.h>

#include "template_snippet.hpp"
#include "zantorel/xfa/template.hpp"
#include "zantorel/xfa/template_readers.hpp"

using namespace zantorel::xfa;
using template_snippet::in_template;
using template_snippet::Snippet;

namespace {

XfaTemplate parsed(std::string_view text) {
    auto result = parse_template(text);
    EXPECT_TRUE(result) << (result ? "" : result.error().message());
    return result ? std::move(*result) : XfaTemplate{};
}

std::string parse_error(std::string_view text) {
    auto result = parse_template(text);
    EXPECT_FALSE(result);
    return result ? std::string() : result.error().message();
}

const TemplateNode& child(const SubformNode& subform, std::size_t i) { return subform.children.at(i); }

}  // namespace

TEST(ParseTemplate, FindsTheTemplateAndItsRootSubform) {
    const XfaTemplate in_xdp = parsed(
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">"
        "<subform name=\"form1\"/></template></xdp:xdp>");
    EXPECT_EQ(in_xdp.root.common.name, "form1");

    // A template in no namespace needs a subform child; the next one that has one counts.
    const XfaTemplate second = parsed("<r><template><field/></template><x><template><subform name=\"two\"/></template></x></r>");
    EXPECT_EQ(second.root.common.name, "two");
    // A subformSet before the first subform is passed over.
    const XfaTemplate set_first =
        parsed("<template><subformSet name=\"set\"/><subform name=\"root\"><field name=\"a\"/></subform></template>");
    EXPECT_EQ(set_first.root.common.name, "root");
    ASSERT_EQ(set_first.root.children.size(), 1u);

    const struct {
        std::string text;
        std::string error;
    } failures[] = {
        {"<r><template><field/></template></r>", "the XFA template could not be read: no <template> element"},
        {"<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.0/\"><subformSet/></template>",
         "the XFA template could not be read: the template has no root subform"},
        {"<!DOCTYPE template><template><subform/></template>",
         "the XFA template could not be read: template XML: line 1: document type declarations are not accepted"},
        {"<template><subform></template>",
         "the XFA template could not be read: template XML: line 1: Opening and ending tag mismatch: subform line 1 and "
         "template"},
    };
    for (const auto& f : failures) EXPECT_EQ(parse_error(f.text), f.error);
    std::string deep = "<template><subform>";
    for (int i = 0; i < 1030; ++i) deep += "<s>";
    EXPECT_EQ(parse_error(deep),
              "the XFA template could not be read: the template nests XML elements 1032 deep, past the 1024 the "
              "reader accepts");
}

TEST(ParseTemplate, ReadsSubformsAreasAndTheirOccurrence) {
    const XfaTemplate t = parsed(in_template(
        "<subform name=\"form1\" layout=\" tb \" columnWidths=\"1in  x   2cm\">"
        "<subform name=\"a\"><occur min=\"2\" max=\"1\" initial=\"5\"/></subform>"
        "<subform name=\"b\"><occur max=\"-1\" initial=\"2000\"/></subform>"
        "<subform name=\"c\"><occur min=\" 0 \"/></subform>"
        "<subform name=\"d\"><occur min=\"x\" max=\"+3\" initial=\"-4\"/></subform>"
        "<area name=\"box\"><field name=\"in\"/><pageSet/><occur/></area>"
        "<subform name=\"e\"><breakBefore targetType=\"pageArea\"/><breakAfter/><overflow leader=\"Head\"/></subform>"
        "<subform name=\"f\"><break before=\"contentArea\"/><breakAfter targetType=\"nowhere\"/><overflow leader=\"\"/></subform>"
        "<proto/><variables><field name=\"script\"/></variables></subform>"));
    const SubformNode& root = t.root;
    EXPECT_EQ(root.layout, LayoutKind::Tb);
    ASSERT_EQ(root.column_widths.size(), 2u);
    EXPECT_DOUBLE_EQ(root.column_widths[0], 72);
    EXPECT_NEAR(root.column_widths[1], 56.69, 0.01);
    ASSERT_EQ(root.children.size(), 7u);  // proto and variables make no node

    const struct {
        std::size_t index;
        std::uint64_t min;
        std::optional<std::uint64_t> max;
        std::uint64_t initial;
    } occurs[] = {{0, 2, 2, 2}, {1, 1, std::nullopt, 1000}, {2, 0, 1, 0}, {3, 1, 3, 1}};
    for (const auto& o : occurs) {
        const SubformNode* s = child(root, o.index).as_subform();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->occur_min, o.min) << o.index;
        EXPECT_EQ(s->occur_max, o.max) << o.index;
        EXPECT_EQ(s->occur_initial, o.initial) << o.index;
    }
    EXPECT_EQ(root.occur_max, 1u);
    const AreaNode* area = child(root, 4).as_area();
    ASSERT_TRUE(area);
    ASSERT_EQ(area->children.size(), 1u);
    EXPECT_EQ(area->children[0].kind(), TemplateNodeKind::Field);

    const SubformNode& e = *child(root, 5).as_subform();
    EXPECT_TRUE(e.break_before);
    EXPECT_TRUE(e.break_after);
    EXPECT_EQ(e.overflow_leader, "Head");
    const SubformNode& f = *child(root, 6).as_subform();
    EXPECT_TRUE(f.break_before);
    EXPECT_FALSE(f.break_after);
    EXPECT_EQ(f.overflow_leader, std::nullopt);
}

TEST(ParseTemplate, TakesPageSetsFromTheSubformOrTheTemplate) {
    const XfaTemplate from_template = parsed(
        "<template><pageSet><pageArea name=\"P\"/></pageSet><subform name=\"r\"/></template>");
    ASSERT_TRUE(from_template.root.page_areas);
    ASSERT_EQ(from_template.root.page_areas->size(), 1u);
    EXPECT_EQ(from_template.root.page_areas->front().name, "P");

    const XfaTemplate own = parsed(
        "<template><pageSet><pageArea name=\"T\"/></pageSet><subform name=\"r\"><pageSet><pageArea name=\"first\"/>"
        "</pageSet><pageSet><pageArea name=\"second\"/></pageSet></subform></template>");
    ASSERT_EQ(own.root.page_areas->size(), 1u);
    EXPECT_EQ(own.root.page_areas->front().name, "second");  // the last pageSet child wins
    const XfaTemplate empty = parsed("<template><pageSet/><subform/></template>");
    ASSERT_TRUE(empty.root.page_areas);
    EXPECT_TRUE(empty.root.page_areas->empty());
    EXPECT_FALSE(parsed("<template><subform/></template>").root.page_areas);
}

TEST(ParseTemplate, DropsNodesBelowDepthSixtyFour) {
    std::string body = "<subform name=\"s0\">";
    for (int i = 1; i < 70; ++i) body += "<subform name=\"s" + std::to_string(i) + "\">";
    for (int i = 0; i < 70; ++i) body += "</subform>";
    const XfaTemplate t = parsed(in_template(body));
    const SubformNode* at = &t.root;
    int depth = 0;
    while (!at->children.empty()) {
        at = at->children.front().as_subform();
        ++depth;
    }
    EXPECT_EQ(depth, 64);
    EXPECT_EQ(at->common.name, "s64");
}

TEST(ParseTemplate, AppliesTheFormPacketsSavedState) {
    const XfaTemplate t = parsed(
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">"
        "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\">"
        "<subform name=\"row\"><field name=\"x\"/></subform><subform name=\"row\"><field name=\"x\"/></subform>"
        "<subform name=\"box\"><field name=\"inner\"><caption><value><text>Old</text></value></caption></field></subform>"
        "<field name=\"f\" access=\"readOnly\"><caption><value><text>Label</text></value></caption></field>"
        "<field name=\"g\"/><draw name=\"d\"/></subform></template>"
        "<form xmlns=\"http://www.xfa.org/schema/xfa-form/2.8/\"><subform presence=\" hidden \">"
        "<subform name=\"row\"/><subform name=\"row\" presence=\"invisible\"><field name=\"x\" access=\"protected\"/></subform>"
        "<field name=\"box\" presence=\"inactive\"><field name=\"inner\" access=\"open\"><caption><value><text>New</text>"
        "</value></caption></field></field>"
        "<field name=\"f\" access=\"bogus\" presence=\"Hidden\"><caption><value><text>Saved</text></value></caption></field>"
        "<field name=\"g\"><caption><value><text>No caption</text></value></caption></field>"
        "<draw name=\"nothing\" presence=\"hidden\"/><draw name=\"d\" presence=\"hidden\"/>"
        "</subform></form></xdp:xdp>");
    EXPECT_EQ(t.root.common.presence, Presence::Hidden);
    const SubformNode& row0 = *child(t.root, 0).as_subform();
    const SubformNode& row1 = *child(t.root, 1).as_subform();
    EXPECT_EQ(row0.common.presence, Presence::Visible);
    EXPECT_EQ(row1.common.presence, Presence::Invisible);  // the second of that name
    EXPECT_EQ(row0.children[0].as_field()->access, Access::Open);
    EXPECT_EQ(row1.children[0].as_field()->access, Access::Protected);
    // A form field named like a template subform applies to it, and to its children.
    const SubformNode& box = *child(t.root, 2).as_subform();
    EXPECT_EQ(box.common.presence, Presence::Inactive);
    EXPECT_EQ(box.children[0].as_field()->caption->value.text(), "New");
    const FieldNode& f = *child(t.root, 3).as_field();
    EXPECT_EQ(f.access, Access::ReadOnly);              // an unknown access changes nothing
    EXPECT_EQ(f.common.presence, Presence::Visible);    // "Hidden" is no keyword
    EXPECT_EQ(f.caption->value.text(), "Saved");
    EXPECT_FALSE(child(t.root, 4).as_field()->caption);  // no caption to replace
    EXPECT_EQ(child(t.root, 5).common().presence, Presence::Hidden);

    // A form element without the form namespace is not the form packet.
    const XfaTemplate plain = parsed("<x><template><subform name=\"a\"/></template><form><subform presence=\"hidden\"/></form></x>");
    EXPECT_EQ(plain.root.common.presence, Presence::Visible);
}

TEST(ParseTemplate, ListsPageNumberFields) {
    const XfaTemplate t = parsed(in_template(
        "<subform name=\"form1\"><pageSet><pageArea><field id=\"p1\"><event activity=\"ready\"><script>"
        "this.rawValue = xfa.layout.page(this)</script></event></field></pageArea></pageSet>"
        "<field id=\"count\"><event activity=\"layoutReady\"><script>xfa.layout.pageCount()</script></event></field>"
        "<field id=\"abs\"><event activity=\"click\"><script>x</script></event><event activity=\"ready\"><script>"
        "layout.absPage(this)</script></event></field>"
        "<field><event activity=\"ready\"><script>layout.page(this)</script></event></field>"
        "<field id=\"first\"><event activity=\"ready\"><script>nothing</script></event>"
        "<event activity=\"ready\"><script>layout.page(this)</script></event></field>"
        "<area><subform><field id=\"deep\"><event activity=\"ready\"><script>Layout.page( pageCount</script></event>"
        "</field></subform></area></subform>"));
    const std::vector<PageNumberField> expected = {{"count", PageNumberKind::PageCount},
                                                   {"abs", PageNumberKind::PageNumber},
                                                   {"deep", PageNumberKind::PageCount},
                                                   {"p1", PageNumberKind::PageNumber}};
    EXPECT_EQ(t.page_number_fields, expected);
}

TEST(PageSet, ReadsPageAreasInTheirOrder) {
    const Snippet set(
        "<pageSet><pageSet><pageArea name=\"nested\"/></pageSet>"
        "<pageArea name=\"\"><medium short=\"8.5in\" long=\"11in\" orientation=\"landscape\"/>"
        "<contentArea x=\"-2in\" y=\"1in\" w=\"2000\" h=\"x\"/><contentArea/><draw name=\"d\"/><occur min=\"3\"/></pageArea>"
        "<pageArea><medium short=\"0\" long=\"300in\" orientation=\"Landscape\"/><occur max=\"-1\"/></pageArea>"
        "<pageArea><medium orientation=\" landscape\"/><occur min=\"5\" max=\"2\"/></pageArea>"
        "<pageArea><occur max=\"5000\"/></pageArea><pageArea><occur max=\"many\" min=\"0\"/></pageArea>"
        "<other/></pageSet>");
    Warnings warnings;
    const std::vector<PageArea> areas = parse_page_set(set.root(), warnings, 0);
    ASSERT_EQ(areas.size(), 6u);
    const PageArea& first = areas[0];
    EXPECT_EQ(first.name, "");  // an empty name stays an empty name
    EXPECT_DOUBLE_EQ(first.width, 792);
    EXPECT_DOUBLE_EQ(first.height, 612);
    ASSERT_EQ(first.content_areas.size(), 2u);
    EXPECT_EQ(first.content_areas[0], (ContentArea{-144, 72, 792, 612}));
    EXPECT_EQ(first.content_areas[1], (ContentArea{0, 0, 792, 612}));
    ASSERT_EQ(first.nodes.size(), 1u);
    EXPECT_EQ(first.occur_max, 3u);
    EXPECT_DOUBLE_EQ(areas[1].width, 1);
    EXPECT_DOUBLE_EQ(areas[1].height, 14'400);
    EXPECT_EQ(areas[1].occur_max, std::nullopt);
    EXPECT_EQ(areas[1].name, std::nullopt);
    EXPECT_EQ(areas[1].content_areas, (std::vector<ContentArea>{{0, 0, 1, 14'400}}));
    EXPECT_DOUBLE_EQ(areas[2].width, 612);  // only an exact "landscape" swaps
    EXPECT_EQ(areas[2].occur_max, 5u);
    EXPECT_EQ(areas[3].occur_max, 1000u);
    EXPECT_EQ(areas[4].occur_max, 1u);
    EXPECT_EQ(areas[5].name, "nested");  // nested page sets come after the own page areas
}

TEST(PageSet, StopsAtSixtyFourNestedSets) {
    std::string text;
    for (int i = 0; i < 70; ++i) text += "<pageSet><pageArea name=\"p" + std::to_string(i) + "\"/>";
    for (int i = 0; i < 70; ++i) text += "</pageSet>";
    const Snippet set(text);
    Warnings warnings;
    const std::vector<PageArea> areas = parse_page_set(set.root(), warnings, 0);
    ASSERT_EQ(areas.size(), 65u);
    EXPECT_EQ(areas.back().name, "p64");
    EXPECT_TRUE(warnings.empty());
}
