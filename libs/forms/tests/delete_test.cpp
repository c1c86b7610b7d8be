// Deleting fields: widgets off every page, the field out of its parent, the form and
// the calculation order, emptied parents unlinked, and what qpdf then reads.
#include "forms_fixture.hpp"

#include <nlohmann/json.hpp>

#include "zantorel/cos/save.hpp"
#include "zantorel/forms/author.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

std::vector<std::string> names(const cos::Document& doc) {
    std::vector<std::string> out;
    for (const FormField& field : read_form_fields(doc)) out.push_back(field.name);
    return out;
}

TEST(DeleteField, PagesLoseEveryListing) {
    // Objects: 3 and 4 pages, 5 the field's widget listed twice on page 3 and once on
    // page 4, 6 another field, 7 an indirect Annots array.
    cos::Document doc = open_pdf(form_bodies("/AcroForm << /Fields [5 0 R 6 0 R 5 1 R] /CO [6 0 R 5 0 R] >>",
                                             {"5 0 R 6 0 R 5 0 R", "6 0 R"},
                                             {"<< /FT /Tx /T (A) /Subtype /Widget /Rect [0 0 10 10] >>",
                                              "<< /FT /Tx /T (B) /Subtype /Widget /Rect [0 0 10 10] >>", "[5 0 R]"}));
    // Page 4 lists A through an indirect array.
    ASSERT_TRUE(doc.edit_in_place({4, 0}, [](cos::Dictionary& d) { d.set("Annots", cos::Object::reference(7, 0)); }));
    ASSERT_TRUE(delete_field(doc, "A"));
    EXPECT_EQ(entry_of(doc, 3, "Annots"), "[6 0 R]");
    EXPECT_EQ(entry_of(doc, 4, "Annots"), "7 0 R");
    EXPECT_EQ(cos::serialize_object_text(*doc.get_object(7)), "[]");
    // Another generation is another object; the calculation order loses the field.
    EXPECT_EQ(entry_of(doc, 1, "AcroForm"), "<</Fields [6 0 R 5 1 R]/CO [6 0 R]>>");

    const auto missing = delete_field(doc, "C");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "there is no field named \"C\"");
}

TEST(DeleteField, KidsAndEmptiedParents) {
    // a has the kids a.b and a.c; x has only x.y; the AcroForm is its own object 9.
    cos::Document doc = open_pdf(
        form_bodies("/AcroForm 9 0 R", {"6 0 R 7 0 R 8 0 R"},
                    {"<< >>", "<< /T (a) /Kids [6 0 R 7 0 R] >>", "<< /FT /Tx /T (b) /Parent 5 0 R /Subtype /Widget /Rect [0 0 9 9] >>",
                     "<< /FT /Tx /T (c) /Parent 5 0 R /Subtype /Widget /Rect [0 0 9 9] >>",
                     "<< /FT /Tx /T (y) /Parent 10 0 R /Subtype /Widget /Rect [0 0 9 9] >>",
                     "<< /Fields 11 0 R /CO [8 0 R] >>", "<< /T (x) /Kids [8 0 R] >>", "[5 0 R 10 0 R]"}));
    ASSERT_EQ(names(doc), (std::vector<std::string>{"a.b", "a.c", "x.y"}));
    ASSERT_TRUE(delete_field(doc, "a.b"));
    EXPECT_EQ(entry_of(doc, 5, "Kids"), "[7 0 R]");
    EXPECT_EQ(entry_of(doc, 9, "Fields"), "11 0 R");
    // x is left without kids: it leaves Fields too, which becomes direct, and no
    // phantom field x reads back.
    ASSERT_TRUE(delete_field(doc, "x.y"));
    EXPECT_EQ(entry_of(doc, 10, "Kids"), "[]");
    EXPECT_EQ(entry_of(doc, 9, "Fields"), "[5 0 R]");
    EXPECT_EQ(entry_of(doc, 9, "CO"), "[]");
    EXPECT_EQ(entry_of(doc, 3, "Annots"), "[7 0 R]");
    EXPECT_EQ(names(doc), std::vector<std::string>{"a.c"});
    // A parent node is not a field.
    EXPECT_EQ(delete_field(doc, "a").error().kind(), FormError::Kind::NoSuchField);
}

TEST(DeleteField, RadioGroupAsAWholeAndQpdfReadsTheRest) {
    cos::Document doc = open_pdf(form_bodies(
        "/AcroForm << /Fields [5 0 R 8 0 R] >>", {"6 0 R 8 0 R", "7 0 R"},
        {"<< /FT /Btn /Ff 49152 /T (R) /Kids [6 0 R 7 0 R] >>",
         "<< /Subtype /Widget /Parent 5 0 R /Rect [0 0 10 10] /AP << /N << /A 9 0 R /Off 9 0 R >> >> >>",
         "<< /Subtype /Widget /Parent 5 0 R /Rect [0 0 10 10] /AP << /N << /B 9 0 R /Off 9 0 R >> >> >>",
         "<< /FT /Tx /T (T) /Subtype /Widget /Rect [20 20 90 40] /P 3 0 R >>",
         "<< /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream"}));
    ASSERT_TRUE(delete_field(doc, "R"));
    EXPECT_EQ(entry_of(doc, 3, "Annots"), "[8 0 R]");
    EXPECT_EQ(entry_of(doc, 4, "Annots"), "[]");
    EXPECT_EQ(entry_of(doc, 6, "Parent"), "5 0 R");
    EXPECT_EQ(names(doc), std::vector<std::string>{"T"});
    if (!have_tool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    const std::filesystem::path file = save_to_temp(doc, "delete.pdf");
    const auto check = tool_output("qpdf --check '" + file.string() + "' 2>&1");
    ASSERT_TRUE(check);
    EXPECT_NE(check->find("No syntax or stream encoding errors"), std::string::npos) << *check;
    const auto json = tool_output("qpdf --json --json-key=acroform '" + file.string() + "'");
    ASSERT_TRUE(json);
    const nlohmann::json fields = nlohmann::json::parse(*json)["acroform"]["fields"];
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]["fullname"], "T");
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace zt_forms_test
