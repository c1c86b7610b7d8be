#include <cmath>
#include <limits>

#include "organize_fixture.hpp"
#include "zantorel/organize/page_edits.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

// Pages A B C D E: 10 .. 14 marked by /Mark.
Document lettered(std::size_t count = 5) {
    std::vector<std::string> extra;
    for (std::size_t i = 0; i < count; ++i) extra.push_back(std::string("/Mark /") + char('A' + i));
    return pages_doc(count, extra);
}

// The pages' marks, a copy (not one of the `originals` pages 10, 11, ...) marked with '.
std::string letters(const Document& doc, std::uint32_t originals = 5) {
    std::string out;
    for (ObjectId p : page_ids(doc)) {
        const Dictionary d = dict(doc, p);
        const auto mark = d.get_name("Mark");
        out += mark ? std::string(*mark) : "?";
        if (p.number < 10 || p.number >= 10 + originals) out += "'";
    }
    return out;
}

TEST(RotatePages, TurnsFromTheEffectiveRotation) {
    Document doc = make_doc({
        {1, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R 13 0 R] /Rotate 90 >>"},
        {10, "<< /Type /Page /Parent 1 0 R /Rotate 270 >>"},
        {11, "<< /Type /Page /Parent 1 0 R /Rotate 45 >>"},
        {12, "<< /Type /Page /Parent 1 0 R >>"},
        {13, "<< /Type /Page /Parent 1 0 R /Rotate 0 >>"},
    });
    const std::vector<std::uint64_t> all{0, 1, 2, 3, 3};
    ASSERT_TRUE(rotate_pages(doc, all, 90));
    EXPECT_EQ(entry_text(doc, id(10), "Rotate"), "0");
    EXPECT_EQ(entry_text(doc, id(11), "Rotate"), "135");
    EXPECT_EQ(entry_text(doc, id(12), "Rotate"), "180");
    EXPECT_EQ(entry_text(doc, id(13), "Rotate"), "180");  // listed twice
    EXPECT_EQ(entry_text(doc, id(1), "Rotate"), "90");
    Document plain = lettered(1);
    const std::vector<std::uint64_t> first{0};
    ASSERT_TRUE(rotate_pages(plain, first, -90));
    EXPECT_EQ(entry_text(plain, id(10), "Rotate"), "270");
    EXPECT_EQ(rotate_pages(plain, first, 45).error().message(), "rotation must be a multiple of 90 degrees");
    EXPECT_EQ(entry_text(plain, id(10), "Rotate"), "270");
}

TEST(MovePages, MovesOneBlockAmongThePagesThatStay) {
    struct Case {
        std::vector<std::uint64_t> pages;
        std::uint64_t to;
        const char* expected;
    };
    for (const Case& c : {Case{{3}, 0, "DABCE"}, Case{{0, 1}, 2, "CDABE"}, Case{{4, 0}, 1, "BAECD"},
                          Case{{1}, 99, "ACDEB"}, Case{{}, 0, "ABCDE"}}) {
        Document doc = lettered();
        ASSERT_TRUE(move_pages(doc, c.pages, c.to));
        EXPECT_EQ(letters(doc), c.expected);
    }
    Document doc = lettered();
    const std::vector<std::uint64_t> bad{1, 7, 9};
    EXPECT_EQ(move_pages(doc, bad, 0).error().message(), "page 8 does not exist");
}

TEST(InsertBlankPage, PlacesAnEmptyPageOfTheSize) {
    Document doc = lettered(2);
    const ObjectId first = insert_blank_page(doc, 0, 300, 400.5).value();
    const ObjectId last = insert_blank_page(doc, 99, 612, 792).value();
    EXPECT_EQ(page_ids(doc).front(), first);
    EXPECT_EQ(page_ids(doc).back(), last);
    EXPECT_EQ(text(object(doc, first.number)), "<</Type/Page/Parent 1 0 R/MediaBox[0 0 300 400.5]/Resources<<>>>>");
}

TEST(InsertBlankPage, RefusesSizesThatAreNoNumberOrBelowAPoint) {
    Document doc = lettered(2);
    EXPECT_EQ(insert_blank_page(doc, 0, std::nan(""), 10).error().message(), "the rectangle is not a number");
    EXPECT_EQ(insert_blank_page(doc, 0, 10, std::numeric_limits<double>::infinity()).error().message(),
              "the rectangle is not a number");
    EXPECT_EQ(insert_blank_page(doc, 1, 0.5, 10).error().message(), "page 2 would be smaller than a point");
    EXPECT_EQ(insert_blank_page(doc, 9, 10, -3).error().message(), "page 3 would be smaller than a point");
    EXPECT_EQ(page_ids(doc).size(), 2u);
    EXPECT_TRUE(insert_blank_page(doc, 0, 1, 1));
}

TEST(DuplicatePages, OneCopyOfEachAfterTheLastSelected) {
    for (const auto& [pages, expected] : std::vector<std::pair<std::vector<std::uint64_t>, std::string>>{
             {{2, 0}, "ABCA'C'"}, {{1, 1}, "ABB'C"}, {{}, "ABC"}}) {
        Document doc = lettered(3);
        ASSERT_TRUE(duplicate_pages(doc, pages));
        EXPECT_EQ(letters(doc, 3), expected);
    }
}

TEST(ReplacePages, TargetsTakeOverContentAndKeepTheirIds) {
    Document doc = pages_doc(3, {"/Contents 20 0 R /Annots [21 0 R]", "", "/BleedBox [0 0 5 5]"}, {
        {20, "<< /Length 0 >>"},
        {21, "<< /Subtype /Text /Rect [0 0 1 1] >>"},
        {40, "<< /Type /Outlines /First 41 0 R /Last 41 0 R /Count 1 >>"},
        {41, "<< /Title (to page 3) /Parent 40 0 R /Dest [12 0 R /Fit] >>"},
    }, "/Outlines 40 0 R");
    Document source = pages_doc(2, {"/Contents 30 0 R /Rotate 90 /MediaBox [0 0 100 100]", "/CropBox [1 1 50 50]"}, {
        {31, "<< /Subtype /Widget /FT /Tx /T (src) >>"},
    });
    set_stream(source, 30, "<< >>", "0 0 m");
    const std::vector<std::uint64_t> targets{0, 2};
    const std::vector<std::uint64_t> sources{0, 1};
    ASSERT_TRUE(replace_pages(doc, targets, source, sources));
    EXPECT_EQ(page_ids(doc), (std::vector<ObjectId>{id(10), id(11), id(12)}));
    const Dictionary first = dict(doc, id(10));
    EXPECT_EQ(text(*first.get("Rotate")), "90");
    EXPECT_EQ(text(*first.get("MediaBox")), "[0 0 100 100]");
    EXPECT_EQ(text(*first.get("Annots")), "[21 0 R]");
    const cos::ObjectRef content = doc.get_object(first.get_reference("Contents")->number);
    ASSERT_TRUE(content->as_stream());
    EXPECT_EQ(base::as_chars(content->as_stream()->raw_data()), "0 0 m");
    const Dictionary third = dict(doc, id(12));
    EXPECT_EQ(text(*third.get("CropBox")), "[1 1 50 50]");
    EXPECT_FALSE(third.contains_key("BleedBox"));
    EXPECT_FALSE(third.contains_key("Contents"));
    EXPECT_EQ(entry_text(doc, id(41), "Dest"), "[12 0 R/Fit]");
    EXPECT_FALSE(catalog(doc).contains_key("AcroForm"));
}

TEST(ReplacePages, CountsMustMatch) {
    Document doc = lettered(3);
    const Document source = lettered(3);
    const std::vector<std::uint64_t> three{0, 1, 2};
    const std::vector<std::uint64_t> two{0, 1};
    EXPECT_EQ(replace_pages(doc, three, source, two).error().message(), "2 pages can't replace 3");
    EXPECT_EQ(replace_pages(doc, {}, source, {}).error().message(), "0 pages can't replace 0");
    EXPECT_EQ(letters(doc), "ABC");
}

}  // namespace
