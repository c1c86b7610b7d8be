#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/lib.hpp"

namespace zantorel::edit {
namespace {

using testing::Body;
using testing::open_pdf;
using testing::pages_pdf;

const std::string kText = "/ZTAdded << /Kind /Text /Rect [0 0 100 50] /Text (t) /Size 10 >>";

Body added(const std::string& extra = kText) { return {"<< /ZTMark /Added " + extra + " >>", std::string("")}; }

TEST(AddedItemListing, ItemsAndDecorationsOfEveryPage) {
    // Page 1: two items, a watermark, an item placed directly in Contents and an
    // Added stream without Kind; page 2: a watermark and an item behind.
    cos::Document doc = open_pdf(pages_pdf(
        {"/Contents [5 0 R 6 0 R 7 0 R 8 0 R << /ZTMark /Added " + kText + " >>]", "/Contents [9 0 R 6 0 R 7 0 R]"},
        {added(), {"<< /ZTMark /Watermark >>", std::string("")}, added("/ZTAdded << /Rect [0 0 1 1] >>"), added(),
         added("/ZTBehind true " + kText)}));
    const PageAdditions found = collect_added_items(doc);
    EXPECT_EQ(found.decorations, (std::vector<DecorationKind>{DecorationKind::Watermark}));
    ASSERT_EQ(found.items.size(), 3u);
    EXPECT_EQ(found.items[0].stream, (cos::ObjectId{5, 0}));
    EXPECT_EQ(found.items[1].stream, (cos::ObjectId{8, 0}));
    EXPECT_EQ(found.items[2].page, 1u);
    EXPECT_TRUE(found.items[2].behind);
    EXPECT_FALSE(found.items[0].behind);
    EXPECT_EQ(items_on_page(found.items, 0).size(), 2u);

    auto second = find_added_item(doc, 0, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->stream, (cos::ObjectId{8, 0}));
    EXPECT_EQ(find_added_item(doc, 0, 3).error().message(), "page 1 has no added item 4");
    EXPECT_EQ(find_added_item(doc, 7, 0).error().message(), "page 8 has no added item 1");
}

TEST(AddedItemListing, ContentsShapesGiveTheSameItems) {
    for (const std::string& contents : {std::string("4 0 R"), std::string("[4 0 R]"), std::string("5 0 R")}) {
        const cos::Document doc = open_pdf(pages_pdf({"/Contents " + contents}, {added(), {"[4 0 R]"}}));
        const auto items = list_added_items(doc);
        ASSERT_EQ(items.size(), 1u) << contents;
        EXPECT_EQ(items[0].stream, (cos::ObjectId{4, 0}));
    }
    // A ZTBehind of 1 is not behind; ZTAdded by reference is read.
    const cos::Document by_ref = open_pdf(pages_pdf(
        {"/Contents 4 0 R"}, {{"<< /ZTMark /Added /ZTBehind 1 /ZTAdded 5 0 R >>", std::string("")},
                              {"<< /Kind /Image /Image 4 0 R /Rect [0 0 1 1] >>"}}));
    const auto items = list_added_items(by_ref);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FALSE(items[0].behind);
    EXPECT_TRUE(items[0].item.image());
}

TEST(AddedItemListing, GeometryFollowsAChangedUserUnit) {
    struct Case {
        std::string page_unit, recorded;
        double factor;
    };
    for (const Case& c : {Case{"/UserUnit 4", "2", 2}, Case{"", "2", 0.5}, Case{"", "0.5", 1},
                          Case{"/UserUnit 75000", "100000", 1}, Case{"", "(x)", 1}}) {
        const cos::Document doc = open_pdf(pages_pdf(
            {c.page_unit + " /Contents 4 0 R"},
            {added("/ZTAdded << /Kind /Text /Rect [10 20 30 40] /Size 10 /UserUnit " + c.recorded + " >>")}));
        const auto items = list_added_items(doc);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].item.rect(), (geom::Rect{10 * c.factor, 20 * c.factor, 30 * c.factor, 40 * c.factor}))
            << c.page_unit << " " << c.recorded;
        EXPECT_DOUBLE_EQ(items[0].item.text()->size, 10 * c.factor);
    }
}

AddedText text_item(std::string text) {
    AddedText t;
    t.text = std::move(text);
    t.rect = {72, 600, 300, 700};
    return t;
}

TEST(AddedItemOperations, AddEditReorderDelete) {
    cos::Document doc = open_pdf(pages_pdf({"/Contents 4 0 R"}, {{"<< >>", std::string("0 0 m")}}));
    for (std::uint64_t i = 0; i < 4; ++i) EXPECT_EQ(*add_added_item(doc, 0, text_item("item " + std::to_string(i))), i);
    auto items = list_added_items(doc);
    ASSERT_EQ(items.size(), 4u);

    // Sent back: before the page's own content, listed first; brought forward again: last.
    const cos::ObjectId second = items[1].stream;
    ASSERT_TRUE(set_added_item_behind(doc, 0, 1, true));
    items = list_added_items(doc);
    EXPECT_TRUE(items[0].behind);
    EXPECT_EQ(items[0].item.text()->text, "item 1");
    EXPECT_NE(items[0].stream, second);  // a new stream object
    const auto contents = *doc.get_object(3)->as_dictionary()->get_array("Contents");
    EXPECT_EQ(contents[0].as_reference(), items[0].stream);
    ASSERT_TRUE(set_added_item_behind(doc, 0, 0, false));
    items = list_added_items(doc);
    EXPECT_EQ(items.back().item.text()->text, "item 1");
    EXPECT_FALSE(items.back().behind);
    EXPECT_EQ(doc.get_object(items.back().stream.number)->as_dictionary()->get(kBehindKey)->as_bool(), false);

    // An edit keeps the stream, its place and ZTBehind.
    ASSERT_TRUE(set_added_item_behind(doc, 0, 3, true));
    const cos::ObjectId behind = list_added_items(doc)[0].stream;
    ASSERT_TRUE(update_added_item(doc, 0, 0, text_item("edited")));
    items = list_added_items(doc);
    EXPECT_EQ(items[0].stream, behind);
    EXPECT_TRUE(items[0].behind);
    EXPECT_EQ(items[0].item.text()->text, "edited");
    EXPECT_EQ(update_added_item(doc, 0, 0, AddedImage::make({0, 0, 9, 9}, {4, 0})).error().message(),
              "an item can't change between text and image");

    ASSERT_TRUE(delete_added_item(doc, 0, 0));
    items = list_added_items(doc);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(doc.get_object(behind.number)->kind(), cos::ObjectKind::Stream);  // left unreferenced
    EXPECT_EQ(delete_added_item(doc, 0, 3).error().message(), "page 1 has no added item 4");
}

TEST(AddedItemOperations, DeletingPrunesShapedFontsOnlyFromDirectResources) {
    const std::string item = "<< /ZTMark /Added /Filter /ASCIIHexDecode " + kText + " >>";
    // The stream draws with ZTAr12 and ZTAr12_1 (hex of "/ZTAr12 9 Tf /ZTAr12_1 9 Tf").
    const std::string data = "2F5A5441723132203920546620 2F5A54417231325F31203920546620>";
    const std::string fonts = "<< /ZTAr12 6 0 R /ZTAr12_1 6 0 R /F1 6 0 R >>";
    cos::Document direct = open_pdf(pages_pdf({"/Contents [4 0 R] /Resources << /Font " + fonts + " >>"},
                                              {{item, data}, {"<< >>"}, {"<< /Type /Font >>"}}));
    EXPECT_EQ(shaped_font_names_in(direct, {4, 0}), (std::vector<std::string>{"ZTAr12", "ZTAr12_1"}));
    ASSERT_TRUE(delete_added_item(direct, 0, 0));
    const cos::Dictionary& font = *direct.get_object(3)->as_dictionary()->get_dictionary("Resources")->get_dictionary("Font");
    EXPECT_EQ(font.size(), 1u);
    EXPECT_TRUE(font.contains_key("F1"));

    cos::Document shared = open_pdf(pages_pdf({"/Contents [4 0 R] /Resources 5 0 R"},
                                              {{item, data}, {"<< /Font " + fonts + " >>"}, {"<< /Type /Font >>"}}));
    ASSERT_TRUE(delete_added_item(shared, 0, 0));
    EXPECT_FALSE(shared.is_object_changed(5));
    EXPECT_TRUE(shared.get_object(3)->as_dictionary()->get("Resources")->is_reference());
    EXPECT_TRUE(shaped_font_names_in(shared, {5, 0}).empty());
}

}  // namespace
}  // namespace zantorel::edit
