#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/edit/added.hpp"

namespace zantorel::edit {
namespace {

using testing::open_pdf;

// Reads a hand-made parameter dictionary in a document whose object 2 is [0 0 50 60].
std::optional<AddedItem> read(const std::string& params) {
    const cos::Document doc = open_pdf({{"<< /Type /Catalog /D " + params + " >>"}, {"[0 0 50 60]"}, {"(late)"}});
    return read_added_item(doc, *doc.get_object(1)->as_dictionary()->get_dictionary("D"));
}

TEST(AddedItemParameters, WhatIsNotAnItem) {
    for (const char* params : {"<< /Kind /Text /Rect [0 0 100] >>", "<< /Kind /Text /Rect [0 0 100 50 7] >>",
                               "<< /Kind /text /Rect [0 0 100 50] /Text (a) /Size 9 >>",
                               "<< /Rect [0 0 100 50] /Text (a) /Size 9 /Font /Courier >>",
                               "<< /Kind /Image /Rect [0 0 10 10] /Image 4 >>", "<< /Kind /Image /Rect [0 0 10 10] >>",
                               "<< /Kind /Texts /Rect [0 0 10 10] >>"})
        EXPECT_FALSE(read(params)) << params;
}

TEST(AddedItemParameters, LenientReadingOfTextItems) {
    struct Case {
        std::string params;
        AddedText expected;
    };
    const auto text = [](geom::Rect r, std::string t = {}) {
        AddedText a;
        a.rect = r;
        a.text = std::move(t);
        return a;
    };
    AddedText bold_italic = text({0, 0, 10, 10});
    bold_italic.family = StandardFamily::Times;
    bold_italic.bold = bold_italic.italic = true;
    AddedText courier = text({0, 0, 10, 10});
    courier.family = StandardFamily::Courier;
    AddedText arial = text({0, 0, 10, 10});
    arial.bold = arial.italic = true;
    AddedText styled = text({0, 0, 10, 10}, "h\u00E9");
    styled.size = 7;
    styled.color = {1, 0.5, 0};
    styled.align = 2;
    for (const Case& c : {
             Case{"<< /Kind /Text /Rect [0 0 100 /Foo 50] >>", text({0, 0, 100, 50})},
             Case{"<< /Kind /Text /Rect 2 0 R >>", text({0, 0, 50, 60})},  // the array by reference
             Case{"<< /Kind /Text /Rect [0 0 10 10] /Color [1 0] /Align 7 /Size (x) >>", text({0, 0, 10, 10})},
             Case{"<< /Kind /Text /Rect [0 0 10 10] /Align -1 /Text 3 0 R >>", text({0, 0, 10, 10}, "late")},
             Case{"<< /Kind /Text /Rect [0 0 10 10] /Font /Times-BoldItalic >>", bold_italic},
             Case{"<< /Kind /Text /Rect [0 0 10 10] /Font /CourierNew >>", courier},
             Case{"<< /Kind /Text /Rect [0 0 10 10] /Font /Arial-BoldItalicMT >>", arial},
             Case{"<< /Kind /Text /Rect [0 0 10 10] /Size 7 /Color [1 0.5 0] /Align 2.0 /Text <FEFF006800E9> >>",
                  styled},
         }) {
        const auto item = read(c.params);
        ASSERT_TRUE(item && item->text()) << c.params;
        EXPECT_EQ(*item->text(), c.expected) << c.params;
    }
}

TEST(AddedItemParameters, ImageItemsTurnsFlipsAndCrops) {
    struct Case {
        std::string extra;
        std::uint8_t turns;
        bool flip_h;
        std::array<double, 4> crop;
    };
    for (const Case& c : {Case{"/Rotate -90", 3, false, {}}, Case{"/Rotate 450", 1, false, {}},
                          Case{"/Rotate 89", 0, false, {}}, Case{"/Rotate 180.0 /FlipH true", 2, true, {}},
                          Case{"/FlipH 1 /Crop [0.1 0 0.2 0]", 0, false, {0.1, 0, 0.2, 0}},
                          Case{"/Crop [0.1 0.2]", 0, false, {}}}) {
        const auto item = read("<< /Kind /Image /Image 9 0 R /Rect [1 2 3 4] " + c.extra + " >>");
        ASSERT_TRUE(item && item->image()) << c.extra;
        EXPECT_EQ(item->image()->quarter_turns, c.turns) << c.extra;
        EXPECT_EQ(item->image()->flip_h, c.flip_h) << c.extra;
        EXPECT_EQ(item->image()->crop, c.crop) << c.extra;
        EXPECT_EQ(item->image()->image, (cos::ObjectId{9, 0}));
        EXPECT_EQ(item->rect(), (geom::Rect{1, 2, 3, 4}));
    }
}

TEST(AddedItemParameters, StandardFaceNames) {
    EXPECT_EQ(standard_font_name(StandardFamily::Helvetica, false, false), "Helvetica");
    EXPECT_EQ(standard_font_name(StandardFamily::Helvetica, true, true), "Helvetica-BoldOblique");
    EXPECT_EQ(standard_font_name(StandardFamily::Times, false, false), "Times-Roman");
    EXPECT_EQ(standard_font_name(StandardFamily::Times, false, true), "Times-Italic");
    EXPECT_EQ(standard_font_name(StandardFamily::Courier, true, false), "Courier-Bold");
    EXPECT_EQ((parse_standard_font_name("ABCDEF+Times-Bold")), (StandardFace{StandardFamily::Helvetica, true, false}));
    EXPECT_EQ(family_name(StandardFamily::Courier), "Courier");
    AddedText t;
    t.family = StandardFamily::Courier;
    t.bold = t.italic = true;
    EXPECT_EQ(t.standard_font(), fonts::StandardFont::CourierBoldOblique);
    const AddedItem moved = AddedItem(AddedImage::make({0, 0, 1, 1}, {4, 0})).with_rect({5, 5, 9, 9});
    EXPECT_EQ(moved.rect(), (geom::Rect{5, 5, 9, 9}));
    EXPECT_EQ(moved.image()->image, (cos::ObjectId{4, 0}));
}

}  // namespace
}  // namespace zantorel::edit
