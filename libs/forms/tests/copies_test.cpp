// Widget copies on further pages and button icons: the split of a merged field,
// Annots kept by reference, the shared icon stream, and what qpdf and pdftoppm see.
#include "forms_fixture.hpp"

#include <nlohmann/json.hpp>

#include "zantorel/cos/save.hpp"
#include "zantorel/forms/author.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

// Four pages (3 to 6); the merged text field T (7) on the first page, page 5's
// Annots the indirect array 8, the button B (9) on page 6.
cos::Document four_pages() {
    cos::Document doc = open_pdf(form_bodies(
        "/AcroForm << /Fields [7 0 R 9 0 R] >>", {"7 0 R", "", "", "9 0 R"},
        {"<< /FT /Tx /T (T) /Type /Annot /Subtype /Widget /Rect [10 10 110 30] /P 3 0 R /StructParent 4 /DA (/Helv 12 Tf 0 g) /V (hi) >>",
         "[]", "<< /FT /Btn /Ff 65536 /T (B) /Subtype /Widget /Rect [10 10 110 60] /MK << /CA (Go) >> >>",
         "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /ASCIIHexDecode /Length 25 >>\n"
         "stream\nFF0000FF0000FF0000FF0000>\nendstream"}));
    EXPECT_TRUE(doc.edit_in_place({5, 0}, [](cos::Dictionary& d) { d.set("Annots", cos::Object::reference(8, 0)); }));
    EXPECT_TRUE(doc.edit_in_place({4, 0}, [](cos::Dictionary& d) { d.remove("Annots"); }));
    return doc;
}

TEST(WidgetCopies, SplitThenCopies) {
    cos::Document doc = four_pages();
    EXPECT_EQ(place_field_on_pages(doc, "T", {7}).error().message(), "page 8 does not exist");
    EXPECT_EQ(place_field_on_pages(doc, "T", {0}).value_or(99), 0u);
    EXPECT_EQ(entry_of(doc, 7, "Kids"), "");
    // Page 2 named twice gets one copy.
    ASSERT_EQ(place_field_on_pages(doc, "T", {0, 1, 1, 2}).value_or(99), 2u);
    const std::vector<FormField> fields = read_form_fields(doc);
    const FormField* field = find_field(fields, "T");
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->widgets.size(), 3u);
    const std::uint32_t kid = field->widgets[0].id.number;
    EXPECT_NE(kid, 7u);
    EXPECT_EQ(entry_of(doc, 7, "Rect"), "");
    EXPECT_EQ(entry_of(doc, 7, "Subtype"), "");
    EXPECT_EQ(entry_of(doc, 7, "V"), "(hi)");
    EXPECT_EQ(entry_of(doc, 3, "Annots"), "[" + std::to_string(kid) + " 0 R]");
    EXPECT_EQ(entry_of(doc, kid, "StructParent"), "4");
    const std::uint32_t second = field->widgets[1].id.number;
    EXPECT_EQ(entry_of(doc, 4, "Annots"), "[" + std::to_string(second) + " 0 R]");
    EXPECT_EQ(entry_of(doc, second, "StructParent"), "");
    EXPECT_EQ(entry_of(doc, second, "P"), "4 0 R");
    EXPECT_EQ(entry_of(doc, second, "Rect"), "[10 10 110 30]");
    EXPECT_EQ(entry_of(doc, 5, "Annots"), "8 0 R");
    EXPECT_EQ(cos::serialize_object_text(*doc.get_object(8)), "[" + std::to_string(field->widgets[2].id.number) + " 0 R]");
    EXPECT_NE(normal_appearance(doc, second).find("(hi) Tj"), std::string::npos);

    if (!have_tool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    const std::filesystem::path file = save_to_temp(doc, "copies.pdf");
    const auto check = tool_output("qpdf --check '" + file.string() + "' 2>&1");
    ASSERT_TRUE(check);
    EXPECT_NE(check->find("No syntax or stream encoding errors"), std::string::npos) << *check;
    const auto json = tool_output("qpdf --json --json-key=acroform '" + file.string() + "'");
    ASSERT_TRUE(json);
    std::vector<int> pages;
    const nlohmann::json form = nlohmann::json::parse(*json);
    for (const auto& f : form["acroform"]["fields"])
        if (f["fullname"] == "T") pages.push_back(f["pageposfrom1"]);
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3}));
    std::filesystem::remove(file);
}

TEST(ButtonIcon, SharedIconAndFace) {
    cos::Document doc = four_pages();
    EXPECT_EQ(set_button_icon(doc, "T", {10, 0}, 2, 2).error().message(), "T is not a button or image field");
    ASSERT_TRUE(place_field_on_pages(doc, "B", {0}));
    ASSERT_TRUE(set_button_icon(doc, "B", {10, 0}, 2, 0));
    const std::vector<FormField> fields = read_form_fields(doc);
    const FormField* button = find_field(fields, "B");
    ASSERT_EQ(button->widgets.size(), 2u);
    const std::string mk = entry_of(doc, button->widgets[0].id.number, "MK");
    EXPECT_EQ(mk, entry_of(doc, button->widgets[1].id.number, "MK"));
    EXPECT_NE(mk.find("/TP 1"), std::string::npos) << mk;
    const cos::ObjectRef icon = doc.get_object(
        doc.get_object(button->widgets[0].id.number)->as_dictionary()->get("MK")->as_dictionary()->get("I")->as_reference()->number);
    EXPECT_EQ(stream_text(*icon), "q 2 0 0 1 0 0 cm /Im0 Do Q");
    EXPECT_EQ(cos::serialize_object_text(*icon->as_dictionary()->get("BBox")), "[0 0 2 1]");
    EXPECT_NE(normal_appearance(doc, button->widgets[0].id.number).find("/Icon Do"), std::string::npos);

    if (!have_tool("pdftoppm") || !have_tool("qpdf")) GTEST_SKIP() << "poppler or qpdf is not installed";
    const std::filesystem::path file = save_to_temp(doc, "icon.pdf");
    const auto check = tool_output("qpdf --check '" + file.string() + "' 2>&1");
    ASSERT_TRUE(check);
    EXPECT_NE(check->find("No syntax or stream encoding errors"), std::string::npos) << *check;
    // The middle of the button on the last page is the picture's red.
    const auto pixel = tool_output("pdftoppm -f 4 -l 4 -r 72 -x 60 -y 757 -W 1 -H 1 '" + file.string() + "' | tail -c 3 | od -An -tu1");
    ASSERT_TRUE(pixel);
    EXPECT_EQ(*pixel, " 255   0   0\n");
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace zt_forms_test
