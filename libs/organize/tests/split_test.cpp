#include "organize_fixture.hpp"
#include "zantorel/organize/form_xobject.hpp"
#include "zantorel/organize/info.hpp"
#include "zantorel/organize/labels.hpp"
#include "zantorel/organize/split.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

std::string ranges(std::uint64_t count, const SplitRequest& request) {
    std::string out;
    for (const auto& [start, end] : split_page_ranges(count, request))
        out += "(" + std::to_string(start) + "," + std::to_string(end) + ")";
    return out;
}

TEST(SplitPageRanges, EveryAndAt) {
    EXPECT_EQ(ranges(10, SplitEvery{3}), "(0,3)(3,6)(6,9)(9,10)");
    EXPECT_EQ(ranges(10, SplitEvery{10}), "(0,10)");
    EXPECT_EQ(ranges(10, SplitEvery{99}), "(0,10)");
    EXPECT_EQ(ranges(3, SplitEvery{0}), "(0,1)(1,2)(2,3)");
    EXPECT_EQ(ranges(10, SplitEvery{UINT64_MAX}), "(0,10)");
    EXPECT_EQ(ranges(10, SplitAt{{7, 3, 3, 0, 12}}), "(0,3)(3,7)(7,10)");
    EXPECT_EQ(ranges(10, SplitAt{}), "(0,10)");
    EXPECT_EQ(ranges(0, SplitEvery{1}), "");
    EXPECT_EQ(ranges(0, SplitAt{{1}}), "");
}

TEST(ExtractPages, NewDocumentWithThePagesAndTheirInformation) {
    Document source = pages_doc(5, {"/Mark 1", "/Mark 2 /Annots [20 0 R]", "", "", "/Mark 5 /Contents 21 0 R"},
                                {{20, "<< /Subtype /Link /Rect [0 0 1 1] /Dest [13 0 R /Fit] >>"},
                                 {30, "<< /Title (  Spaced ) /Author (A) /Subject (S) /Keywords (K) /Creator (C) >>"}});
    set_stream(source, 21, "<< >>", "q Q");
    source.trailer_mut().set("Info", Object::reference(id(30)));
    const std::vector<std::uint64_t> pages{4, 1, 4};
    auto extracted = extract_pages(source, pages);
    ASSERT_TRUE(extracted) << extracted.error().message();
    const auto out = page_ids(*extracted);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(entry_text(*extracted, out[0], "Mark"), "5");
    EXPECT_EQ(entry_text(*extracted, out[0], "Contents"), entry_text(*extracted, out[2], "Contents"));
    const ObjectId link = *dict(*extracted, out[1]).get("Annots")->as_array()->at(0).as_reference();
    EXPECT_FALSE(dict(*extracted, link).contains_key("Dest"));
    EXPECT_EQ(info_text(*extracted, "Title").value(), "Spaced");
    EXPECT_EQ(info_text(*extracted, "Keywords").value(), "K");
    EXPECT_FALSE(info_text(*extracted, "Creator"));
    EXPECT_EQ(extract_pages(source, std::vector<std::uint64_t>{5}).error().message(), "page 6 does not exist");
}

TEST(PageAsFormXObject, BoxesRotationAndContent) {
    Document source = make_doc({
        {1, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] >>"},
        {10, "<< /Type /Page /Parent 1 0 R >>"},
        {11, "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 600 800] /CropBox [50 50 550 750 /X] /Rotate 90 "
             "/Contents [20 0 R 21 0 R 22 0 R] /Resources << /Properties << /L 30 0 R >> >> >>"},
        {12, "<< /Type /Page /Parent 1 0 R /Rotate 45 /Contents 23 0 R >>"},
        {30, "<< /Type /OCG /Name (L) >>"},
    });
    set_stream(source, 20, "<< >>", "a");
    set_stream(source, 21, "<< >>", "b");
    set_stream(source, 22, "<< >>", "c");
    set_stream(source, 23, "<< /Filter /FlateDecode >>", "broken");
    Document dest = pages_doc(1);
    const ImportedForm plain = page_as_form_xobject(dest, source, 0).value();
    EXPECT_EQ(plain.width, 612);
    EXPECT_EQ(entry_text(dest, plain.id, "BBox"), "[0 0 612 792]");
    EXPECT_EQ(entry_text(dest, plain.id, "Resources"), "<<>>");
    const ImportedForm turned = page_as_form_xobject(dest, source, 1).value();
    EXPECT_EQ(entry_text(dest, turned.id, "BBox"), "[50 50 550 750]");
    EXPECT_EQ(entry_text(dest, turned.id, "Matrix"), "[0 -1 1 0 -50 550]");
    EXPECT_EQ(turned.width, 700);
    EXPECT_EQ(turned.height, 500);
    const auto data = object(dest, turned.id.number).as_stream()->decoded_data().value();
    EXPECT_EQ(std::string(data.begin(), data.end()), "a\nb\nc\n");
    EXPECT_TRUE(catalog(dest).contains_key("OCProperties"));
    EXPECT_EQ(page_as_form_xobject(dest, source, 2).error().message().substr(0, 15), "page 3 content:");
    EXPECT_EQ(page_as_form_xobject(dest, source, 3).error().message(), "page 4 does not exist");
}

TEST(LabelRanges, OnlyRangesBehindTheEditedOnesAreCarriedOver) {
    const std::vector<PageLabelRange> old{{"", 0, 1, LabelStyle::Decimal}, {"", 5, 1, LabelStyle::LowerRoman},
                                          {"", 7, 1, LabelStyle::Decimal}, {"A-", 8, 1, LabelStyle::UpperLetters},
                                          {"", 9, 3, LabelStyle::Decimal}};
    std::vector<PageLabelRange> out;
    ranges_after_edit(old, 6, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].start_page, 8u);
    EXPECT_EQ(out[1].start_page, 9u);
}

}  // namespace
