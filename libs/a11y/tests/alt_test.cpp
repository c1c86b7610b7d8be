// Alternate text of figures and decorative figures.
#include <gtest/gtest.h>

#include "a11y_fixture.hpp"
#include "zantorel/a11y/alt.hpp"
#include "zantorel/a11y/structure.hpp"

namespace zantorel::a11y {
namespace {

using testing::El;
using testing::id;
using testing::text_of;

// A Sect (6) holding a P (7) and a figure (8) with MCID 3 on the page, whose parent
// tree entry lists 7 at MCID 0 and 8 at MCID 3.
testing::Tagged figure_document(std::string content, std::string figure_k = "3", std::string page_extra = {},
                                std::string parent_tree = "<< /Nums [0 [7 0 R null null 8 0 R]] >>") {
    testing::Tagged t = testing::tagged({{"Sect", "", {{"P", "/Pg 3 0 R", {}, {"0"}}, {"Figure", "/Pg 3 0 R", {}, {}}}, {}}},
                                        "/ParentTree 9 0 R", {{parent_tree}}, std::move(content),
                                        "/StructParents 0 " + page_extra);
    // The figure's K as the case wants it.
    t.doc.edit_in_place(id(8), [&](cos::Dictionary& d) { d.set("K", testing::parse(figure_k)); }).value();
    return t;
}

std::string page_content(const cos::Document& doc) {
    const auto contents = doc.get_object(3)->as_dictionary()->get_reference("Contents");
    return testing::decoded(doc, contents->number);
}

TEST(DecorativeFigure, ContentParentTreeAndParent) {
    const std::string content = "/P << /MCID 0 >> BDC BT (a) Tj ET EMC\n/Figure<</MCID 3>>BDC 0 0 5 5 re f EMC";
    testing::Tagged t = figure_document(content);
    ASSERT_TRUE(mark_figure_decorative(t.doc, id(8)).has_value());
    // One new stream; only the figure's BDC changed, in its own bytes.
    EXPECT_EQ(page_content(t.doc), "/P << /MCID 0 >> BDC BT (a) Tj ET EMC\n/Artifact BMC 0 0 5 5 re f EMC");
    EXPECT_EQ(text_of(t.doc, 9), "<</Nums [0 [7 0 R null null null]]>>");
    EXPECT_EQ(text_of(t.doc, 6).find("8 0 R"), std::string::npos);
    EXPECT_NE(text_of(t.doc, 6).find("/K [7 0 R]"), std::string::npos);
    EXPECT_NE(text_of(t.doc, 8).find("/P 6 0 R"), std::string::npos);  // the figure itself is unchanged
    for (const FigureInfo& f : list_figures(t.doc)) EXPECT_NE(f.id, id(8));
}

TEST(DecorativeFigure, CasesOfMarkedContent) {
    const struct {
        std::string_view name;
        std::string content;
        std::string page_extra;
        std::string expected;  // the page's content after the edit
        bool parent_tree_changed;
    } cases[] = {
        {"opened twice", "/Figure << /MCID 3 >> BDC EMC /Figure << /MCID 3.0 >> BDC EMC", "",
         "/Artifact BMC EMC /Artifact BMC EMC", true},
        {"named property list", "/Figure /Fig BDC 0 0 1 1 re f EMC",
         "/Resources << /Properties << /Fig << /MCID 3 >> >> >>", "/Artifact BMC 0 0 1 1 re f EMC", true},
        {"another MCID", "/Figure << /MCID 4 >> BDC EMC", "", "/Figure << /MCID 4 >> BDC EMC", false},
        {"a one-operand BDC", "/Figure BDC EMC", "", "/Figure BDC EMC", false},
    };
    for (const auto& c : cases) {
        testing::Tagged t = figure_document(c.content, "3", c.page_extra);
        ASSERT_TRUE(mark_figure_decorative(t.doc, id(8)).has_value()) << c.name;
        EXPECT_EQ(page_content(t.doc), c.expected) << c.name;
        EXPECT_EQ(text_of(t.doc, 9) == "<</Nums [0 [7 0 R null null null]]>>", c.parent_tree_changed) << c.name;
        EXPECT_EQ(text_of(t.doc, 6).find("8 0 R"), std::string::npos) << c.name;
    }
}

TEST(DecorativeFigure, UnreadableStreamsAndSkippedBytesStay) {
    // Page content in three streams: one that fails to decode, one with damage the
    // parser passes over, and the figure's, damaged too.
    testing::Tagged t = figure_document("");
    const std::string damaged = "BT (a) Tj ET ] ) stray";
    t.doc.set_object(20, 0, cos::Object::stream(cos::Stream::make(testing::dict("<< /Filter /FlateDecode >>"),
                                                                  std::string_view("not deflate data"))));
    t.doc.set_object(21, 0, cos::Object::stream(cos::Stream::make(cos::Dictionary(), std::string_view(damaged))));
    t.doc.set_object(22, 0, cos::Object::stream(cos::Stream::make(cos::Dictionary(), std::string_view("] /Figure <</MCID 3>> BDC /Im Do EMC )"))));
    t.doc.edit_in_place(id(3), [](cos::Dictionary& d) { d.set("Contents", testing::parse("[20 0 R 21 0 R 22 0 R]")); }).value();
    ASSERT_TRUE(mark_figure_decorative(t.doc, id(8)).has_value());
    const auto contents = t.doc.get_object(3)->as_dictionary()->get_reference("Contents");
    ASSERT_TRUE(contents);
    const cos::Array& streams = *t.doc.get_object(contents->number)->as_array();
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams[0].as_reference(), id(20));
    EXPECT_EQ(streams[1].as_reference(), id(21));
    EXPECT_EQ(testing::decoded(t.doc, streams[2].as_reference()->number), "] /Artifact BMC /Im Do EMC )");
}

TEST(DecorativeFigure, PagesKidsAndRefusals) {
    // A figure owning no marked content only leaves its parent.
    testing::Tagged none = figure_document("/Figure << /MCID 3 >> BDC EMC", "[]");
    ASSERT_TRUE(mark_figure_decorative(none.doc, id(8)).has_value());
    EXPECT_EQ(none.doc.get_object(3)->as_dictionary()->get_reference("Contents"), id(4));
    EXPECT_EQ(text_of(none.doc, 9), "<</Nums [0 [7 0 R null null 8 0 R]]>>");

    // A parent whose K is the figure alone ends with an empty array.
    testing::Tagged alone = figure_document("");
    alone.doc.edit_in_place(id(6), [](cos::Dictionary& d) { d.set("K", testing::parse("8 0 R")); }).value();
    ASSERT_TRUE(mark_figure_decorative(alone.doc, id(8)).has_value());
    EXPECT_NE(text_of(alone.doc, 6).find("/K []"), std::string::npos);

    // A figure whose Pg is no page changes no content.
    testing::Tagged elsewhere = figure_document("/Figure << /MCID 3 >> BDC EMC");
    elsewhere.doc.edit_in_place(id(8), [](cos::Dictionary& d) { d.set("Pg", testing::parse("1 0 R")); }).value();
    ASSERT_TRUE(mark_figure_decorative(elsewhere.doc, id(8)).has_value());
    EXPECT_EQ(page_content(elsewhere.doc), "/Figure << /MCID 3 >> BDC EMC");

    EXPECT_EQ(mark_figure_decorative(none.doc, id(7)).error().message(), "object 7 is not a figure");
    EXPECT_EQ(mark_figure_decorative(none.doc, id(99)).error().message(), "object 99 is not a figure");
    cos::Document untagged = testing::pages_document({""});
    EXPECT_EQ(mark_figure_decorative(untagged, id(3)).error().message(), "the document has no tags");
}

TEST(AltText, TrimmedTextOrRemoval) {
    testing::Tagged t = figure_document("");
    t.doc.edit_in_place(id(5), [](cos::Dictionary& d) { d.set("RoleMap", testing::parse("<< /Chart /Figure >>")); }).value();
    ASSERT_TRUE(set_alt_text(t.doc, id(8), std::string("  A bar chart \n")).has_value());
    EXPECT_NE(text_of(t.doc, 8).find("/Alt (A bar chart)"), std::string::npos);
    ASSERT_TRUE(set_alt_text(t.doc, id(8), std::string("Caf\u00e9")).has_value());
    EXPECT_NE(text_of(t.doc, 8).find("/Alt <FEFF00430061006600E9>"), std::string::npos);
    ASSERT_TRUE(set_alt_text(t.doc, id(8), std::string(" \u3000 ")).has_value());
    EXPECT_EQ(text_of(t.doc, 8).find("/Alt"), std::string::npos);
    // A role-mapped figure, not reachable from the root, is accepted.
    t.doc.set_object(30, 0, testing::parse("<< /S /Chart >>"));
    EXPECT_TRUE(set_alt_text(t.doc, id(30), std::string("x")).has_value());
    t.doc.set_object(17, 0, testing::parse("<< /S /Span >>"));
    EXPECT_EQ(set_alt_text(t.doc, id(17), std::string("x")).error().message(), "object 17 is not a figure");
}

}  // namespace
}  // namespace zantorel::a11y
