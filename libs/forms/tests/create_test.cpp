// Creating fields of every kind: the checks before anything is written, numbered
// names, radio groups, the stored entries, and what outside tools read of them.
#include "forms_fixture.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "zantorel/cos/save.hpp"
#include "zantorel/forms/author.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

cos::Document blank_pages(std::size_t count, const std::string& acroform = "", const std::vector<std::string>& others = {}) {
    std::string kids;
    for (std::size_t i = 0; i < count; ++i) kids += std::to_string(i + 3) + " 0 R ";
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R " + acroform + " >>",
                                       "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>"};
    for (std::size_t i = 0; i < count; ++i) bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    bodies.insert(bodies.end(), others.begin(), others.end());
    return open_pdf(bodies);
}

const geom::Rect kBox{100, 700, 220, 720};

std::string created(cos::Document& doc, const NewFieldKind& kind, const std::optional<std::string>& name = std::nullopt,
                    std::size_t page = 0, const geom::Rect& rect = kBox) {
    FormResult<std::string> made = create_field(doc, page, rect, kind, name);
    return made ? *made : "error: " + made.error().message();
}

std::uint32_t widget_of(const cos::Document& doc, std::string_view name, std::size_t index = 0) {
    const std::vector<FormField> fields = read_form_fields(doc);
    const FormField* field = find_field(fields, name);
    return field && field->widgets.size() > index ? field->widgets[index].id.number : 0;
}

TEST(CreateField, ChecksBeforeWriting) {
    const struct {
        std::size_t page;
        geom::Rect rect;
        NewFieldKind kind;
        std::optional<std::string> name;
        std::string error;
    } cases[] = {
        {3, kBox, NewTextField{}, std::nullopt, "page 4 does not exist"},
        {0, {0, 0, 3.99, 10}, NewTextField{}, std::nullopt, "the field is too small"},
        {0, {0, 0, std::nan(""), 10}, NewTextField{}, std::nullopt, "the field is too small"},
        {0, {0, 0, 10, INFINITY}, NewTextField{}, std::nullopt, "the field is too small"},
        {0, kBox, NewTextField{}, "a.b", "field names can't contain a period"},
        {0, kBox, NewTextField{}, "Amount", "a field named Amount already exists"},
        {0, kBox, NewCheckBox{}, " Amount ", "a field named Amount already exists"},
        {0, kBox, NewRadioButton{"Off", std::nullopt}, std::nullopt,
         "a radio button needs an export value other than Off"},
        {0, kBox, NewRadioButton{"   ", std::nullopt}, std::nullopt,
         "a radio button needs an export value other than Off"},
        // Joining a group needs a radio field of that name: a text field clashes.
        {0, kBox, NewRadioButton{"Red", "Amount"}, std::nullopt, "a field named Amount already exists"},
    };
    for (const auto& c : cases) {
        cos::Document doc = blank_pages(3, "/AcroForm 6 0 R", {"<< /Fields [7 0 R] >>", "<< /FT /Tx /T (Amount) >>"});
        const std::uint32_t before = doc.next_object_number();
        EXPECT_EQ(created(doc, c.kind, c.name, c.page, c.rect), "error: " + c.error);
        EXPECT_EQ(doc.next_object_number(), before) << c.error;
        EXPECT_EQ(entry_of(doc, 6, "Fields"), "[7 0 R]") << c.error;
        EXPECT_EQ(entry_of(doc, 3, "Annots"), "") << c.error;
    }
    cos::Document doc = blank_pages(1);
    EXPECT_EQ(created(doc, NewTextField{}, std::nullopt, 0, {0, 0, 4, 4}), "Text1");
}

TEST(CreateField, NumberedAndTrimmedNames) {
    cos::Document empty = blank_pages(1);
    EXPECT_EQ(created(empty, NewTextField{}), "Text1");
    EXPECT_EQ(created(empty, NewTextField{}), "Text2");
    EXPECT_EQ(created(empty, NewTextField{}, "  "), "Text3");
    EXPECT_EQ(created(empty, NewTextField{}, "\u2003Amount "), "Amount");
    EXPECT_EQ(created(empty, NewCheckBox{}), "Check Box1");
    EXPECT_EQ(created(empty, NewListBox{}), "List Box1");
    // A numbered name never takes the name of a parent node.
    cos::Document taken = blank_pages(1, "/AcroForm << /Fields [4 0 R 5 0 R] >>",
                                      {"<< /FT /Tx /T (Text1) >>", "<< /T (Text2) /Kids [6 0 R] >>",
                                       "<< /FT /Tx /T (a) /Parent 5 0 R >>"});
    EXPECT_EQ(created(taken, NewTextField{}), "Text3");
}

TEST(CreateField, StoredEntriesByKind) {
    const struct {
        NewFieldKind kind;
        std::string entries;  // after the common entries
    } cases[] = {
        {NewTextField{}, "/FT /Tx/DA (/Helv 12 Tf 0 g)/T (Text1)"},
        {NewTextField{true}, "/FT /Tx/DA (/Helv 12 Tf 0 g)/Ff 4096/T (Text1)"},
        {NewDateField{},
         "/FT /Tx/DA (/Helv 12 Tf 0 g)/AA <</F <</S /JavaScript/JS (AFDate_FormatEx\\(\"mm/dd/yyyy\"\\);)>>/K <</S "
         "/JavaScript/JS (AFDate_KeystrokeEx\\(\"mm/dd/yyyy\"\\);)>>>>/T (Date1)"},
        {NewDropdown{{"a", "b"}, true}, "/FT /Ch/DA (/Helv 12 Tf 0 g)/Ff 393216/Opt [(a) (b)]/T (Dropdown1)"},
        {NewListBox{{"x"}, false}, "/FT /Ch/DA (/Helv 12 Tf 0 g)/Ff 0/Opt [(x)]/T (List Box1)"},
        {NewSignatureField{}, "/FT /Sig/T (Signature1)"},
    };
    const std::string common = "<</Type /Annot/Subtype /Widget/Rect [100 700 220 720]/P 3 0 R/F 4/MK <</BC [0.55 0.55 "
                               "0.55]/BG [1 1 1]>>/BS <</W 1/S /S>>";
    for (const auto& c : cases) {
        cos::Document doc = blank_pages(1);
        const std::string name = created(doc, c.kind);
        const std::uint32_t widget = widget_of(doc, name);
        ASSERT_NE(widget, 0u) << name;
        std::string text = cos::serialize_object_text(*doc.get_object(widget));
        text = text.substr(0, text.find("/AP "));
        if (text.ends_with(">>")) text.resize(text.size() - 2);
        EXPECT_EQ(text, common + c.entries) << name;
    }
    cos::Document doc = blank_pages(1);
    ASSERT_EQ(created(doc, NewPushButton{"Go"}), "Button1");
    EXPECT_EQ(entry_of(doc, widget_of(doc, "Button1"), "MK"), "<</BC [0.55 0.55 0.55]/BG [0.86 0.86 0.86]/CA (Go)>>");
    EXPECT_EQ(entry_of(doc, widget_of(doc, "Button1"), "Ff"), "65536");
    ASSERT_EQ(created(doc, NewImageButton{}), "Image1");
    EXPECT_EQ(entry_of(doc, widget_of(doc, "Image1"), "MK"), "<</TP 1>>");
    EXPECT_EQ(entry_of(doc, widget_of(doc, "Image1"), "A"), "<</S /JavaScript/JS (event.target.buttonImportIcon\\(\\);)>>");
    ASSERT_EQ(created(doc, NewCheckBox{}), "Check Box1");
    const std::uint32_t check = widget_of(doc, "Check Box1");
    EXPECT_EQ(entry_of(doc, check, "V"), "/Off");
    EXPECT_NE(normal_appearance(doc, check, "Yes").find(" f"), std::string::npos);
    EXPECT_NE(normal_appearance(doc, check, "Off"), "(no state)");
    // A corner order other than lower-left first is normalised.
    ASSERT_EQ(created(doc, NewTextField{}, std::nullopt, 0, {100, 700, 20, 680}), "Text1");
    EXPECT_EQ(entry_of(doc, widget_of(doc, "Text1"), "Rect"), "[20 680 100 700]");
    EXPECT_EQ(entry_of(doc, 1, "AcroForm", true).find("ZaDb"), std::string::npos);
}

TEST(CreateField, RadioGroups) {
    cos::Document doc = blank_pages(2);
    // No group Colour yet: the group is made with the group's text as its name.
    EXPECT_EQ(created(doc, NewRadioButton{"Red", "Colour"}), "Colour");
    EXPECT_EQ(created(doc, NewRadioButton{"off", "Colour"}, std::nullopt, 1), "Colour");
    const std::vector<FormField> fields = read_form_fields(doc);
    const FormField* colour = find_field(fields, "Colour");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->kind, FieldKind::Radio);
    ASSERT_EQ(colour->widgets.size(), 2u);
    EXPECT_EQ(colour->widgets[1].on_state, "off");
    EXPECT_EQ(colour->widgets[1].page, 1u);
    const std::uint32_t group = colour->id.number;
    EXPECT_EQ(entry_of(doc, group, "Ff"), "49152");
    EXPECT_EQ(entry_of(doc, group, "V"), "/Off");
    EXPECT_EQ(entry_of(doc, group, "Kids"), "[" + std::to_string(colour->widgets[0].id.number) + " 0 R " +
                                                std::to_string(colour->widgets[1].id.number) + " 0 R]");
    EXPECT_EQ(entry_of(doc, colour->widgets[1].id.number, "T"), "");
    EXPECT_EQ(entry_of(doc, colour->widgets[1].id.number, "AS"), "/Off");
    // A name given names a new group; an empty one gives a numbered name.
    EXPECT_EQ(created(doc, NewRadioButton{"A", "Size"}, "Choice"), "Choice");
    EXPECT_EQ(created(doc, NewRadioButton{"A", "Shape"}, ""), "Group1");
    EXPECT_EQ(created(doc, NewRadioButton{" Off", std::nullopt}), "Group2");

    // A group whose Kids is an indirect array: the array object gains the kid.
    cos::Document indirect = blank_pages(
        1, "/AcroForm << /Fields [4 0 R] >>",
        {"<< /FT /Btn /Ff 49152 /T (R) /Kids 5 0 R >>", "[6 0 R]",
         "<< /Subtype /Widget /Parent 4 0 R /Rect [0 0 10 10] /AP << /N << /A 7 0 R /Off 7 0 R >> >> >>",
         "<< /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream"});
    EXPECT_EQ(created(indirect, NewRadioButton{"B", "R"}), "R");
    EXPECT_EQ(entry_of(indirect, 4, "Kids"), "5 0 R");
    EXPECT_EQ(cos::serialize_object_text(*indirect.get_object(5)), "[6 0 R " + std::to_string(widget_of(indirect, "R", 1)) + " 0 R]");
}

TEST(CreateField, PagesAndForm) {
    // An indirect Annots array is updated as its own object; the AcroForm is made.
    cos::Document doc = open_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 4 0 R >>", "[]"});
    ASSERT_EQ(created(doc, NewTextField{}), "Text1");
    EXPECT_EQ(entry_of(doc, 3, "Annots"), "4 0 R");
    const std::uint32_t widget = widget_of(doc, "Text1");
    EXPECT_EQ(cos::serialize_object_text(*doc.get_object(4)), "[" + std::to_string(widget) + " 0 R]");
    EXPECT_TRUE(entry_of(doc, 1, "AcroForm", true).starts_with("<</Fields [" + std::to_string(widget) + " 0 R]"));
    cos::Document direct = blank_pages(1);
    ASSERT_EQ(created(direct, NewTextField{}), "Text1");
    EXPECT_EQ(entry_of(direct, 3, "Annots"), "[" + std::to_string(widget_of(direct, "Text1")) + " 0 R]");
}

TEST(CreateField, OutsideToolsReadEveryKind) {
    if (!have_tool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    cos::Document doc = blank_pages(1);
    const NewFieldKind kinds[] = {NewTextField{},  NewDateField{},       NewCheckBox{},
                                  NewRadioButton{"Yes", "Pick"}, NewDropdown{{"a", "b"}, false},
                                  NewListBox{{"x", "y"}, true},  NewPushButton{"Go"}, NewImageButton{},
                                  NewSignatureField{}};
    double y = 740;
    for (const NewFieldKind& kind : kinds) {
        EXPECT_FALSE(created(doc, kind, std::nullopt, 0, {100, y - 40, 300, y}).starts_with("error"));
        y -= 60;
    }
    const std::filesystem::path file = save_to_temp(doc, "kinds.pdf");
    const auto check = tool_output("qpdf --check '" + file.string() + "' 2>&1");
    ASSERT_TRUE(check);
    EXPECT_NE(check->find("No syntax or stream encoding errors"), std::string::npos) << *check;
    const auto json = tool_output("qpdf --json --json-key=acroform '" + file.string() + "'");
    ASSERT_TRUE(json);
    const nlohmann::json form = nlohmann::json::parse(*json)["acroform"];
    std::vector<std::string> names;
    for (const auto& field : form["fields"]) names.push_back(field["fullname"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Text1", "Date1", "Check Box1", "Pick", "Dropdown1", "List Box1",
                                               "Button1", "Image1", "Signature1"}));
    EXPECT_EQ(form["fields"][3]["fieldflags"], 49152);
    EXPECT_EQ(form["fields"][5]["choices"], (nlohmann::json{"x", "y"}));
    ASSERT_TRUE(have_tool("mutool"));
    const auto drawn = tool_output("mutool draw -q -F txt -o /dev/null '" + file.string() + "' 2>&1");
    EXPECT_TRUE(drawn) << "mutool could not draw the page";
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace zt_forms_test
