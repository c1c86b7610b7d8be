#include "organize_fixture.hpp"
#include "zantorel/organize/copy_pages.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

// Source pages 10, 11, 12 marked by their /Mark entry; destination pages 10, 11.
Document marked(std::size_t count, const std::string& prefix) {
    std::vector<std::string> extra;
    for (std::size_t i = 0; i < count; ++i) extra.push_back("/Mark (" + prefix + std::to_string(i + 1) + ")");
    return pages_doc(count, extra);
}

std::vector<std::string> marks(const Document& doc) {
    std::vector<std::string> out;
    for (ObjectId p : page_ids(doc)) out.push_back(entry_text(doc, p, "Mark"));
    return out;
}

TEST(CopyPages, InsertsAtThePositionInRequestOrder) {
    const Document source = marked(3, "s");
    Document dest = marked(2, "d");
    const std::vector<std::uint64_t> pages{2, 0};
    auto copied = copy_pages(dest, source, pages, 1, false);
    ASSERT_TRUE(copied) << copied.error().message();
    EXPECT_EQ(marks(dest), (std::vector<std::string>{"(d1)", "(s3)", "(s1)", "(d2)"}));
    EXPECT_EQ(copied->new_pages.size(), 2u);
    EXPECT_EQ(copied->page_map.size(), 2u);

    const std::vector<std::uint64_t> one{1};
    ASSERT_TRUE(copy_pages(dest, source, one, 100, false));
    EXPECT_EQ(marks(dest).back(), "(s2)");
}

TEST(CopyPages, AMissingIndexChangesNothing) {
    const Document source = marked(3, "s");
    Document dest = marked(2, "d");
    const std::vector<std::uint64_t> pages{0, 3};
    EXPECT_EQ(copy_pages(dest, source, pages, 0, false).error().message(), "page 4 does not exist");
    EXPECT_EQ(dest.overlay().size(), marked(2, "d").overlay().size());
    EXPECT_EQ(text(object(dest, 1)), text(object(marked(2, "d"), 1)));
}

TEST(CopyPages, AFurtherCopySharesContentButNotAnnotations) {
    Document source = pages_doc(1, {"/Contents 20 0 R /Resources 21 0 R /Annots [22 0 R 23 0 R 25 0 R]"}, {
        {21, "<< /Font << >> >>"},
        {22, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Dest [10 0 R /Fit] >>"},
        {23, "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] /Parent 24 0 R >>"},
        {24, "<< /FT /Btn /T (radio) /Kids [23 0 R] >>"},
        {25, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (alone) /Rect [0 0 1 1] >>"},
    });
    set_stream(source, 20, "<< >>", "q Q");
    Document dest = Document::create();
    const std::vector<std::uint64_t> twice{0, 0};
    auto copied = copy_pages(dest, source, twice, 0, false);
    ASSERT_TRUE(copied) << copied.error().message();
    ASSERT_EQ(copied->new_pages.size(), 2u);
    const Dictionary first = dict(dest, copied->new_pages[0]);
    const Dictionary second = dict(dest, copied->new_pages[1]);
    EXPECT_NE(copied->new_pages[0], copied->new_pages[1]);
    EXPECT_EQ(text(*first.get("Contents")), text(*second.get("Contents")));
    EXPECT_EQ(text(*first.get("Resources")), text(*second.get("Resources")));
    const Array& a1 = *first.get("Annots")->as_array();
    const Array& a2 = *second.get("Annots")->as_array();
    EXPECT_NE(a1[0], a2[0]);  // the link is copied for each page
    EXPECT_NE(a1[1], a2[1]);  // a second widget of the copied radio field
    EXPECT_EQ(a1[2], a2[2]);  // a widget that is its own field is shared
    EXPECT_EQ(entry_text(dest, *a2[0].as_reference(), "Dest"), "[" + copied->new_pages[0].to_string() + "/Fit]");
    const ObjectId radio = *dict(dest, *a1[1].as_reference()).get_reference("Parent");
    EXPECT_EQ(entry_text(dest, radio, "Kids"), "[" + a1[1].as_reference()->to_string() + " " +
                                                   a2[1].as_reference()->to_string() + "]");
    EXPECT_EQ(entry_text(dest, *a1[2].as_reference(), "P"), copied->new_pages[1].to_string());
    const Dictionary form = *dest.resolved_dictionary(*catalog(dest).get("AcroForm"));
    EXPECT_EQ(form.get("Fields")->as_array()->size(), 2u);
}

TEST(CopyPages, ResourcesAndAttributesComeAlongFromAncestors) {
    const Document source = make_doc({
        {1, "<< /Type /Pages /Kids [10 0 R] /MediaBox [0 0 300 400] /Rotate 90 "
            "/Resources << /Font << /F1 30 0 R /F2 31 0 R >> /XObject << /X 32 0 R >> >> >>"},
        {10, "<< /Type /Page /Parent 1 0 R /Resources << /Font << /F1 33 0 R >> >> /Thumb 34 0 R /B [35 0 R] "
             "/PieceInfo << >> /StructParents 2 >>"},
        {30, "<< /Type /Font /N 30 >>"}, {31, "<< /Type /Font /N 31 >>"}, {32, "<< /N 32 >>"},
        {33, "<< /Type /Font /N 33 >>"}, {34, "<< >>"}, {35, "<< >>"},
    });
    Document dest = Document::create();
    const std::vector<std::uint64_t> pages{0};
    auto copied = copy_pages(dest, source, pages, 0, false);
    ASSERT_TRUE(copied);
    const Dictionary page = dict(dest, copied->new_pages[0]);
    for (const char* dropped : {"Thumb", "B", "PieceInfo", "StructParents"}) EXPECT_FALSE(page.contains_key(dropped));
    EXPECT_EQ(text(*page.get("MediaBox")), "[0 0 300 400]");
    EXPECT_EQ(text(*page.get("Rotate")), "90");
    const Dictionary resources = *page.get("Resources")->as_dictionary();
    const Dictionary fonts = *resources.get("Font")->as_dictionary();
    EXPECT_EQ(entry_text(dest, *fonts.get_reference("F1"), "N"), "33");
    EXPECT_EQ(entry_text(dest, *fonts.get_reference("F2"), "N"), "31");
    EXPECT_TRUE(resources.contains_key("XObject"));
    EXPECT_FALSE(has_dangling_reference(dest));
}

TEST(CopyPages, LinksAndActionsAreTranslatedOrDropped) {
    const Document source = pages_doc(2, {"/Annots [20 0 R 21 0 R 22 0 R 23 0 R 24 0 R 25 0 R 26 0 R 28 0 R]"}, {
        {20, "<< /Subtype /Link /Rect [0 0 1 1] /Dest (here) >>"},
        {21, "<< /Subtype /Link /Rect [0 0 1 1] /Dest [11 0 R /Fit] >>"},
        {22, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /GoTo /D [11 0 R /Fit] >> >>"},
        {23, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /URI /URI (https://example.org) >> >>"},
        {24, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /GoTo /D [10 0 R /Fit] /Next 29 0 R >> >>"},
        // A named action whose chain goes to page 11 and names an annotation on it.
        {25, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /Named /N /Next /Next << /S /GoTo /D [11 0 R /Fit] >> >> >>"},
        {26, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /Hide /T 27 0 R >> >>"},
        {27, "<< /Subtype /Link /Rect [0 0 1 1] /P 11 0 R /Dest [11 0 R /Fit] /A << /S /GoTo /D [10 0 R /Fit] >> >>"},
        {28, "<< /Subtype /Link /Rect [0 0 1 1] /A 30 0 R >>"},
        {29, "<< /S /JavaScript /JS (1) >>"},
        {30, "[1 2 3]"},
        {40, "<< /Names [(here) [10 0 R /XYZ 1 2 3]] >>"},
    }, "/Names << /Dests 40 0 R >>");
    Document dest = Document::create();
    const std::vector<std::uint64_t> pages{0};
    auto copied = copy_pages(dest, source, pages, 0, false);
    ASSERT_TRUE(copied) << copied.error().message();
    const ObjectId page = copied->new_pages[0];
    const Array annots = *dict(dest, page).get("Annots")->as_array();
    ASSERT_EQ(annots.size(), 8u);
    auto annot = [&](std::size_t i) { return dict(dest, *annots[i].as_reference()); };
    EXPECT_EQ(text(*annot(0).get("Dest")), "[" + page.to_string() + "/XYZ 1 2 3]");
    EXPECT_EQ(text(*annot(0).get("P")), page.to_string());
    EXPECT_FALSE(annot(1).contains_key("Dest"));
    EXPECT_FALSE(annot(2).contains_key("A"));
    EXPECT_EQ(text(*annot(3).get("A")), "<</S/URI/URI(https://example.org)>>");
    EXPECT_EQ(text(*annot(4).get("A")), "<</S/GoTo/D[" + page.to_string() + "/Fit]>>");
    EXPECT_EQ(text(*annot(5).get("A")), "<</S/Named/N/Next/Next<</S/GoTo/D[null/Fit]>>>>");
    const Dictionary hidden = dict(dest, *annot(6).get("A")->as_dictionary()->get_reference("T"));
    EXPECT_FALSE(hidden.contains_key("P"));
    EXPECT_FALSE(hidden.contains_key("Dest"));
    EXPECT_EQ(text(*hidden.get("A")), "<</S/GoTo/D[" + page.to_string() + "/Fit]>>");
    EXPECT_FALSE(annot(7).contains_key("A"));
    EXPECT_FALSE(has_dangling_reference(dest));
}

TEST(CopyPages, WidgetsOnPagesNotCopiedLeaveTheCopiedFieldTree) {
    // form1 holds a (widget on page 10) and b (widget on page 11); c is a field of its own on page 11.
    const Document source = pages_doc(2, {"/Annots [22 0 R]", "/Annots [23 0 R 25 0 R]"}, {
        {20, "<< /T (form1) /Kids [21 0 R 24 0 R] >>"},
        {21, "<< /T (a) /FT /Tx /Parent 20 0 R /Kids [22 0 R] >>"},
        {22, "<< /Subtype /Widget /Rect [0 0 1 1] /Parent 21 0 R >>"},
        {24, "<< /T (b) /FT /Tx /Parent 20 0 R /Kids [23 0 R] >>"},
        {23, "<< /Subtype /Widget /Rect [0 0 1 1] /Parent 24 0 R >>"},
        {25, "<< /Subtype /Widget /FT /Tx /T (c) /Rect [0 0 1 1] >>"},
        {26, "<< /Fields [20 0 R 25 0 R] >>"},
    }, "/AcroForm 26 0 R");
    Document dest = Document::create();
    const std::vector<std::uint64_t> first{0};
    auto copied = copy_pages(dest, source, first, 0, false);
    ASSERT_TRUE(copied) << copied.error().message();
    const ObjectId form1 = copied->object_map.at(id(20));
    EXPECT_EQ(entry_text(dest, form1, "Kids"), "[" + copied->object_map.at(id(21)).to_string() + "]");
    const Dictionary form = *dest.resolved_dictionary(*catalog(dest).get("AcroForm"));
    EXPECT_EQ(text(*form.get("Fields")), "[" + form1.to_string() + "]");
}

TEST(CopyPages, CopiedLayersJoinTheOptionalContent) {
    const Document source = pages_doc(1, {"/Resources << /Properties << /L 20 0 R >> >>"}, {
        {20, "<< /Type /OCG /Name (Layer) >>"},
    }, "/OCProperties << /OCGs [20 0 R] /D << /OFF [20 0 R] >> >>");
    Document dest = Document::create();
    const std::vector<std::uint64_t> pages{0};
    auto copied = copy_pages(dest, source, pages, 0, false);
    ASSERT_TRUE(copied);
    const std::string group = copied->object_map.at(id(20)).to_string();
    EXPECT_EQ(entry_text(dest, id(2), "OCProperties"),
              "<</OCGs[" + group + "]/D<</ON[]/OFF[" + group + "]/Order[" + group + "]>>>>");
}

TEST(CopyPages, NoPagesStillFlattensTheTree) {
    const Document source = marked(1, "s");
    Document dest = make_doc({{1, "<< /Type /Pages /Kids [3 0 R] >>"}, {3, "<< /Type /Pages /Kids [4 0 R] /Parent 1 0 R >>"},
                              {4, "<< /Type /Page /Parent 3 0 R >>"}});
    ASSERT_TRUE(copy_pages(dest, source, {}, 0, false));
    EXPECT_EQ(text(object(dest, 1)), "<</Type/Pages/Kids[4 0 R]/Count 1>>");
}

}  // namespace
