#include <gtest/gtest.h>

#include <cmath>

#include "annot_fixture.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/cos/document.hpp"

namespace zantorel::annot {
namespace {

using testing::dict;
using testing::parse;

TEST(CommentReaders, ResolvedTextFollowsReferencesAndTrims) {
    cos::Document doc = cos::Document::create();
    const auto text_id = *doc.add_object(parse("(  Signature\t)"));
    const auto name_id = *doc.add_object(parse("/Na#ffme"));
    cos::Dictionary d;
    d.set("Ref", cos::Object::reference(text_id));
    d.set("Name", cos::Object::reference(name_id));
    d.set("Nuls", cos::Object::string(cos::PdfString(std::string("\0 x \0", 5))));
    d.set("Spaces", parse("(   )"));
    d.set("Utf16", parse("<FEFF00E9>"));
    d.set("Number", parse("12"));
    EXPECT_EQ(resolved_text(doc, d, "Ref"), "Signature");
    EXPECT_EQ(resolved_text(doc, d, "Name"), "Na\uFFFDme");
    EXPECT_EQ(resolved_text(doc, d, "Nuls"), "x");
    EXPECT_EQ(resolved_text(doc, d, "Spaces"), std::nullopt);
    EXPECT_EQ(resolved_text(doc, d, "Utf16"), "\u00E9");
    EXPECT_EQ(resolved_text(doc, d, "Number"), std::nullopt);
    EXPECT_EQ(resolved_text(doc, d, "Missing"), std::nullopt);
}

TEST(CommentReaders, ArraysAndPoints) {
    cos::Document doc = cos::Document::create();
    const auto number_id = *doc.add_object(parse("2.5"));
    const auto array_id = *doc.add_object(parse("[1 /X 3]"));
    cos::Dictionary d = dict("<< /A [1 (x) 0.5] /P [1 2 /X 3 4] /Short [1 2 3] /Odd [1 2 3 4 5] >>");
    d.set("Ref", cos::Object::reference(array_id));
    d.set("Mixed", cos::Object::array({cos::Object::reference(number_id), cos::Object::from_i64(4)}));
    EXPECT_EQ(number_array_f32(doc, d, "A"), (std::vector<float>{1, 0, 0.5}));
    EXPECT_EQ(number_array_f32(doc, d, "Ref"), (std::vector<float>{1, 0, 3}));
    EXPECT_EQ(number_array_f32(doc, d, "Mixed"), (std::vector<float>{2.5, 4}));
    EXPECT_TRUE(number_array_f32(doc, d, "Missing").empty());

    EXPECT_EQ(point_list(d, "P"), (PointList{{1, 2}, {3, 4}}));
    EXPECT_EQ(point_list(d, "Short"), std::nullopt);
    EXPECT_EQ(point_list(d, "Odd"), std::nullopt);
    EXPECT_EQ(point_list(d, "Ref"), std::nullopt);  // not followed
    cos::Dictionary infinite;
    infinite.set("P", cos::Object::array({cos::Object::real(1), cos::Object::real(2), cos::Object::real(INFINITY),
                                          cos::Object::real(4)}));
    EXPECT_EQ(point_list(infinite, "P"), std::nullopt);

    const auto stream_id = *doc.add_object(cos::Object::stream(cos::Stream::make(dict("<< /K 1 >>"), "x")));
    EXPECT_EQ(dictionary_of(doc, stream_id.number), dict("<< /K 1 >>"));
    EXPECT_TRUE(dictionary_of(doc, number_id.number).empty());
    EXPECT_TRUE(dictionary_of(doc, 999).empty());
}

TEST(CommentReaders, FillSignItems) {
    cos::Document doc = cos::Document::create();
    const auto yes = *doc.add_object(parse("true"));
    struct Case {
        std::string text;
        bool item;
    };
    const Case cases[] = {
        {"<< /Subtype /Square /ZTFillSign true >>", true},
        {"<< /Subtype /Square /ZTFillSign (true) >>", false},
        {"<< /Subtype /Ink /Subj (Signature) >>", true},
        {"<< /Subtype /Ink /Subj (Pencil) >>", false},
        {"<< /Subtype /FreeText /IT /FreeTextTypeWriter >>", true},
        {"<< /Subtype /FreeText /IT /FreeTextCallout >>", false},
        {"<< /Subtype /Stamp /Name /ZTCross >>", true},
        {"<< /Subtype /Stamp /Name /ZTTypedSignature >>", true},
        {"<< /Subtype /Stamp /Name /ZTCustomSignature >>", false},
        {"<< /Subtype /Stamp /Name /ZTCustomSignature /ZTPictureImage false >>", false},
        {"<< /Subtype /Stamp /Name /ZTCustomInitials /ZTPictureImage true >>", true},
        {"<< /Subtype /Stamp /Name /Approved >>", false},
        {"<< /Name /ZTCheck >>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_fill_sign_item(doc, dict(c.text)), c.item);
    }
    cos::Dictionary referenced = dict("<< /Subtype /Ink >>");
    referenced.set("ZTFillSign", cos::Object::reference(yes));
    EXPECT_TRUE(is_fill_sign_item(doc, referenced));
}

TEST(CommentReaders, ColourArrays) {
    using Kind = ColourValue::Kind;
    struct Case {
        std::string text;
        ColourValue value;
    };
    const Case cases[] = {
        {"<< >>", {Kind::NoColour, {}}},
        {"<< /C [] >>", {Kind::NoColour, {}}},
        {"<< /C [0.5] >>", {Kind::Rgb, {0.5, 0.5, 0.5}}},
        {"<< /C [1 0] >>", {Kind::Invalid, {}}},
        {"<< /C [0 0 0 0 0] >>", {Kind::Invalid, {}}},
        {"<< /C [1 (x) 0] >>", {Kind::Invalid, {}}},
        {"<< /C 5 0 R >>", {Kind::Invalid, {}}},
        {"<< /C /Red >>", {Kind::Invalid, {}}},
        {"<< /C [0 1 0 0.5] >>", {Kind::Rgb, {0.5, 0, 0.5}}},
        {"<< /C [2 0 0] >>", {Kind::Rgb, {2, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_colour(dict(c.text), "C"), c.value);
    }
}

TEST(CommentReaders, DefaultAppearanceStrings) {
    struct Case {
        std::string text;
        Rgb colour;
        double size;
    };
    const Case cases[] = {
        {"<< /DA (/Helv 14 Tf 1 0 0 rg) >>", {1, 0, 0}, 14},
        {"<< /DA (0.5 g /Helv 0 Tf) >>", {0.5, 0.5, 0.5}, 12},
        {"<< /DA (1 0 0 rg 0 0 1 rg) >>", {0, 0, 1}, 12},
        {"<< /DA (rg /Helv 9 Tf) >>", {0, 0, 0}, 9},
        {"<< /DA (2 0 -1 rg /Helv 500 Tf) >>", {1, 0, 0}, 400},
        {"<< /DA (0 0 0 k /Helv 10 Tf) >>", {0, 0, 0}, 10},
        {"<< /DA /Helv >>", {0, 0, 0}, 12},
        {"<< /DA 12 >>", {0, 0, 0}, 12},
        {"<< >>", {0, 0, 0}, 12},
        {"<< /DA (.5 +1 5. rg /F 1e1 Tf) >>", {0.5, 1, 1}, 10},
        {"<< /DA (inf 0 0 rg /Helv nan Tf) >>", {0, 0, 0}, 12},
        {"<< /DA (1 0 0 x rg /Helv 1.5.5 Tf) >>", {0, 0, 0}, 12},
        {"<< /DA (/Helv 1e999 Tf) >>", {0, 0, 0}, 400},
        // a no-break space, an ideographic space and a line separator separate tokens
        {"<< /DA (1\xc2\xa0" "0\xe3\x80\x80" "0\xe2\x80\xa8rg) >>", {1, 0, 0}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextAppearance da = parse_default_appearance(dict(c.text));
        EXPECT_EQ(da.colour, c.colour);
        EXPECT_EQ(da.size, c.size);
    }
}

TEST(CommentReaders, ListReaders) {
    const cos::Object numbers = parse("[1 2.5 3]");
    EXPECT_EQ(read_number_list(*numbers.as_array()), (std::vector<double>{1, 2.5, 3}));
    EXPECT_EQ(read_number_list(*parse("[1 (2)]").as_array()), std::nullopt);
    EXPECT_EQ(read_number_list(*parse("[1 2 0 R]").as_array()), std::nullopt);
    EXPECT_EQ(read_number_list(*parse("[]").as_array()), std::vector<double>{});

    const cos::Object endings = parse("[/OpenArrow /None]");
    EXPECT_EQ(read_line_ending_list(*endings.as_array()), (std::vector{LineEnding::OpenArrow, LineEnding::None}));
    const cos::Object unknown = parse("[/OpenArrow /Arrow]");
    EXPECT_EQ(read_line_ending_list(*unknown.as_array()), std::nullopt);
    EXPECT_EQ(read_name_list(*unknown.as_array()), (std::vector<std::string>{"OpenArrow", "Arrow"}));
    EXPECT_EQ(read_name_list(*parse("[/A 1]").as_array()), std::nullopt);
}

}  // namespace
}  // namespace zantorel::annot
