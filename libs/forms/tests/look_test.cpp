// Widget looks, check styles and their faces, and the AcroForm set-up.
#include "forms_fixture.hpp"

#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/author.hpp"
#include "zantorel/forms/look.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

// The field f, a 12 x 12 widget with the entries; further objects from 5 on.
OneField widget_field(const std::string& entries, const std::vector<std::string>& others = {}) {
    return one_field("<< /T (f) /Subtype /Widget /Rect [0 0 12 12] " + entries + " >>", "", others);
}

TEST(WidgetLook, Reading) {
    const RgbColor black{0, 0, 0};
    const struct {
        std::string entries;
        WidgetLook look;
    } cases[] = {
        {"/FT /Tx /DA (/TiRo 10 Tf 0 0 1 rg)", {{}, {}, 1, {0, 0, 1}, FontChoice::TimesRoman, BorderStyle::Solid}},
        {"/FT /Tx /DA (/Cour 0 Tf 1 g)", {{}, {}, 1, {1, 1, 1}, FontChoice::Courier, BorderStyle::Solid}},
        {"/FT /Tx /DA (/ZaDb 0 Tf 0 g)", {{}, {}, 1, black, FontChoice::Helvetica, BorderStyle::Solid}},
        {"/FT /Tx /DA (/Helv 0 Tf 0 0 0 1 k)", {{}, {}, 1, black, FontChoice::Helvetica, BorderStyle::Solid}},
        {"/FT /Tx /DA (/Helv 0 Tf)", {{}, {}, 1, black, FontChoice::Helvetica, BorderStyle::Solid}},
        {"/FT /Tx /MK << /BC [0 1 0 0] /BG [0.5] >>",
         {RgbColor{1, 0, 1}, RgbColor{0.5, 0.5, 0.5}, 1, black, FontChoice::Helvetica, BorderStyle::Solid}},
        {"/FT /Tx /MK << /BC [1 0] /BG [1 /x 0 0] >>",
         {std::nullopt, RgbColor{1, 0, 0}, 1, black, FontChoice::Helvetica, BorderStyle::Solid}},
        {"/FT /Tx /BS << /S /Dashed /W 0 >>", {{}, {}, 0, black, FontChoice::Helvetica, BorderStyle::Solid}},
        {"/FT /Tx /BS 5 0 R /MK 6 0 R", {{}, RgbColor{0, 0, 1}, 3, black, FontChoice::Helvetica, BorderStyle::Underline}},
    };
    for (const auto& c : cases) {
        const OneField f = widget_field(c.entries, {"<< /S /U /W 3 >>", "<< /BG [0 0 1] >>"});
        EXPECT_EQ(read_widget_look(f.doc, f.field), c.look) << c.entries;
    }
    // Without widgets: the defaults, with the inherited DA.
    FormField bare;
    bare.default_appearance = "/TiRo 9 Tf 1 0 0 rg";
    const OneField any = widget_field("/FT /Tx");
    EXPECT_EQ(read_widget_look(any.doc, bare),
              (WidgetLook{{}, {}, 1, {1, 0, 0}, FontChoice::TimesRoman, BorderStyle::Solid}));
    EXPECT_EQ(font_choice_label(FontChoice::TimesRoman), "Times Roman");
    EXPECT_EQ(border_style_label(BorderStyle::Underline), "Underline");
    EXPECT_EQ(check_style_label(CheckStyle::Diamond), "Diamond");
}

TEST(WidgetLook, Writing) {
    AppearancePatch nothing;
    cos::Document odd = open_pdf(form_bodies("", {""}, {"(not a widget)"}));
    FieldWidget w;
    w.id = {4, 0};
    EXPECT_TRUE(write_widget_look(odd, w, nothing));
    AppearancePatch width;
    width.border_width = 2;
    EXPECT_EQ(write_widget_look(odd, w, width).error().message(), "the widget is not a dictionary");

    // MK indirect (object 5) is replaced in place; BS direct gains W, S and D [3].
    OneField f = widget_field("/FT /Tx /MK 5 0 R /BS << /S /S >>", {"<< /BC [0 0 0] /R 90 >>"});
    AppearancePatch patch;
    patch.border_color = ColorChange::Remove{};
    patch.background_color = ColorChange::Set{{1, 0.5, 0}};
    patch.border_width = 2;
    patch.border_style = BorderStyle::Dashed;
    ASSERT_TRUE(write_widget_look(f.doc, f.field.widgets.at(0), patch));
    EXPECT_EQ(entry_of(f.doc, 4, "MK"), "5 0 R");
    EXPECT_EQ(cos::serialize_object_text(*f.doc.get_object(5)), "<</R 90/BG [1 0.5 0]>>");
    EXPECT_EQ(entry_of(f.doc, 4, "BS"), "<</S /D/W 2/D [3]>>");
    AppearancePatch solid;
    solid.border_style = BorderStyle::Beveled;
    ASSERT_TRUE(write_widget_look(f.doc, f.field.widgets.at(0), solid));
    EXPECT_EQ(entry_of(f.doc, 4, "BS"), "<</S /B/W 2/D [3]>>");

    // Removing BG where there is no MK writes an empty MK; an MK that refers to no
    // dictionary is built anew over that object.
    OneField plain = widget_field("/FT /Tx /BS 5 0 R", {"7"});
    AppearancePatch remove;
    remove.background_color = ColorChange::Remove{};
    remove.border_style = BorderStyle::Inset;
    ASSERT_TRUE(write_widget_look(plain.doc, plain.field.widgets.at(0), remove));
    EXPECT_EQ(entry_of(plain.doc, 4, "MK"), "<<>>");
    EXPECT_EQ(cos::serialize_object_text(*plain.doc.get_object(5)), "<</S /I>>");
}

TEST(WidgetLook, QuarterTurns) {
    EXPECT_EQ(rotate_rect_quarter({0, 0, 100, 20}), (geom::Rect{40, -40, 60, 60}));
    EXPECT_EQ(rotate_rect_quarter({100, 0, 0, 20}), (geom::Rect{40, -40, 60, 60}));
    EXPECT_EQ(rotate_rect_quarter({0, 0, 3, 100}), std::nullopt);
    EXPECT_EQ(rotate_rect_quarter({0, 0, std::numeric_limits<double>::infinity(), 20}), std::nullopt);
}

TEST(CheckStyles, FromTheFirstWidget) {
    const struct {
        std::string entries;
        CheckStyle style;
    } cases[] = {
        {"/FT /Btn /Ff 32768", CheckStyle::Circle},       {"/FT /Btn", CheckStyle::Check},
        {"/FT /Tx", CheckStyle::Check},                  {"/FT /Btn /MK << /CA (H) >>", CheckStyle::Star},
        {"/FT /Btn /Ff 32768 /MK << /CA (H) >>", CheckStyle::Star}, {"/FT /Btn /MK << /CA (l) >>", CheckStyle::Circle},
        {"/FT /Btn /MK << /CA (ll) >>", CheckStyle::Check}, {"/FT /Btn /MK << /CA () >>", CheckStyle::Check},
        {"/FT /Btn /MK << /CA (q) >>", CheckStyle::Check}, {"/FT /Btn /MK 5 0 R", CheckStyle::Square},
    };
    for (const auto& c : cases) {
        const OneField f = widget_field(c.entries, {"<< /CA 6 0 R >>", "(n)"});
        EXPECT_EQ(field_check_style(f.doc, f.field), c.style) << c.entries;
    }
    FormField radio;
    radio.kind = FieldKind::Radio;
    EXPECT_EQ(field_check_style(widget_field("/FT /Tx").doc, radio), CheckStyle::Circle);
    for (char c : std::string("4l8unH")) EXPECT_EQ(check_style_char(static_cast<CheckStyle>(std::string("4l8unH").find(c))), c);
}

TEST(CheckStyles, TheSixMarks) {
    // A 12 x 12 box without MK or BS: the check mark exactly, and an empty Off face.
    OneField f = widget_field("/FT /Btn");
    auto built = build_checkable_appearances(f.doc, f.field.widgets.at(0), FieldKind::CheckBox, "Yes");
    ASSERT_TRUE(built);
    const cos::Dictionary* normal = built->get_dictionary("N");
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->iter().at(0).first, "Yes");
    EXPECT_EQ(normal->iter().at(1).first, "Off");
    EXPECT_EQ(stream_text(*f.doc.resolve(*normal->get("Yes"))),
              "0 G\n1.2 w 1 J 1 j\n2.64 6 m 5.04 3.36 l 9.6 9 l S\n");
    EXPECT_EQ(stream_text(*f.doc.resolve(*normal->get("Off"))), "");
    EXPECT_FALSE(f.doc.resolve(*normal->get("Off"))->as_dictionary()->contains_key("Resources"));

    // A 40 x 20 widget: the marks centred at (20, 10) and sized by 20, over its background.
    const struct {
        std::string ca;
        std::string mark;
    } marks[] = {
        {"4", "0 G\n2 w 1 J 1 j\n14.4 10 m 18.4 5.6 l 26 15 l S\n"},
        {"l", "0 g\n25 10 m 25 12.76"},
        {"8", "0 G\n2 w 1 J\n15 5 m 25 15 l S\n15 15 m 25 5 l S\n"},
        {"u", "0 g\n20 16 m 26 10 l 20 4 l 14 10 l h f\n"},
        {"n", "0 g\n15.6 5.6 8.8 8.8 re f\n"},
        {"H", "0 g\n20 16.4 m "},
    };
    for (const auto& m : marks) {
        OneField wide = widget_field("/FT /Btn /Rect [0 0 40 20] /MK << /BG [1] /CA (" + m.ca + ") >>");
        auto faces = build_checkable_appearances(wide.doc, wide.field.widgets.at(0), FieldKind::CheckBox, "On");
        ASSERT_TRUE(faces);
        const cos::Dictionary* n = faces->get_dictionary("N");
        EXPECT_EQ(stream_text(*wide.doc.resolve(*n->get("On"))).rfind("1 g\n0 0 40 20 re f\n" + m.mark, 0), 0u) << m.ca;
        EXPECT_EQ(stream_text(*wide.doc.resolve(*n->get("Off"))), "1 g\n0 0 40 20 re f\n");
        if (m.ca == "l") {
            EXPECT_TRUE(stream_text(*wide.doc.resolve(*n->get("On"))).ends_with(" 25 10 c f\n"));
        }
    }

    // Turned widgets share BBox and Matrix on both faces; #20 stands for a space.
    OneField turned = widget_field("/FT /Btn /Ff 32768 /Rect [0 0 40 20] /MK << /R 90 >>");
    auto faces = build_checkable_appearances(turned.doc, turned.field.widgets.at(0), FieldKind::Radio, "a#20b");
    ASSERT_TRUE(faces);
    const cos::Dictionary* n = faces->get_dictionary("N");
    ASSERT_TRUE(n->contains_key("a b"));
    for (const char* state : {"a b", "Off"}) {
        const cos::ObjectRef face = turned.doc.resolve(*n->get(state));
        EXPECT_EQ(cos::serialize_object_text(*face->as_dictionary()->get("Matrix")), "[0 1 -1 0 40 0]");
        EXPECT_EQ(cos::serialize_object_text(*face->as_dictionary()->get("BBox")), "[0 0 20 40]");
    }
    EXPECT_EQ(stream_text(*turned.doc.resolve(*n->get("a b"))).substr(0, 11), "0 g\n15 20 m");
}

TEST(AcroFormSetup, CompletesTheDictionary) {
    const std::string fonts =
        "<</Helv <</Type /Font/Subtype /Type1/BaseFont /Helvetica/Encoding /WinAnsiEncoding>>/TiRo <</Type "
        "/Font/Subtype /Type1/BaseFont /Times-Roman/Encoding /WinAnsiEncoding>>/Cour <</Type /Font/Subtype "
        "/Type1/BaseFont /Courier/Encoding /WinAnsiEncoding>>>>";
    cos::Document none = open_pdf(form_bodies("", {""}, {}));
    auto id = ensure_acroform(none);
    ASSERT_TRUE(id);
    EXPECT_EQ(entry_of(none, 1, "AcroForm"), cos::serialize_object_text(cos::Object::reference(*id)));
    EXPECT_EQ(cos::serialize_object_text(*none.get_object(id->number)),
              "<</Fields []/DA (/Helv 0 Tf 0 g)/DR <</Font " + fonts + ">>>>");

    // A direct AcroForm moves into an object of its own; XFA stays; a Helv of any kind stays.
    cos::Document direct = open_pdf(form_bodies(
        "/AcroForm << /Fields 4 0 R /XFA 5 0 R /DR << /Font << /Helv << /BaseFont /Arial >> >> >> >>", {""},
        {"[6 0 R]", "(xfa)", "<< /T (a) >>"}));
    id = ensure_acroform(direct);
    ASSERT_TRUE(id);
    const std::string form = cos::serialize_object_text(*direct.get_object(id->number));
    EXPECT_EQ(form.substr(0, 40), "<</Fields 4 0 R/XFA 5 0 R/DR <</Font <</");
    EXPECT_NE(form.find("/Helv <</BaseFont /Arial>>/TiRo"), std::string::npos);
    append_field_to_acroform(direct, *id, {9, 0});
    EXPECT_EQ(entry_of(direct, id->number, "Fields"), "[6 0 R 9 0 R]");

    // All three fonts present in an indirect DR: DR is not touched.
    cos::Document complete = open_pdf(form_bodies("/AcroForm 4 0 R", {""},
                                                  {"<< /Fields [] /DA (/Helv 9 Tf 0 g) /DR 5 0 R >>",
                                                   "<< /Font << /Helv 1 /TiRo 2 /Cour 3 >> >>"}));
    id = ensure_acroform(complete);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, (cos::ObjectId{4, 0}));
    EXPECT_EQ(entry_of(complete, 4, "DR"), "5 0 R");
    EXPECT_EQ(entry_of(complete, 4, "DA"), "(/Helv 9 Tf 0 g)");

    cos::Document no_root = open_pdf({"<< >>"});
    no_root.trailer_mut().remove("Root");
    EXPECT_EQ(ensure_acroform(no_root).error().message(), "the document has no form fields");
}

}  // namespace
}  // namespace zt_forms_test

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

TEST(MakeDefaultAppearance, TokenByToken) {
    const struct {
        std::string current;
        std::optional<FontChoice> font;
        std::optional<double> size;
        std::optional<RgbColor> colour;
        std::string result;
    } cases[] = {
        {"/Helv 0 Tf 0 g", FontChoice::Courier, 10, std::nullopt, "/Cour 10 Tf 0 g"},
        {"/Helv 12 Tf 0 g", std::nullopt, std::nullopt, RgbColor{1, 0, 0}, "/Helv 12 Tf 1 0 0 rg"},
        {"/Helv 12 Tf 0 g", std::nullopt, std::nullopt, RgbColor{0.5, 0.25, 0}, "/Helv 12 Tf 0.5 0.25 0 rg"},
        {"/TiRo 9 Tf 0 0 1 rg", std::nullopt, 14, std::nullopt, "/TiRo 14 Tf 0 0 1 rg"},
        {"/Helv 12 Tf 0 g", std::nullopt, 500, std::nullopt, "/Helv 300 Tf 0 g"},
        {"/Helv 12 Tf 0 g", std::nullopt, -2, std::nullopt, "/Helv 0 Tf 0 g"},
        {"/Helv 12 Tf 0 0 0 1 k 2 Ts", std::nullopt, std::nullopt, RgbColor{0, 1, 0}, "/Helv 12 Tf 0 1 0 rg 2 Ts"},
        {"0 0 1 rg", FontChoice::TimesRoman, std::nullopt, std::nullopt, "0 0 1 rg /TiRo 0 Tf"},
        {"/Helv 12 Tf x g", std::nullopt, std::nullopt, RgbColor{1, 1, 1}, "/Helv 12 Tf x g 1 1 1 rg"},
        {"0.5 g /Helv 12 Tf x g", std::nullopt, std::nullopt, RgbColor{1, 1, 1}, "1 1 1 rg /Helv 12 Tf x g"},
        // Stroking colours are no fill colour; the new one is appended after the font.
        {"1 0 0 RG", FontChoice::Helvetica, 8, RgbColor{0, 0, 1}, "1 0 0 RG /Helv 8 Tf 0 0 1 rg"},
        {"  /Helv   12 Tf\n0 g ", std::nullopt, 10, std::nullopt, "/Helv 10 Tf 0 g"},
        {"  /Helv   12 Tf\n0 g ", std::nullopt, std::nullopt, std::nullopt, "  /Helv   12 Tf\n0 g "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(make_default_appearance(c.current, c.font, c.size, c.colour), c.result) << c.current;
}

}  // namespace
}  // namespace zt_forms_test
