#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "faces.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/added_text.hpp"
#include "zantorel/edit/lib.hpp"

namespace zantorel::edit {
namespace {

using testing::NoFaces;
using testing::open_pdf;
using testing::pages_pdf;

AddedText hello(std::string text = "Hello world") {
    AddedText t;
    t.text = std::move(text);
    t.rect = {72, 700, 120, 720};
    return t;
}

std::string stream_data(const cos::Document& doc, cos::ObjectId id) {
    auto bytes = doc.get_object(id.number)->as_stream()->decoded_data();
    return std::string(base::as_chars(base::ByteView(*bytes)));
}

const cos::Dictionary& params_of(const cos::Document& doc, cos::ObjectId id) {
    return *doc.get_object(id.number)->as_dictionary()->get_dictionary("ZTAdded");
}

const cos::Dictionary& page_fonts(const cos::Document& doc, std::uint32_t page = 3) {
    return *doc.get_object(page)->as_dictionary()->get_dictionary("Resources")->get_dictionary("Font");
}

std::vector<std::string> keys(const cos::Dictionary& d) {
    std::vector<std::string> out;
    for (const auto& [k, v] : d) out.push_back(k);
    return out;
}

TEST(WriteAddedItem, HelloWorldIsWrittenByteForByte) {
    cos::Document doc = open_pdf(pages_pdf({"/MediaBox [0 0 612 792]"}));
    auto id = write_added_item(doc, 0, hello(), std::nullopt);
    ASSERT_TRUE(id) << id.error().message();
    EXPECT_EQ(stream_data(doc, *id),
              "q 1 0 0 1 0 0 cm\n"
              "BT /ZTFHelvetica 12 Tf 0 0 0 rg\n"
              "1 0 0 1 72 708.6 Tm 0 Tw (Hello) Tj\n"
              "1 0 0 1 72 694.2 Tm 0 Tw (world) Tj\n"
              "ET\n"
              "Q\n");
    const cos::Dictionary& stream = *doc.get_object(id->number)->as_dictionary();
    EXPECT_EQ(keys(stream)[0], "ZTMark");
    EXPECT_EQ(stream.get_name("ZTMark"), "Added");
    EXPECT_EQ(stream.get_name("Filter"), "FlateDecode");
    const cos::Dictionary& params = params_of(doc, *id);
    EXPECT_EQ(keys(params), (std::vector<std::string>{"Kind", "Text", "Font", "Size", "Color", "Align", "Rect"}));
    // The stored box takes the height of its two lines: top 720 minus 1.2 × 12 × 2.
    const cos::Array& rect = *params.get_array("Rect");
    EXPECT_DOUBLE_EQ(*rect[1].as_f64(), 720 - 28.8);
    EXPECT_EQ(rect[1].kind(), cos::ObjectKind::Real);
    EXPECT_EQ(params.get("Size")->kind(), cos::ObjectKind::Real);
    // A second Helvetica item replaces the font entry with an equal one.
    ASSERT_TRUE(write_added_item(doc, 0, hello("Again"), std::nullopt));
    EXPECT_EQ(keys(page_fonts(doc)), (std::vector<std::string>{"ZTFHelvetica"}));
    EXPECT_EQ(page_fonts(doc).get_dictionary("ZTFHelvetica")->get_name("Encoding"), "WinAnsiEncoding");
}

TEST(WriteAddedItem, RefusalsComeFirstAndChangeNothing) {
    const cos::Document original = open_pdf(pages_pdf({""}));
    struct Case {
        AddedItem item;
        std::string message;
    };
    AddedText narrow = hello();
    narrow.rect = {72, 700, 72.999, 720};
    AddedText wide = hello();
    wide.rect = {72, 700, 73, 720};
    const auto sized = [](double size) {
        AddedText t = hello();
        t.size = size;
        return t;
    };
    AddedText blank = hello(" \n \u00A0 ");
    AddedText nowhere = hello();
    nowhere.rect.x1 = std::nan("");
    AddedText greek = hello("\u03A9mega");
    for (const Case& c : {
             Case{nowhere, "invalid position"},
             Case{AddedImage::make({0, 0, 0.5, 10}, {3, 0}), "the image is too small"},
             Case{blank, "type some text first"},
             Case{sized(0.5), "the font size must be between 1 and 500 points"},
             Case{sized(500.01), "the font size must be between 1 and 500 points"},
             Case{sized(std::nan("")), "the font size must be between 1 and 500 points"},
             Case{narrow, "the text box is too narrow"},
             Case{greek, "the standard fonts can't draw \"\u03A9\" (U+03A9); only Western European characters can be "
                         "added as text for now"},
             Case{AddedImage::make({0, 0, 10, 10}, {3, 0}), "not an image"},
         }) {
        cos::Document doc = original;
        auto r = write_added_item(doc, 0, c.item, std::nullopt);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.message);
        EXPECT_FALSE(doc.is_modified()) << c.message;
    }
    for (const AddedText& ok : {wide, sized(1), sized(500), hello("Euro \u20AC")}) {
        cos::Document doc = original;
        EXPECT_TRUE(write_added_item(doc, 0, ok, std::nullopt)) << ok.text;
    }
    cos::Document doc = original;
    EXPECT_EQ(write_added_item(doc, 1, hello(), std::nullopt).error().message(), "page 2 does not exist");
}

TEST(WriteAddedItem, CourierWritesItsEncodingOnlyForBytesBeyondAscii) {
    for (auto [text, encoded] : {std::pair{"plain", false}, std::pair{"caf\u00E9", true}}) {
        cos::Document doc = open_pdf(pages_pdf({""}));
        AddedText t = hello(text);
        t.family = StandardFamily::Courier;
        t.bold = true;
        ASSERT_TRUE(write_added_item(doc, 0, t, std::nullopt));
        const cos::Dictionary* font = page_fonts(doc).get_dictionary("ZTFCourierBold");
        ASSERT_TRUE(font);
        EXPECT_EQ(font->contains_key("Encoding"), encoded) << text;
    }
}

TEST(WriteAddedItem, AlignmentAndJustifiedSpacing) {
    cos::Document doc = open_pdf(pages_pdf({""}));
    AddedText t = hello("a b c d e f\ng h\nlast line here");
    t.rect = {0, 0, 60, 100};
    t.align = 3;
    auto id = write_added_item(doc, 0, t, std::nullopt);
    ASSERT_TRUE(id);
    const std::string data = stream_data(doc, *id);
    // Every line with a space but the item's last is stretched, the last line of a
    // paragraph too; a line without spaces is not.
    std::vector<std::string> spacings;
    for (std::size_t at = data.find(" Tw"); at != std::string::npos; at = data.find(" Tw", at + 1)) {
        const std::size_t start = data.rfind(' ', at - 1) + 1;
        spacings.push_back(data.substr(start, at - start));
    }
    ASSERT_GE(spacings.size(), 4u);
    EXPECT_NE(spacings[0], "0");
    EXPECT_EQ(spacings.back(), "0");
    t.align = 2;
    t.text = "x";
    cos::Document right = open_pdf(pages_pdf({""}));
    auto r = write_added_item(right, 0, t, std::nullopt);
    EXPECT_NE(stream_data(right, *r).find("1 0 0 1 " + format_number(60 - 6) + " "), std::string::npos);
}

TEST(WriteAddedItem, ImagesCropsTurnsFlipsAndUserUnit) {
    cos::Document doc = open_pdf(pages_pdf({"/UserUnit 2"}, {{"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                                               "/ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                                                               std::string("\x80")}}));
    const cos::ObjectId image{4, 0};
    auto plain = write_added_item(doc, 0, AddedImage::make({10, 20, 110, 70}, image), std::nullopt);
    ASSERT_TRUE(plain);
    EXPECT_EQ(keys(params_of(doc, *plain)), (std::vector<std::string>{"Kind", "Image", "Rect", "UserUnit"}));
    EXPECT_EQ(params_of(doc, *plain).get("UserUnit")->as_f64(), 2.0);
    EXPECT_EQ(stream_data(doc, *plain),
              "q 0.5 0 0 0.5 0 0 cm\n10 20 100 50 re W n\n100 0 0 50 10 20 cm /ZTImg4 Do\nQ\n");
    EXPECT_TRUE(doc.get_object(3)->as_dictionary()->get_dictionary("Resources")->get_dictionary("XObject")->contains_key("ZTImg4"));

    AddedImage turned = AddedImage::make({10, 20, 110, 70}, image);
    turned.crop = {0.6, 0, 0, 0};  // clamped to 0.45
    turned.quarter_turns = 1;
    turned.flip_h = true;
    auto id = write_added_item(doc, 0, turned, std::nullopt);
    ASSERT_TRUE(id);
    EXPECT_EQ(keys(params_of(doc, *id)),
              (std::vector<std::string>{"Kind", "Image", "Rect", "Rotate", "FlipH", "Crop", "UserUnit"}));
    // C = crop [1/0.55 0 0 1 -0.45/0.55 0], then the flip, then the turn, then the box.
    geom::Matrix c{1 / 0.55, 0, 0, 1, -0.45 / 0.55, 0};
    c = geom::Matrix::multiply(c, {-1, 0, 0, 1, 1, 0});
    c = geom::Matrix::multiply(c, {0, 1, -1, 0, 1, 0});
    c = geom::Matrix::multiply(c, {100, 0, 0, 50, 10, 20});
    const std::string expected = format_number(c.a) + " " + format_number(c.b) + " " + format_number(c.c) + " " +
                                 format_number(c.d) + " " + format_number(c.e) + " " + format_number(c.f) + " cm";
    EXPECT_NE(stream_data(doc, *id).find(expected), std::string::npos) << stream_data(doc, *id);
}

TEST(WriteAddedItem, ColoursAreClampedAndNonFiniteComponentsCountAsZero) {
    cos::Document doc = open_pdf(pages_pdf({""}));
    AddedText t = hello("x");
    t.color = {std::nan(""), 2, -1};
    auto id = write_added_item(doc, 0, t, std::nullopt);
    ASSERT_TRUE(id);
    EXPECT_NE(stream_data(doc, *id).find("Tf 0 1 0 rg"), std::string::npos);
    const cos::Array& color = *params_of(doc, *id).get_array("Color");
    EXPECT_EQ(color[0].as_f64(), 0.0);
    EXPECT_EQ(color[1].as_f64(), 2.0);  // stored as given
}

TEST(WriteAddedItem, WithoutTheFacesThaiAndArabicAreRefusedWithTheirMessages) {
    const NoFaces none;
    const cos::Document original = open_pdf(pages_pdf({""}));
    const std::string thai_message =
        "Thai text needs a Thai font in this build; rebuild with TAVRIN_FONTS_DIR pointing to tavrin-fonts with a "
        "Thai face";
    const std::string arabic_message =
        "Arabic text needs Zantorel's Arabic font, which this build doesn't include (to build it in, set "
        "TAVRIN_FONTS_DIR to a tavrin-fonts checkout that has an Arab face)";
    cos::Document doc = original;
    EXPECT_EQ(write_added_item(doc, 0, hello("\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35"), std::nullopt, none).error().message(),
              thai_message);
    EXPECT_EQ(write_added_item(doc, 0, hello("\u0645\u0631\u062D\u0628\u0627"), std::nullopt, none).error().message(),
              arabic_message);
    // Another character beside the Arabic is reported first.
    EXPECT_EQ(write_added_item(doc, 0, hello("\u0645 \u03A9"), std::nullopt, none).error().message().substr(0, 34),
              "the standard fonts can't draw \"\u03A9\"");
    EXPECT_FALSE(doc.is_modified());
    // Editing an Arabic item without the face is refused too: the standard faces would write "?".
    cos::Document edited = original;
    auto written = add_added_item(edited, 0, hello("Latin"));
    ASSERT_TRUE(written);
    EXPECT_EQ(update_added_item(edited, 0, 0, hello("\u0645\u0631\u062D\u0628\u0627"), none).error().message(),
              arabic_message);
}

}  // namespace
}  // namespace zantorel::edit
