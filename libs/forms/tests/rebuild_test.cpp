// Rebuilding a field's widget appearances, push-button and signature faces, and
// what a new appearance keeps of the old one.
#include "forms_fixture.hpp"

#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/values.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

cos::Document one_button(const std::string& rect, const std::string& mk, const std::vector<std::string>& others = {}) {
    std::vector<std::string> bodies = {"<< /FT /Btn /Ff 65536 /T (Go) /Subtype /Widget /Rect " + rect + " " + mk + " >>"};
    bodies.insert(bodies.end(), others.begin(), others.end());
    return open_pdf(form_bodies("/AcroForm << /Fields [4 0 R] >>", {"4 0 R"}, bodies));
}

std::string rebuilt_face(cos::Document& doc, const std::string& name = "Go") {
    auto done = rebuild_field_appearances(doc, name);
    if (!done) return done.error().message();
    return normal_appearance(doc, 4);
}

TEST(Rebuild, PushButtonFaces) {
    const struct {
        std::string rect;
        std::string mk;
        std::string face;
    } cases[] = {
        {"[0 0 100 20]", "/MK << /CA (OK) /BG [1 1 0] /BC [0 0 1] >>",
         "1 1 0 rg 0 0 100.000 20.000 re f\n0 0 1 RG 1 w 0.5 0.5 99.000 19.000 re S\n"
         "BT /Helv 9.60 Tf 0 g 1 0 0 1 43.064 6.640 Tm (OK) Tj ET\n"},
        {"[0 0 50 10]", "/MK << /CA (A) >>", "BT /Helv 4.00 Tf 0 g 1 0 0 1 23.666 3.600 Tm (A) Tj ET\n"},
        {"[0 0 200 100]", "/MK << /CA (A) >>", "BT /Helv 14.00 Tf 0 g 1 0 0 1 95.331 45.100 Tm (A) Tj ET\n"},
        // A gray background is not drawn on a button; an MK by reference counts as empty for the base.
        {"[0 0 100 20]", "/MK << /BG [1] >>", ""},
        {"[0 0 100 20]", "/MK 5 0 R", "BT /Helv 9.60 Tf 0 g 1 0 0 1 45.469 6.640 Tm (Hi) Tj ET\n"},
        // TP 1: the icon alone; an icon 10 x 20 scaled by 0.9 and centred.
        {"[0 0 100 20]", "/MK << /CA (OK) /TP 1 /I 6 0 R >>", "q 0.900000 0 0 0.900000 45.500 1.000 cm /Icon Do Q\n"},
        {"[0 0 100 20]", "/MK << /CA (OK) /TP 0 /I 6 0 R >>",
         "q 0.900000 0 0 0.900000 45.500 1.000 cm /Icon Do Q\nBT /Helv 9.60 Tf"},
        // An icon box without width, or of five numbers, is no icon.
        {"[0 0 100 20]", "/MK << /TP 1 /I 7 0 R >>", ""},
        {"[0 0 100 20]", "/MK << /TP 1 /I 8 0 R >>", ""},
    };
    for (const auto& c : cases) {
        cos::Document doc = one_button(c.rect, c.mk,
                                       {"<< /CA (Hi) >>", "<< /BBox [0 0 10 20] /Length 0 >>\nstream\n\nendstream",
                                        "<< /BBox [0 0 0 10] /Length 0 >>\nstream\n\nendstream",
                                        "<< /BBox [0 0 10 10 5] /Length 0 >>\nstream\n\nendstream"});
        const std::string face = rebuilt_face(doc);
        EXPECT_EQ(face.substr(0, c.face.size()), c.face) << c.mk << "\n" << face;
        if (c.face.empty()) {
            EXPECT_EQ(face, "") << c.mk;
        }
    }
    cos::Document icon = one_button("[0 0 100 20]", "/MK << /I 5 0 R >>",
                                    {"<< /BBox [0 0 10 20] /Length 0 >>\nstream\n\nendstream"});
    ASSERT_TRUE(rebuild_field_appearances(icon, "Go"));
    EXPECT_EQ(entry_of(icon, 4, "AP", true).substr(0, 4), "<</N");
    const cos::ObjectRef face = icon.resolve(*icon.resolve(*icon.get_object(4)->as_dictionary()->get("AP"))
                                                  ->as_dictionary()->get("N"));
    EXPECT_EQ(cos::serialize_object_text(*face->as_dictionary()->get("Resources")),
              "<</Font <</Helv <</Type /Font/Subtype /Type1/BaseFont /Helvetica/Encoding /WinAnsiEncoding>>>>/XObject "
              "<</Icon 5 0 R>>>>");
}

TEST(Rebuild, ByKindAndWhatItKeeps) {
    // A turned button gets a face 20 wide and 100 high; a caption outside WinAnsi is
    // recorded and asks for NeedAppearances.
    cos::Document turned = one_button("[0 0 100 20]", "/MK << /R 90 /CA (\xD0\x96) >>");
    ASSERT_TRUE(rebuild_field_appearances(turned, "Go"));
    const cos::ObjectRef face = turned.resolve(*turned.resolve(*turned.get_object(4)->as_dictionary()->get("AP"))
                                                    ->as_dictionary()->get("N"));
    EXPECT_EQ(cos::serialize_object_text(*face->as_dictionary()->get("Matrix")), "[0 1 -1 0 100 0]");
    EXPECT_EQ(cos::serialize_object_text(*face->as_dictionary()->get("BBox")), "[0 0 20 100]");
    EXPECT_EQ(fonts::recorded_undrawn_char(*turned.get_object(4)->as_dictionary()), U'\u0416');
    EXPECT_TRUE(need_appearances(turned));

    // A check box keeps its down faces for the states its new N still has, and its AS;
    // a text field loses its down and rollover faces.
    cos::Document doc = open_pdf(form_bodies(
        "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R] >>", {"4 0 R 5 0 R 6 0 R 7 0 R"},
        {"<< /FT /Btn /T (Box) /Subtype /Widget /Rect [0 0 12 12] /AS /On /MK << /CA (8) >> "
         "/AP << /N << /On 8 0 R /Off 8 0 R >> /D << /On 8 0 R /Gone 8 0 R >> /R << /Gone 8 0 R >> >> >>",
         "<< /FT /Tx /T (Text) /V (v) /Subtype /Widget /Rect [0 0 50 12] /AP << /N 8 0 R /D 8 0 R /R 8 0 R >> >>",
         "<< /FT /Sig /T (Signed) /V 8 0 R /Subtype /Widget /Rect [0 0 50 12] >>",
         "<< /FT /Sig /T (Empty) /Subtype /Widget /Rect [0 0 50 12] /MK << /BC [1 0 0] >> >>",
         "<< /Length 0 >>\nstream\n\nendstream"}));
    ASSERT_TRUE(rebuild_field_appearances(doc, "Box"));
    const std::string box_ap = entry_of(doc, 4, "AP");
    EXPECT_NE(box_ap.find("/D <</On 8 0 R>>"), std::string::npos) << box_ap;
    EXPECT_EQ(box_ap.find("/R "), std::string::npos) << box_ap;
    EXPECT_EQ(entry_of(doc, 4, "AS"), "/On");
    EXPECT_EQ(normal_appearance(doc, 4, "On"), "0 G\n1.2 w 1 J\n3 3 m 9 9 l S\n3 9 m 9 3 l S\n");
    ASSERT_TRUE(rebuild_field_appearances(doc, "Text"));
    EXPECT_EQ(entry_of(doc, 5, "AP").find("/D"), std::string::npos);
    EXPECT_NE(normal_appearance(doc, 5).find("(v) Tj"), std::string::npos);
    EXPECT_EQ(rebuild_field_appearances(doc, "Nobody").error().message(), "there is no field named \"Nobody\"");

    // Every field at once, except a signature field that holds a signature.
    EXPECT_EQ(rebuild_all_field_appearances(doc), 3u);
    EXPECT_FALSE(doc.is_object_changed(6));
    EXPECT_EQ(normal_appearance(doc, 7), "1 0 0 RG 1 w 0.5 0.5 49.000 11.000 re S\n");

    // A field without widgets builds nothing and succeeds.
    cos::Document bare = open_pdf(form_bodies("/AcroForm << /Fields [4 0 R] >>", {""},
                                              {"<< /FT /Tx /T (Lone) /Kids [5 0 R] >>", "<< /T (x) >>"}));
    EXPECT_EQ(rebuild_all_field_appearances(bare).value_or(99), 1u);
    EXPECT_TRUE(rebuild_field_appearances(bare, "Lone.x"));
    EXPECT_FALSE(bare.is_modified());
}

// Our appearances for every field, and the readers' NeedAppearances request cleared,
// only when the form asks for it, holds no signature and every face was drawn whole.
TEST(Rebuild, CurrentAppearancesReplaceTheReadersRequest) {
    const std::string text = "<< /FT /Tx /T (Name) /V (Ann) /Subtype /Widget /Rect [0 0 80 14] >>";
    const std::string box = "<< /FT /Btn /T (Box) /V /Yes /AS /Yes /Subtype /Widget /Rect [0 20 12 32] >>";
    const struct {
        std::string acroform;
        std::vector<std::string> fields;
        bool written;
        bool flag_after;
    } cases[] = {
        {"/AcroForm << /Fields [4 0 R 5 0 R] /NeedAppearances true >>", {text, box}, true, false},
        {"/AcroForm << /Fields [4 0 R 5 0 R] >>", {text, box}, false, false},
        {"/AcroForm << /Fields [4 0 R 5 0 R] /NeedAppearances true >>",
         {"<< /FT /Tx /T (Name) /V <FEFF263A> /Subtype /Widget /Rect [0 0 80 14] >>", box}, false, true},
        {"/AcroForm << /Fields [4 0 R 5 0 R] /NeedAppearances true >>",
         {text, "<< /FT /Sig /T (Signed) /V 6 0 R /Subtype /Widget /Rect [0 0 50 12] >>", "<< /Contents <00> >>"},
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.acroform + " " + c.fields[0]);
        cos::Document doc = open_pdf(form_bodies(c.acroform, {"4 0 R 5 0 R"}, c.fields));
        const auto written = write_current_appearances(doc);
        ASSERT_TRUE(written) << written.error().message();
        EXPECT_EQ(*written, c.written);
        EXPECT_EQ(need_appearances(doc), c.flag_after);
        if (!c.written) continue;
        EXPECT_NE(normal_appearance(doc, 4).find("(Ann) Tj"), std::string::npos);
        EXPECT_NE(entry_of(doc, 5, "AP").find("/Yes"), std::string::npos);
        EXPECT_EQ(write_current_appearances(doc).value_or(true), false);
    }
}

}  // namespace
}  // namespace zt_forms_test
