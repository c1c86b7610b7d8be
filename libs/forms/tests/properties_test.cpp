// The field properties edit: the failures in the order they are checked, renames,
// flags, options, looks, rotation, scripts and what outside tools read of them.
#include "forms_fixture.hpp"

#include <cmath>
#include <limits>

#include "zantorel/cos/save.hpp"
#include "zantorel/forms/field_properties.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

// Objects: 4 the text field Sum (merged widget), 5 the parent order, 6 order.qty,
// 7 order.price, 8 the check box Agree, 9 its face.
cos::Document sample(const std::string& sum_extra = "") {
    return open_pdf(form_bodies(
        "/AcroForm << /Fields [4 0 R 5 0 R 8 0 R] /DA (/Helv 0 Tf 0 g) >>", {"4 0 R 6 0 R 7 0 R 8 0 R"},
        {"<< /FT /Tx /T (Sum) /Subtype /Widget /Rect [0 0 100 20] /DA (/Helv 12 Tf 0 g) " + sum_extra + " >>",
         "<< /T (order) /Kids [6 0 R 7 0 R] >>",
         "<< /FT /Tx /T (qty) /Parent 5 0 R /Subtype /Widget /Rect [0 30 100 50] >>",
         "<< /FT /Tx /T (price) /Parent 5 0 R /Subtype /Widget /Rect [0 60 100 80] >>",
         "<< /FT /Btn /T (Agree) /Subtype /Widget /Rect [0 90 20 110] /AP << /N << /Yes 9 0 R /Off 9 0 R >> >> >>",
         "<< /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream"}));
}

std::string outcome(cos::Document& doc, std::string_view name, const FieldPropertyEdit& edit) {
    const FormResult<std::string> done = update_field_properties(doc, name, edit);
    return done ? *done : "error: " + done.error().message();
}

TEST(FieldProperties, FailuresInCheckingOrder) {
    const auto with = [](auto change) {
        FieldPropertyEdit edit;
        change(edit);
        return edit;
    };
    const struct {
        std::string field;
        FieldPropertyEdit edit;
        std::string error;
    } cases[] = {
        {"Sum", with([](auto& e) { e.font_size = -1; e.patch = AppearancePatch{}; e.look = WidgetLook{}; }),
         "font size must be a finite, non-negative number"},
        {"Sum", with([](auto& e) { e.patch = AppearancePatch{}; e.look = WidgetLook{}; }),
         "give an appearance patch or a complete look, not both"},
        {"Sum", with([](auto& e) { e.patch = AppearancePatch{}; e.patch->border_width = 20; e.patch->text_color = RgbColor{-0.1, 0, 0}; }),
         "appearance colours must be finite RGB values between 0 and 1"},
        {"Sum", with([](auto& e) { e.patch = AppearancePatch{}; e.patch->border_width = 12.5; }),
         "border width must be between 0 and 12 points"},
        {"Sum", with([](auto& e) { e.look = WidgetLook{}; e.look->border_color = RgbColor{std::nan(""), 0, 0}; }),
         "appearance colours must be finite RGB values between 0 and 1"},
        {"Nope", with([](auto& e) { e.rotation = std::pair<std::size_t, std::int64_t>{0, 45}; }),
         "there is no field named \"Nope\""},
        {"Sum", with([](auto& e) { e.rotation = std::pair<std::size_t, std::int64_t>{0, 45}; e.name = "a.b"; }),
         "rotation must be 0, 90, 180 or 270 degrees"},
        {"Sum", with([](auto& e) { e.rotation = std::pair<std::size_t, std::int64_t>{1, 90}; }),
         "Sum has no widget 2"},
        {"Sum", with([](auto& e) { e.name = " "; e.alignment = 3; }), "field names can't be empty or contain a period"},
        {"Sum", with([](auto& e) { e.name = "Agree"; }), "a field named Agree already exists"},
        // The full name that results is compared as well: a sibling holds it.
        {"order.qty", with([](auto& e) { e.name = "price"; }), "a field named price already exists"},
        {"Sum", with([](auto& e) { e.flag_changes = {{0x1000000, true}}; e.alignment = 3; }),
         "a comb of characters needs a character limit"},
        {"Sum", with([](auto& e) { e.flag_changes = {{0x1000000, true}}; e.max_len = EntryEdit<std::uint64_t>::set(0); }),
         "a comb of characters needs a character limit"},
        {"Sum", with([](auto& e) { e.alignment = 3; e.check_style = CheckStyle::Star; }),
         "alignment is 0 (left), 1 (centre) or 2 (right)"},
        {"Sum", with([](auto& e) { e.check_style = CheckStyle::Star; }),
         "only check boxes and radio buttons have a check style"},
        {"Agree", with([](auto& e) { e.format = AfFormat{}; }),
         "only text fields and drop-down lists have format, validate and calculate scripts"},
    };
    for (const auto& c : cases) {
        cos::Document doc = sample();
        EXPECT_EQ(outcome(doc, c.field, c.edit), "error: " + c.error);
    }
    // Steps before the first write leave the file as it was.
    cos::Document doc = sample();
    EXPECT_EQ(outcome(doc, "Sum", with([](auto& e) { e.name = "Agree"; })), "error: a field named Agree already exists");
    EXPECT_EQ(entry_of(doc, 4, "T"), "(Sum)");
    EXPECT_EQ(entry_of(doc, 4, "Ff"), "");
}

TEST(FieldProperties, NamesFlagsAndEntries) {
    cos::Document doc = sample();
    FieldPropertyEdit rename;
    rename.name = "  Total ";
    EXPECT_EQ(outcome(doc, "Sum", rename), "Total");
    EXPECT_EQ(entry_of(doc, 4, "T"), "(Total)");
    rename.name = "count";
    EXPECT_EQ(outcome(doc, "order.qty", rename), "order.count");
    rename.name = "order.count";
    EXPECT_EQ(outcome(doc, "order.count", rename), "order.count");

    FieldPropertyEdit comb;
    comb.flag_changes = {{0x1000000 | FieldFlag::Multiline | FieldFlag::Password, true}};
    comb.max_len = EntryEdit<std::uint64_t>::set(5);
    comb.alignment = 2;
    comb.tooltip = "Sum of all";
    EXPECT_EQ(outcome(doc, "Total", comb), "Total");
    EXPECT_EQ(entry_of(doc, 4, "Ff"), "16777216");
    EXPECT_EQ(entry_of(doc, 4, "MaxLen"), "5");
    EXPECT_EQ(entry_of(doc, 4, "Q"), "2");
    EXPECT_EQ(entry_of(doc, 4, "TU"), "(Sum of all)");
    FieldPropertyEdit untip;
    untip.tooltip = "";
    untip.default_value = EntryEdit<std::string>::set("A#20B");
    EXPECT_EQ(outcome(doc, "Total", untip), "Total");
    EXPECT_EQ(entry_of(doc, 4, "TU"), "");
    EXPECT_EQ(entry_of(doc, 4, "DV"), "(A#20B)");
    FieldPropertyEdit check;
    check.default_value = EntryEdit<std::string>::set("A#20B");
    check.multiline = true;
    check.check_style = CheckStyle::Star;
    EXPECT_EQ(outcome(doc, "Agree", check), "Agree");
    EXPECT_EQ(entry_of(doc, 8, "DV"), "/A#20B");
    EXPECT_EQ(entry_of(doc, 8, "Ff"), "0");
    EXPECT_EQ(entry_of(doc, 8, "MK"), "<</CA (H)>>");
}

TEST(FieldProperties, SortedOptions) {
    cos::Document doc = open_pdf(form_bodies("/AcroForm << /Fields [4 0 R] >>", {"4 0 R"},
                                             {"<< /FT /Ch /T (L) /Subtype /Widget /Rect [0 0 100 60] /Opt [(x)] >>"}));
    FieldPropertyEdit edit;
    edit.options = std::vector<std::string>{"b", "A", "c", "a"};
    edit.flag_changes = {{0x80000, true}};
    EXPECT_EQ(outcome(doc, "L", edit), "L");
    EXPECT_EQ(entry_of(doc, 4, "Opt"), "[(A) (a) (b) (c)]");
    edit.options = std::vector<std::string>{};
    EXPECT_EQ(outcome(doc, "L", edit), "error: a list needs at least one option");
}

TEST(FieldProperties, RotationAndRectangle) {
    cos::Document doc = sample();
    FieldPropertyEdit turn;
    turn.rotation = std::pair<std::size_t, std::int64_t>{0, 90};
    EXPECT_EQ(outcome(doc, "Sum", turn), "Sum");
    EXPECT_EQ(entry_of(doc, 4, "Rect"), "[40 -40 60 60]");
    EXPECT_EQ(entry_of(doc, 4, "MK"), "<</R 90>>");
    turn.rotation = std::pair<std::size_t, std::int64_t>{0, 0};
    EXPECT_EQ(outcome(doc, "Sum", turn), "Sum");
    EXPECT_EQ(entry_of(doc, 4, "Rect"), "[0 0 100 20]");
    EXPECT_EQ(entry_of(doc, 4, "MK"), "");
    FieldPropertyEdit move;
    move.rect = std::pair<std::size_t, geom::Rect>{0, {100, 50, 0, 0}};
    move.rotation = std::pair<std::size_t, std::int64_t>{0, 270};
    EXPECT_EQ(outcome(doc, "Sum", move), "Sum");
    EXPECT_EQ(entry_of(doc, 4, "Rect"), "[0 0 100 50]");
    move.rect = std::pair<std::size_t, geom::Rect>{0, {0, 0, 3.9, 50}};
    move.rotation.reset();
    EXPECT_EQ(outcome(doc, "Sum", move), "error: the field is too small");
}

TEST(FieldProperties, LookAndDefaultAppearance) {
    EXPECT_EQ(look_default_appearance(FontChoice::Courier, 250, {1, 0, 0.5}), "/Cour 100 Tf 1 0 0.5 rg");
    EXPECT_EQ(look_default_appearance(FontChoice::Helvetica, -3, {}), "/Helv 0 Tf 0 0 0 rg");
    cos::Document doc = sample();
    FieldPropertyEdit size;
    size.font_size = 150;
    EXPECT_EQ(outcome(doc, "Sum", size), "Sum");
    EXPECT_EQ(entry_of(doc, 4, "DA"), "(/Helv 150 Tf 0 g)");
    FieldPropertyEdit look;
    look.look = WidgetLook{};
    look.look->border_color = RgbColor{0, 0, 1};
    look.look->border_width = 20;
    look.look->font = FontChoice::TimesRoman;
    look.look->border_style = BorderStyle::Dashed;
    look.font_size = 150;
    EXPECT_EQ(outcome(doc, "order.qty", look), "order.qty");
    EXPECT_EQ(entry_of(doc, 6, "DA"), "(/TiRo 100 Tf 0 0 0 rg)");
    EXPECT_EQ(entry_of(doc, 6, "BS"), "<</W 12/S /D/D [3]>>");
    EXPECT_EQ(entry_of(doc, 6, "MK"), "<</BC [0 0 1]>>");
}

TEST(FieldProperties, LockedFields) {
    cos::Document doc = sample("/F 4");
    FieldPropertyEdit lock;
    lock.locked = true;
    EXPECT_EQ(outcome(doc, "Sum", lock), "Sum");
    EXPECT_EQ(entry_of(doc, 4, "F"), "132");
    EXPECT_EQ(entry_of(doc, 4, "Ff"), "");
    FieldPropertyEdit rename;
    rename.name = "Other";
    EXPECT_EQ(outcome(doc, "Sum", rename), "error: Sum is locked: unlock it first");
    rename.locked = false;
    rename.actions = std::vector<FieldActionEntry>{{ActionTrigger::MouseUp, FieldAction::Named{"Print"}}};
    EXPECT_EQ(outcome(doc, "Sum", rename), "Other");
    EXPECT_EQ(entry_of(doc, 4, "F"), "4");
    EXPECT_EQ(entry_of(doc, 4, "A", true), "<</Type /Action/S /Named/N /Print>>");
}

// A button's hide and show actions: every widget of the named fields, the print and
// lock flags kept; a name the form does not have changes nothing.
TEST(FieldProperties, HiddenAndShownAgain) {
    cos::Document doc = sample("/F 164");  // print, no view, locked
    const auto hidden = [&](std::string_view name) {
        for (const FormField& field : read_form_fields(doc))
            if (field.name == name) return field.widgets.at(0).hidden;
        return false;
    };
    EXPECT_TRUE(hidden("Sum"));
    const std::vector<std::string> names{"Sum", "order.qty", "Nope"};
    ASSERT_TRUE(set_fields_hidden(doc, names, true));
    EXPECT_EQ(entry_of(doc, 4, "F"), "166");
    EXPECT_EQ(entry_of(doc, 6, "F"), "2");
    EXPECT_EQ(entry_of(doc, 7, "F"), "") << "order.price is not named";
    EXPECT_TRUE(hidden("order.qty"));
    EXPECT_FALSE(hidden("order.price"));
    ASSERT_TRUE(set_fields_hidden(doc, names, false));
    EXPECT_EQ(entry_of(doc, 4, "F"), "132") << "shown: neither hidden nor kept from view";
    EXPECT_EQ(entry_of(doc, 6, "F"), "0");
    EXPECT_FALSE(hidden("Sum"));
    EXPECT_FALSE(hidden("order.qty"));
}

TEST(FieldProperties, ScriptsAndCalculationOrder) {
    cos::Document doc = sample();
    FieldPropertyEdit edit;
    edit.format = AfFormat{AfFormat::Number{}};
    edit.validation = EntryEdit<RangeValidation>::set(RangeValidation{0, 100});
    edit.calculation = FieldCalculation{FieldCalculation::Simple{SimpleCalculation::Sum, {"order.price"}}};
    const std::string done = outcome(doc, "Sum", edit);
    EXPECT_EQ(done, "Sum");
    const std::string actions = entry_of(doc, 4, "AA");
    EXPECT_NE(actions.find("AFNumber_Format"), std::string::npos) << actions;
    EXPECT_NE(actions.find("AFRange_Validate"), std::string::npos) << actions;
    EXPECT_NE(entry_of(doc, 1, "AcroForm", true).find("/CO [4 0 R]"), std::string::npos);
    FieldPropertyEdit none;
    none.format = AfFormat{};
    none.validation = EntryEdit<RangeValidation>::remove();
    none.calculation = FieldCalculation{};
    EXPECT_EQ(outcome(doc, "Sum", none), "Sum");
    EXPECT_EQ(entry_of(doc, 4, "AA"), "");
    EXPECT_EQ(entry_of(doc, 1, "AcroForm", true).find("/CO"), std::string::npos);
    // Values that would not survive as script text are refused and nothing is written.
    FieldPropertyEdit unsafe;
    unsafe.calculation = FieldCalculation{FieldCalculation::Notation{"Qty */ app.alert(1) /*"}};
    EXPECT_EQ(outcome(doc, "Sum", unsafe), "error: a calculation's notation can't contain */ or EVCALC");
    unsafe.calculation = FieldCalculation{FieldCalculation::Notation{"Qty EVCALC"}};
    EXPECT_EQ(outcome(doc, "Sum", unsafe), "error: a calculation's notation can't contain */ or EVCALC");
    unsafe.calculation.reset();
    unsafe.validation = EntryEdit<RangeValidation>::set(RangeValidation{0, std::numeric_limits<double>::infinity()});
    EXPECT_EQ(outcome(doc, "Sum", unsafe), "error: a range bound must be a finite number");
    EXPECT_EQ(entry_of(doc, 4, "AA"), "");
    ASSERT_TRUE(have_tool("pdfinfo"));
    edit.calculation.reset();
    edit.validation = {};
    ASSERT_EQ(outcome(doc, "Sum", edit), "Sum");
    const std::filesystem::path file = save_to_temp(doc, "props.pdf");
    const auto js = tool_output("pdfinfo -js '" + file.string() + "' 2>&1");
    ASSERT_TRUE(js);
    EXPECT_NE(js->find("AFNumber_Format"), std::string::npos) << *js;
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace zt_forms_test
