// Tag properties, tag moves and the one-object edits and readers.
#include <gtest/gtest.h>

#include "a11y_fixture.hpp"
#include "zantorel/a11y/tags.hpp"

namespace zantorel::a11y {
namespace {

using testing::id;
using testing::text_of;

// Sect 6 with kids P 7, P 8, P 9 and a direct Span holding P 10.
testing::Tagged three_kids() {
    return testing::tagged({{"Sect", "", {{"P", "", {}, {"0"}}, {"P", "", {}, {"1"}}, {"P", "", {}, {"2"}}}, {}}});
}

TEST(TagProperties, ValueRulesInTheirOrder) {
    const std::string bad_type =
        "a tag type must be a nonempty PDF name using letters, digits, colon, period, underscore or hyphen";
    const std::string too_long = "tag property text is too long (maximum 65536 bytes)";
    const struct {
        TagProperty property;
        std::optional<std::string> text;
        std::optional<std::string> refusal;
    } cases[] = {
        {TagProperty::Type, "H1", std::nullopt},
        {TagProperty::Type, "Custom:Note-2", std::nullopt},
        {TagProperty::Type, "x_y.z", std::nullopt},
        {TagProperty::Type, "", bad_type},
        {TagProperty::Type, std::nullopt, bad_type},
        {TagProperty::Type, "Heading 1", bad_type},
        {TagProperty::Type, "\u00c9t\u00e9", bad_type},
        {TagProperty::Type, std::string(128, 'a'), bad_type},
        {TagProperty::Type, std::string(127, 'a'), std::nullopt},
        {TagProperty::Type, std::string(70000, 'a'), too_long},
        {TagProperty::Title, std::string(65536, 'a'), std::nullopt},
        {TagProperty::Alt, std::string(65537, 'a'), too_long},
        {TagProperty::Lang, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        testing::Tagged t = three_kids();
        const auto done = set_tag_property(t.doc, id(7), c.property, c.text);
        ASSERT_EQ(done.has_value(), !c.refusal) << tag_property_key(c.property);
        if (c.refusal) {
            EXPECT_EQ(done.error().message(), *c.refusal);
        }
    }
}

TEST(TagProperties, WhatIsStored) {
    testing::Tagged t = three_kids();
    ASSERT_TRUE(set_tag_property(t.doc, id(7), TagProperty::Type, std::string("H1")).has_value());
    ASSERT_TRUE(set_tag_property(t.doc, id(7), TagProperty::Title, std::string("Intro")).has_value());
    ASSERT_TRUE(set_tag_property(t.doc, id(7), TagProperty::ActualText, std::string("\u00e9")).has_value());
    ASSERT_TRUE(set_tag_property(t.doc, id(7), TagProperty::Lang, std::string("en")).has_value());
    EXPECT_EQ(text_of(t.doc, 7), "<</Type /StructElem/S /H1/P 6 0 R/K [0]/T (Intro)/ActualText <FEFF00E9>/Lang (en)>>");
    ASSERT_TRUE(set_tag_property(t.doc, id(7), TagProperty::ActualText, std::string()).has_value());
    ASSERT_TRUE(set_tag_property(t.doc, id(7), TagProperty::Alt, std::nullopt).has_value());
    EXPECT_EQ(text_of(t.doc, 7), "<</Type /StructElem/S /H1/P 6 0 R/K [0]/T (Intro)/Lang (en)>>");

    // Only reachable indirect elements: a direct element, an unknown id, another generation.
    testing::Tagged direct = testing::tagged({{"Sect", "", {}, {"<< /S /Span /K 0 >>"}}});
    for (const cos::ObjectId target : {id(99), id(4), cos::ObjectId{6, 1}})
        EXPECT_EQ(set_tag_property(direct.doc, target, TagProperty::Title, std::string("x")).error().message(),
                  "object " + target.to_string() + " is not a reachable indirect structure tag");
}

std::vector<std::uint32_t> kids_of(const cos::Document& doc, std::uint32_t parent) {
    std::vector<std::uint32_t> out;
    for (const cos::Object& kid : *doc.get_object(parent)->as_dictionary()->get_array("K"))
        out.push_back(kid.as_reference() ? kid.as_reference()->number : 0);
    return out;
}

TEST(MoveTag, PositionsAndRefusals) {
    using Order = std::vector<std::uint32_t>;
    const struct {
        std::uint32_t tag, sibling;
        bool after;
        std::optional<Order> order;
        std::string refusal;
    } cases[] = {
        {7, 8, true, Order{8, 7, 9}, ""},
        {7, 9, true, Order{8, 9, 7}, ""},
        {9, 7, false, Order{9, 7, 8}, ""},
        {9, 8, false, Order{7, 9, 8}, ""},
        {7, 8, false, std::nullopt, "the tag is already at the requested position"},
        {9, 8, true, std::nullopt, "the tag is already at the requested position"},
        {7, 7, true, std::nullopt, "both tags must be distinct, reachable, direct children of the same structure parent"},
        {7, 6, true, std::nullopt, "both tags must be distinct, reachable, direct children of the same structure parent"},
        {7, 42, true, std::nullopt, "both tags must be distinct, reachable, direct children of the same structure parent"},
    };
    for (const auto& c : cases) {
        testing::Tagged t = three_kids();
        const auto moved = move_tag(t.doc, id(c.tag), id(c.sibling), c.after);
        if (c.order) {
            ASSERT_TRUE(moved.has_value()) << c.tag << " " << c.sibling << ": " << moved.error().message();
            EXPECT_EQ(kids_of(t.doc, 6), *c.order);
        } else {
            ASSERT_FALSE(moved.has_value());
            EXPECT_EQ(moved.error().message(), c.refusal);
            EXPECT_EQ(kids_of(t.doc, 6), (Order{7, 8, 9}));
        }
    }
    const std::string bad_kids = "the parent must list each tag exactly once in its /K array";
    testing::Tagged twice = three_kids();
    twice.doc.edit_in_place(id(6), [](cos::Dictionary& d) { d.set("K", testing::parse("[7 0 R 8 0 R 7 0 R 9 0 R]")); }).value();
    EXPECT_EQ(move_tag(twice.doc, id(7), id(9), true).error().message(), bad_kids);
    testing::Tagged single = testing::tagged({{"Sect", "", {{"P", "", {}, {}}}, {}}, {"P", "", {}, {}}});
    single.doc.edit_in_place(id(6), [](cos::Dictionary& d) { d.set("K", testing::parse("7 0 R")); }).value();
    single.doc.edit_in_place(id(8), [](cos::Dictionary& d) { d.set("P", testing::parse("6 0 R")); }).value();
    EXPECT_EQ(move_tag(single.doc, id(8), id(7), false).error().message(), bad_kids);
}

TEST(TagEdits, OneObjectEachAndTheirReaders) {
    cos::Document doc = testing::document_of({{"<< /Type /Page /StructParents 4 /Contents 9 0 R /Rotate 0 >>"}, {"12"}, {"[1 2]"}});
    ASSERT_TRUE(edits::set_page_tagging(doc, id(1), id(7), 5).has_value());
    EXPECT_EQ(text_of(doc, 1), "<</Type /Page/StructParents 5/Contents 7 0 R/Rotate 0>>");
    for (const std::uint32_t n : {2u, 3u, 50u}) {
        const auto failed = edits::set_alt_text(doc, id(n), std::string("x"));
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error().message(), "object " + std::to_string(n) + " 0 R is not a dictionary");
    }
    EXPECT_EQ(text_of(doc, 2), "12");
    ASSERT_TRUE(edits::set_alt_text(doc, id(1), std::string()).has_value());
    EXPECT_NE(text_of(doc, 1).find("/Alt ()"), std::string::npos);
    ASSERT_TRUE(edits::set_alt_text(doc, id(1), std::nullopt).has_value());
    ASSERT_TRUE(edits::set_alt_text(doc, id(1), std::nullopt).has_value());
    EXPECT_EQ(text_of(doc, 1).find("/Alt"), std::string::npos);
    ASSERT_TRUE(edits::set_tag_property(doc, id(1), TagProperty::Type, std::string("Figure")).has_value());
    EXPECT_NE(text_of(doc, 1).find("/S /Figure"), std::string::npos);

    std::vector<std::int64_t> mcids;
    for (const char* kid : {"5", "<< /Type /MCR /MCID 7 >>", "3 0 R", "<< /MCID 8 >>", "<< /Type /MCR /MCID 2.5 >>"})
        kid_mcids(testing::parse(kid), mcids);
    EXPECT_EQ(mcids, (std::vector<std::int64_t>{5, 7}));
    const cos::Array refs = *testing::parse("[12 0 R 13 0 R 12 1 R]").as_array();
    EXPECT_EQ(cos::serialize_object_text(cos::Object::array(null_references_to(refs, cos::ObjectId{12, 0}))),
              "[null 13 0 R 12 1 R]");
    const cos::Array numbers = *testing::parse("[1 2.5 (x) 3 0 R]").as_array();
    const auto four = rect_numbers(doc, std::span<const cos::Object, 4>(numbers.data(), 4));
    EXPECT_EQ(four[0], 1.0);
    EXPECT_EQ(four[1], 2.5);
    EXPECT_FALSE(four[2]);
    EXPECT_FALSE(four[3]);  // object 3 is an array
    const cos::Array kids = *testing::parse("[1 << /S /P >> 4 0 R 4 0 R]").as_array();
    EXPECT_EQ(kid_position(kids, id(4))->index, 2u);
    EXPECT_FALSE(kid_position(kids, id(4))->unique);
    EXPECT_FALSE(kid_position(kids, id(5)));
}

}  // namespace
}  // namespace zantorel::a11y
