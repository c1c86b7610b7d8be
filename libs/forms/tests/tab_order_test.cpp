// Tab order edits: Tabs of listed pages, a field moved among its page's widget
// slots (links stay put), and the fields that record an undrawn character.
#include "forms_fixture.hpp"

#include "zantorel/forms/tab_order.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

std::string widget(const std::string& name, int x, const std::string& extra = "") {
    return "<< /FT /Tx /T (" + name + ") /Subtype /Widget /Rect [" + std::to_string(x) + " 700 " +
           std::to_string(x + 50) + " 720] " + extra + " >>";
}

// Three pages (3, 4, 5); page 3 lists A (6), a link (7), B (8) and C (9), in that
// tab order through Annots; page 5 is empty.
cos::Document three_fields(const std::string& annots = "6 0 R 7 0 R 8 0 R 9 0 R") {
    return open_pdf(form_bodies("/AcroForm << /Fields [6 0 R 8 0 R 9 0 R] >>", {annots, "", ""},
                                {widget("A", 300), "<< /Subtype /Link /Rect [0 0 10 10] >>", widget("B", 200),
                                 widget("C", 100)}));
}

TEST(TabOrder, PagesGetTabsUntilOneIsMissing) {
    cos::Document doc = three_fields();
    const FormResult<void> set = set_tab_order(doc, {0, 5}, TabOrder::Columns);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().message(), "page 6 does not exist");
    EXPECT_EQ(entry_of(doc, 3, "Tabs"), "/C");
    ASSERT_TRUE(set_tab_order(doc, {1, 2}, TabOrder::Structure));
    EXPECT_EQ(entry_of(doc, 4, "Tabs"), "/S");
    ASSERT_TRUE(set_tab_order(doc, {0, 1, 2}, TabOrder::Unspecified));
    for (std::uint32_t page : {3u, 4u, 5u}) EXPECT_EQ(entry_of(doc, page, "Tabs"), "") << page;
    ASSERT_TRUE(set_tab_order(doc, {0}, TabOrder::Rows));
    EXPECT_EQ(entry_of(doc, 3, "Tabs"), "/R");
}

TEST(TabOrder, MovingRefillsOnlyWidgetSlots) {
    cos::Document doc = three_fields();
    // By structure (none here) the order is that of Annots: A, B, C.
    ASSERT_TRUE(set_tab_order(doc, {0}, TabOrder::Structure));
    ASSERT_TRUE(move_field_in_tab_order(doc, "C", true));
    EXPECT_EQ(entry_of(doc, 3, "Annots"), "[6 0 R 7 0 R 9 0 R 8 0 R]");
    EXPECT_EQ(entry_of(doc, 3, "Tabs"), "");
    // What another reader sees of the page in the saved file: A, the link, C, B and no Tabs.
    ASSERT_TRUE(have_tool("mutool"));
    const auto shown = mutool_show(doc, "tabs.pdf", "3");
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->find("/Annots [ 6 0 R 7 0 R 9 0 R 8 0 R ]"), std::string::npos) << *shown;
    EXPECT_EQ(shown->find("/Tabs"), std::string::npos) << *shown;
    // At either end nothing is written, Tabs included: by rows C (x 100) comes first.
    ASSERT_TRUE(set_tab_order(doc, {0}, TabOrder::Rows));
    ASSERT_TRUE(move_field_in_tab_order(doc, "C", true));
    EXPECT_EQ(entry_of(doc, 3, "Tabs"), "/R");
    // By rows the order is C, B, A: moving B later puts A before it.
    ASSERT_TRUE(move_field_in_tab_order(doc, "B", false));
    EXPECT_EQ(entry_of(doc, 3, "Annots"), "[9 0 R 7 0 R 6 0 R 8 0 R]");
    EXPECT_EQ(entry_of(doc, 3, "Tabs"), "");

    EXPECT_EQ(move_field_in_tab_order(doc, "Z", true).error(), FormError::no_such_field("Z"));
}

TEST(TabOrder, IndirectAnnotsAndWidgetsOnTwoPages) {
    // Field A has widgets on page 5 (object 10) and page 3; page 3's Annots is the array object 11.
    cos::Document doc = open_pdf(form_bodies(
        "/AcroForm << /Fields [6 0 R 8 0 R] >>", {"", "", "10 0 R"},
        {"<< /FT /Tx /T (A) /Kids [10 0 R 9 0 R] >>", "<< /Subtype /Link /Rect [0 0 10 10] >>", widget("B", 100),
         "<< /Parent 6 0 R /Subtype /Widget /Rect [300 700 350 720] >>",
         "<< /Parent 6 0 R /Subtype /Widget /Rect [1 1 20 20] >>", "[9 0 R 7 0 R 8 0 R]"}));
    ASSERT_TRUE(doc.edit_in_place({3, 0}, [](cos::Dictionary& d) { d.set("Annots", cos::Object::reference(11, 0)); }));
    ASSERT_TRUE(move_field_in_tab_order(doc, "A", false));
    EXPECT_EQ(entry_of(doc, 3, "Annots"), "11 0 R");
    EXPECT_EQ(cos::serialize_object_text(*doc.get_object(11)), "[8 0 R 7 0 R 9 0 R]");
    EXPECT_EQ(entry_of(doc, 5, "Annots"), "[10 0 R]");
}

TEST(TabOrder, EqualKeysGoByNameAndUnplacedFieldsFail) {
    // Neither widget has a tab position of its own on the page: both keys are equal, so "B" < "B2".
    cos::Document doc = open_pdf(form_bodies("/AcroForm << /Fields [4 0 R 5 0 R 6 0 R] >>", {"5 0 R 4 0 R"},
                                             {widget("B2", 100), widget("B", 100), widget("loose", 10)}));
    ASSERT_TRUE(move_field_in_tab_order(doc, "B2", true));
    const std::string annots = entry_of(doc, 3, "Annots");
    EXPECT_TRUE(annots == "[4 0 R 5 0 R]" || annots == "[5 0 R 4 0 R]") << annots;
    const FormResult<void> loose = move_field_in_tab_order(doc, "loose", true);
    ASSERT_FALSE(loose);
    EXPECT_EQ(loose.error().message(), "loose is not on a page");
}

TEST(FormQueries, UndrawnCharacterOfTheFirstRecordingWidget) {
    cos::Document doc = open_pdf(form_bodies(
        "/AcroForm << /Fields [4 0 R 7 0 R] >>", {"5 0 R 6 0 R 7 0 R"},
        {"<< /FT /Tx /T (two) /Kids [5 0 R 6 0 R] >>",
         "<< /Parent 4 0 R /Subtype /Widget /Rect [0 0 9 9] /ZTUndrawn <FEFF20AC> >>",
         "<< /Parent 4 0 R /Subtype /Widget /Rect [0 0 9 9] /ZTUndrawn (x) >>", widget("plain", 10)}));
    const std::vector<UndrawnFieldChar> records = collect_field_records(doc);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "two");
    EXPECT_EQ(records[0].character, U'\u20AC');
}

}  // namespace
}  // namespace zt_forms_test
