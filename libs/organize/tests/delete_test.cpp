#include "organize_fixture.hpp"
#include "zantorel/organize/copy_pages.hpp"
#include "zantorel/organize/delete.hpp"
#include "zantorel/organize/page_edits.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

std::string fields_of(const Document& doc) {
    const Dictionary cat = catalog(doc);
    const std::optional<Dictionary> form = doc.resolved_dictionary(*cat.get("AcroForm"));
    return form ? text(*form->get("Fields")) : "<none>";
}

TEST(DeletePages, RefusalsChangeNothing) {
    Document doc = pages_doc(3);
    const std::vector<std::uint64_t> all{0, 1, 2};
    EXPECT_EQ(delete_pages(doc, all).error().message(), "a document must keep at least one page");
    const std::vector<std::uint64_t> missing{1, 3};
    EXPECT_EQ(delete_pages(doc, missing).error().message(), "page 4 does not exist");
    EXPECT_EQ(text(object(doc, 1)), text(object(pages_doc(3), 1)));
    const std::vector<std::uint64_t> repeated{1, 1, 0};
    ASSERT_TRUE(delete_pages(doc, repeated));
    EXPECT_EQ(page_ids(doc), (std::vector<ObjectId>{id(12)}));
    EXPECT_TRUE(object(doc, 10).is_null());
    EXPECT_TRUE(object(doc, 11).is_null());
}

TEST(DeletePages, WidgetsAndEmptiedFieldsLeaveTheForm) {
    // Page 11 is deleted. 20: a text field with its widget there; 21: a radio group whose
    // two widgets are there; 24: a field with one widget on each page; 27: a widget whose
    // parent does not list it.
    Document doc = pages_doc(2, {"/Annots [26 0 R]", "/Annots [20 0 R 22 0 R 23 0 R 25 0 R 28 0 R]"}, {
        {20, "<< /Subtype /Widget /FT /Tx /T (t) >>"},
        {21, "<< /FT /Btn /T (r) /Kids [22 0 R 23 0 R] >>"},
        {22, "<< /Subtype /Widget /Parent 21 0 R >>"},
        {23, "<< /Subtype /Widget /Parent 21 0 R >>"},
        {24, "<< /FT /Tx /T (both) /Kids [25 0 R 26 0 R] >>"},
        {25, "<< /Subtype /Widget /Parent 24 0 R >>"},
        {26, "<< /Subtype /Widget /Parent 24 0 R >>"},
        {27, "<< /FT /Tx /T (stray) /Kids [] >>"},
        {28, "<< /Subtype /Widget /Parent 27 0 R >>"},
        {30, "<< /Fields [20 0 R 21 0 R 24 0 R 27 0 R] >>"},
    }, "/AcroForm 30 0 R");
    const std::vector<std::uint64_t> second{1};
    ASSERT_TRUE(delete_pages(doc, second));
    EXPECT_EQ(fields_of(doc), "[24 0 R 27 0 R]");
    EXPECT_EQ(entry_text(doc, id(24), "Kids"), "[26 0 R]");
    EXPECT_EQ(entry_text(doc, id(21), "Kids"), "[]");
}

TEST(DeletePages, AnInlineFormIsStoredBackInTheCatalog) {
    Document doc = pages_doc(2, {"", "/Annots [20 0 R]"}, {{20, "<< /Subtype /Widget /FT /Tx /T (t) >>"}},
                             "/AcroForm << /Fields [20 0 R] /DA (x) >>");
    const std::vector<std::uint64_t> second{1};
    ASSERT_TRUE(delete_pages(doc, second));
    EXPECT_EQ(entry_text(doc, id(2), "AcroForm"), "<</Fields[]/DA(x)>>");
}

TEST(DeletePages, AWidgetAKeptPageStillListsStays) {
    // A page copied twice in one copy lists the same widget (a field of its own) on both copies.
    const Document source = pages_doc(1, {"/Annots [20 0 R]"}, {{20, "<< /Subtype /Widget /FT /Tx /T (t) /Rect [0 0 1 1] >>"},
                                                                 {30, "<< /Fields [20 0 R] >>"}},
                                       "/AcroForm 30 0 R");
    Document doc = Document::create();
    const std::vector<std::uint64_t> twice{0, 0};
    ASSERT_TRUE(copy_pages(doc, source, twice, 0, true));
    const std::string widget = entry_text(doc, page_ids(doc)[1], "Annots");
    ASSERT_EQ(entry_text(doc, page_ids(doc)[0], "Annots"), widget);
    ASSERT_EQ(fields_of(doc), widget);
    const std::vector<std::uint64_t> first{0};
    ASSERT_TRUE(delete_pages(doc, first));
    EXPECT_EQ(fields_of(doc), widget);
}

TEST(DeletePages, DestinationsToDeletedPagesAreRemoved) {
    // Page 11 goes. Bookmarks 41 (explicit), 42 (name of a removed destination), 43 (a
    // name that stays); links on page 10; the open action; old-style and tree names.
    Document doc = pages_doc(2, {"/Annots [50 0 R 51 0 R 52 0 R]"}, {
        {40, "<< /Type /Outlines /First 41 0 R /Last 43 0 R >>"},
        {41, "<< /Title (a) /Parent 40 0 R /Next 42 0 R /Dest [11 0 R /Fit] >>"},
        {42, "<< /Title (b) /Parent 40 0 R /Prev 41 0 R /Next 43 0 R /Dest /gone >>"},
        {43, "<< /Title (c) /Parent 40 0 R /Prev 42 0 R /Dest (kept) /Next 41 0 R >>"},
        {50, "<< /Subtype /Link /A << /S /GoTo /D [11 0 R /Fit] >> >>"},
        {51, "<< /Subtype /Link /A << /S /URI /URI (x) >> /Dest (old) >>"},
        {52, "<< /Subtype /Link /Dest 53 0 R >>"},
        {53, "<< /D [11 0 R /XYZ 0 0 0] >>"},
        {60, "<< /Kids [61 0 R 61 0 R 60 0 R] >>"},
        {61, "<< /Names [(gone) [11 0 R /Fit] (kept) [10 0 R /Fit] (odd)] >>"},
        {62, "<< /old [11 0 R /Fit] /other [10 0 R /Fit] /byname (kept) >>"},
    }, "/Outlines 40 0 R /Names << /Dests 60 0 R >> /Dests 62 0 R /OpenAction << /S /GoTo /D [11 0 R /Fit] >>");
    const std::vector<std::uint64_t> second{1};
    ASSERT_TRUE(delete_pages(doc, second));
    EXPECT_EQ(entry_text(doc, id(41), "Dest"), "<absent>");
    EXPECT_EQ(entry_text(doc, id(41), "Title"), "(a)");
    EXPECT_EQ(entry_text(doc, id(42), "Dest"), "<absent>");
    EXPECT_EQ(entry_text(doc, id(43), "Dest"), "(kept)");
    EXPECT_EQ(entry_text(doc, id(50), "A"), "<absent>");
    EXPECT_EQ(entry_text(doc, id(51), "A"), "<</S/URI/URI(x)>>");
    EXPECT_EQ(entry_text(doc, id(51), "Dest"), "<absent>");
    EXPECT_EQ(entry_text(doc, id(52), "Dest"), "<absent>");
    EXPECT_EQ(entry_text(doc, id(61), "Names"), "[(kept)[10 0 R/Fit](odd)]");
    EXPECT_EQ(text(object(doc, 62)), "<</other[10 0 R/Fit]/byname(kept)>>");
    EXPECT_EQ(entry_text(doc, id(2), "OpenAction"), "<absent>");
}

TEST(DeletePages, AnInlineNameTreeRootIsStoredBack) {
    Document doc = pages_doc(2, {}, {}, "/Names << /Dests << /Names [(a) [11 0 R /Fit] (b) [10 0 R /Fit]] >> /JavaScript 5 0 R >> "
                                        "/OpenAction [10 0 R /Fit]");
    const std::vector<std::uint64_t> second{1};
    ASSERT_TRUE(delete_pages(doc, second));
    EXPECT_EQ(entry_text(doc, id(2), "Names"), "<</Dests<</Names[(b)[10 0 R/Fit]]>>/JavaScript 5 0 R>>");
    EXPECT_EQ(entry_text(doc, id(2), "OpenAction"), "[10 0 R/Fit]");
}

}  // namespace
