// Applying values by kind, the script hook, the changes scripts report for other
// fields, setting by name, recalculation and reset.
#include "forms_fixture.hpp"

#include <algorithm>
#include <functional>

#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/forms/values.hpp"
#include "calculation_plans.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

// A form whose fields are the bodies from object 4 on, each a merged field and
// widget listed in Fields and on the one page; further bodies follow them.
cos::Document form_of(const std::vector<std::string>& fields, const std::string& acroform_extra = "",
                      const std::vector<std::string>& others = {}) {
    std::string refs;
    for (std::size_t i = 0; i < fields.size(); ++i) refs += std::to_string(4 + i) + " 0 R ";
    std::vector<std::string> bodies = fields;
    bodies.insert(bodies.end(), others.begin(), others.end());
    return open_pdf(form_bodies("/AcroForm << /Fields [" + refs + "] " + acroform_extra + " >>", {refs}, bodies));
}

std::string widget(const std::string& type, const std::string& name, const std::string& extra = "") {
    return "<< /FT /" + type + " /T (" + name + ") /Type /Annot /Subtype /Widget /Rect [0 0 100 20] " + extra + " >>";
}

FormField field_of(const cos::Document& doc, std::string_view name) {
    const auto fields = read_form_fields(doc);
    const FormField* f = find_field(fields, name);
    EXPECT_NE(f, nullptr) << name;
    return f ? *f : FormField{};
}

std::string apply(cos::Document& doc, std::string_view name, const FieldValue& value) {
    auto done = apply_field_value(doc, field_of(doc, name), value, text_for_appearance());
    return done ? "ok" : done.error().message();
}

// A script host for the tests: answers each call with the function's result and
// records the calls.
class FakeHook final : public FieldTextHook {
public:
    using Answer = std::function<FieldScriptResult(FieldScriptKind, std::string_view script, std::string_view value)>;
    explicit FakeHook(Answer answer) : answer_(std::move(answer)) {}
    FieldScriptResult run_field_script(FieldScriptKind event, std::string_view script, const FormField& field,
                                       std::string_view value, const std::vector<FormField>& fields) override {
        calls.push_back(field.name + ":" + std::string(field_script_label(event)));
        seen_fields = fields.size();
        return answer_(event, script, value);
    }
    std::vector<std::string> calls;
    std::size_t seen_fields = 0;

private:
    Answer answer_;
};

TEST(FieldValues, DebugFormsOfValues) {
    EXPECT_EQ(field_value_debug(FieldValue::Text{"12"}), "Text(\"12\")");
    EXPECT_EQ(field_value_debug(FieldValue::Text{"a\"b\n"}), "Text(\"a\\\"b\\n\")");
    EXPECT_EQ(field_value_debug(FieldValue::Check{true}), "Check(true)");
    EXPECT_EQ(field_value_debug(FieldValue::Radio{}), "Radio(None)");
    EXPECT_EQ(field_value_debug(FieldValue::Radio{"a"}), "Radio(Some(\"a\"))");
    EXPECT_EQ(field_value_debug(FieldValue::Choice{{"a", "b"}}), "Choice([\"a\", \"b\"])");
    EXPECT_EQ(field_value_debug(FieldValue::Choice{}), "Choice([])");
}

TEST(FieldValues, TextFields) {
    const std::string number_format =
        "/AA << /K << /S /JavaScript /JS (AFNumber_Keystroke\\(2, 0, 0, 0, \"\", true\\);) >> "
        "/F << /S /JavaScript /JS (AFNumber_Format\\(2, 0, 0, 0, \"\", true\\);) >> "
        "/V << /S /JavaScript /JS (AFRange_Validate\\(true, 0, true, 100\\);) >> >>";
    cos::Document doc = form_of({widget("Tx", "Code", "/MaxLen 3 /V (old) /RV (<b>old</b>)"),
                                 widget("Tx", "Amount", number_format), widget("Tx", "Secret", "/Ff 8192 /V (x)")});
    EXPECT_EQ(apply(doc, "Code", FieldValue::Text{"\xC3\xA4\xC3\xB6\xC3\xBC"}), "ok");
    EXPECT_EQ(field_of(doc, "Code").value, std::vector<std::string>{"\xC3\xA4\xC3\xB6\xC3\xBC"});
    EXPECT_EQ(entry_of(doc, 4, "RV"), "");
    EXPECT_EQ(apply(doc, "Code", FieldValue::Text{"abcd"}), "\"Code\" takes at most 3 characters");
    EXPECT_EQ(apply(doc, "Code", FieldValue::Check{true}), "\"Code\" is a Text field and can't take Check(true)");
    EXPECT_EQ(apply(doc, "Code", FieldValue::Text{""}), "ok");
    EXPECT_EQ(entry_of(doc, 4, "V"), "");
    EXPECT_NE(normal_appearance(doc, 4).find("() Tj"), std::string::npos);

    // The AF keystroke check stores the canonical number; the range refuses 150.
    EXPECT_EQ(apply(doc, "Amount", FieldValue::Text{"12,5"}), "ok");
    EXPECT_EQ(entry_of(doc, 5, "V"), "(12.5)");
    EXPECT_NE(normal_appearance(doc, 5).find("(12.50) Tj"), std::string::npos);
    EXPECT_EQ(apply(doc, "Amount", FieldValue::Text{"abc"}),
              "The value entered does not match the format of the field [ Amount ]");
    EXPECT_EQ(apply(doc, "Amount", FieldValue::Text{"150"}),
              "Invalid value: must be greater than or equal to 0 and less than or equal to 100.");
    EXPECT_EQ(entry_of(doc, 5, "V"), "(12.5)");

    // A password is drawn as asterisks and never stored.
    EXPECT_EQ(apply(doc, "Secret", FieldValue::Text{"hunter2"}), "ok");
    EXPECT_EQ(entry_of(doc, 6, "V"), "");
    EXPECT_NE(normal_appearance(doc, 6).find("(*******) Tj"), std::string::npos);
}

TEST(FieldValues, CheckBoxes) {
    const std::string faces = "/AP << /N << /On 5 0 R /Off 5 0 R >> >>";
    const struct {
        FieldValue value;
        std::string result;  // the V written, or the refusal
    } cases[] = {
        {FieldValue::Text{" TRUE "}, "/On"},  {FieldValue::Text{"X"}, "/On"},
        {FieldValue::Text{"Checked"}, "/On"}, {FieldValue::Text{"On"}, "/On"},
        {FieldValue::Text{"Export1"}, "/On"}, {FieldValue::Check{true}, "/On"},
        {FieldValue::Radio{"1"}, "/On"},      {FieldValue::Text{""}, "/Off"},
        {FieldValue::Text{"No"}, "/Off"},     {FieldValue::Text{"0"}, "/Off"},
        {FieldValue::Text{"Unchecked"}, "/Off"}, {FieldValue::Radio{}, "/Off"},
        {FieldValue::Text{"maybe"}, "\"Agree\" is a check box: use true or false"},
        {FieldValue::Choice{{"x"}}, "\"Agree\" is a check box: use true or false"},
    };
    for (const auto& c : cases) {
        cos::Document doc = form_of({widget("Btn", "Agree", faces + " /Opt [(Export1)]")}, "",
                                    {"<< /Length 0 >>\nstream\n\nendstream"});
        const std::string result = apply(doc, "Agree", c.value);
        EXPECT_EQ(result == "ok" ? entry_of(doc, 4, "V") : result, c.result) << field_value_debug(c.value);
        if (result == "ok") {
            EXPECT_EQ(entry_of(doc, 4, "AS"), c.result);
        }
    }

    // Without an on state: Yes, with both faces built for the widget.
    cos::Document bare = form_of({widget("Btn", "Bare")});
    EXPECT_EQ(apply(bare, "Bare", FieldValue::Check{true}), "ok");
    EXPECT_EQ(entry_of(bare, 4, "V"), "/Yes");
    EXPECT_EQ(entry_of(bare, 4, "AS"), "/Yes");
    EXPECT_NE(normal_appearance(bare, 4, "Yes").find(" l S\n"), std::string::npos);
    EXPECT_EQ(normal_appearance(bare, 4, "Off"), "");

    // Two widgets with states A and B: the text B turns the box on with the first state.
    cos::Document two = open_pdf(form_bodies(
        "/AcroForm << /Fields [4 0 R] >>", {"5 0 R 6 0 R"},
        {"<< /FT /Btn /T (Two) /Kids [5 0 R 6 0 R] >>",
         "<< /Parent 4 0 R /Subtype /Widget /Rect [0 0 10 10] /AP << /N << /A 7 0 R /Off 7 0 R >> >> >>",
         "<< /Parent 4 0 R /Subtype /Widget /Rect [0 0 10 10] /AP << /N << /B 7 0 R /Off 7 0 R >> >> >>",
         "<< /Length 0 >>\nstream\n\nendstream"}));
    EXPECT_EQ(apply(two, "Two", FieldValue::Text{"B"}), "ok");
    EXPECT_EQ(entry_of(two, 4, "V"), "/A");
    EXPECT_EQ(entry_of(two, 5, "AS"), "/A");
    EXPECT_EQ(entry_of(two, 6, "AS"), "/Off");
}

// A form that asks readers to build its appearances, with a ZapfDingbats check box whose
// faces draw nothing (as some writers leave them): ticked, the box gets faces that draw its
// state at once, on as off; without the request the document's own faces are kept.
TEST(FieldValues, ACheckBoxWithEmptyFacesIsDrawnAsSoonAsItIsSet) {
    const std::string box = widget("Btn", "Agree", "/DA (/ZaDb 0 Tf 0 g) /MK << /CA (8) >> "
                                                   "/AP << /N << /Yes 5 0 R /Off 5 0 R >> /D << /Yes 5 0 R /Off 5 0 R >> >> /AS /Off");
    const std::string empty = "<< /Length 0 >>\nstream\n\nendstream";
    for (const bool asks : {true, false}) {
        cos::Document doc = form_of({box}, asks ? "/NeedAppearances true" : "", {empty});
        ASSERT_EQ(normal_appearance(doc, 4, "Yes"), "");
        EXPECT_EQ(apply(doc, "Agree", FieldValue::Check{true}), "ok");
        EXPECT_EQ(entry_of(doc, 4, "AS"), "/Yes");
        EXPECT_EQ(normal_appearance(doc, 4, "Yes").empty(), !asks) << "NeedAppearances " << asks;
        EXPECT_EQ(apply(doc, "Agree", FieldValue::Check{false}), "ok");
        EXPECT_EQ(entry_of(doc, 4, "AS"), "/Off");
    }
}

// The radio group Color: widgets with the states 1 and 2, options Red and Blue.
cos::Document color_group(const std::string& extra) {
    return open_pdf(form_bodies(
        "/AcroForm << /Fields [4 0 R] >>", {"5 0 R 6 0 R"},
        {"<< /FT /Btn /Ff 32768 /T (Color) /Opt [(Red) (Blue)] /Kids [5 0 R 6 0 R] " + extra + " >>",
         "<< /Parent 4 0 R /Subtype /Widget /Rect [0 0 10 10] /AP << /N << /1 7 0 R /Off 7 0 R >> >> >>",
         "<< /Parent 4 0 R /Subtype /Widget /Rect [20 0 30 10] /AP << /N << /2 7 0 R /Off 7 0 R >> >> >>",
         "<< /Length 0 >>\nstream\n\nendstream"}));
}

TEST(FieldValues, RadioGroups) {
    cos::Document doc = color_group("");
    EXPECT_EQ(apply(doc, "Color", FieldValue::Text{"Blue"}), "ok");
    EXPECT_EQ(entry_of(doc, 4, "V"), "/2");
    EXPECT_EQ(entry_of(doc, 5, "AS"), "/Off");
    EXPECT_EQ(entry_of(doc, 6, "AS"), "/2");
    EXPECT_EQ(apply(doc, "Color", FieldValue::Radio{"1"}), "ok");
    EXPECT_EQ(entry_of(doc, 5, "AS"), "/1");
    EXPECT_EQ(apply(doc, "Color", FieldValue::Text{"Green"}),
              "\"Color\" has no option \"Green\" (options: Red, Blue)");
    EXPECT_EQ(apply(doc, "Color", FieldValue::Check{true}), "\"Color\" is a radio group: choose one of its options");

    cos::Document kept = color_group("/Ff 49152 /V /1");
    EXPECT_EQ(apply(kept, "Color", FieldValue::Text{""}), "\"Color\" must keep one option selected");
    EXPECT_EQ(apply(kept, "Color", FieldValue::Check{false}), "\"Color\" must keep one option selected");
    cos::Document unset = color_group("/Ff 49152");
    EXPECT_EQ(apply(unset, "Color", FieldValue::Check{false}), "ok");
    EXPECT_EQ(entry_of(unset, 4, "V"), "/Off");
    EXPECT_EQ(entry_of(unset, 5, "AS"), "/Off");
    EXPECT_EQ(entry_of(unset, 6, "AS"), "/Off");
}

TEST(FieldValues, ChoicesButtonsAndSignatures) {
    cos::Document doc = form_of({widget("Ch", "Many", "/Ff 2097152 /Opt [(a) (b)]"),
                                 widget("Ch", "Town", "/Ff 393216 /Opt [(Paris) (Rome)]"),
                                 widget("Ch", "Fixed", "/Ff 131072 /Opt [[(1) (One)] (Two)] /I [1]"),
                                 widget("Btn", "Go", "/Ff 65536"), widget("Sig", "Signed")});
    EXPECT_EQ(apply(doc, "Many", FieldValue::Choice{{"b", "a"}}), "ok");
    EXPECT_EQ(entry_of(doc, 4, "V"), "[(b) (a)]");
    EXPECT_EQ(entry_of(doc, 4, "I"), "[0 1]");
    EXPECT_EQ(apply(doc, "Many", FieldValue::Radio{}), "\"Many\" is a List field and can't take Radio(None)");
    EXPECT_EQ(apply(doc, "Town", FieldValue::Text{"Other"}), "ok");
    EXPECT_EQ(entry_of(doc, 5, "V"), "(Other)");
    EXPECT_EQ(entry_of(doc, 5, "I"), "");
    EXPECT_EQ(apply(doc, "Town", FieldValue::Choice{{"Paris", "Rome"}}), "\"Town\" takes a single value");
    EXPECT_EQ(apply(doc, "Fixed", FieldValue::Text{"Three"}), "\"Fixed\" has no option \"Three\" (options: One, Two)");
    for (const std::string text : {"One", "1"}) {
        EXPECT_EQ(apply(doc, "Fixed", FieldValue::Text{text}), "ok");
        EXPECT_EQ(entry_of(doc, 6, "V"), "(1)");
        EXPECT_EQ(entry_of(doc, 6, "I"), "[0]");
        EXPECT_NE(normal_appearance(doc, 6).find("(One) Tj"), std::string::npos);
    }
    EXPECT_EQ(apply(doc, "Fixed", FieldValue::Text{""}), "ok");
    EXPECT_EQ(entry_of(doc, 6, "V"), "");
    EXPECT_EQ(entry_of(doc, 6, "I"), "");
    EXPECT_EQ(apply(doc, "Go", FieldValue::Text{"x"}), "\"Go\" is a button; it has no value");
    EXPECT_EQ(apply(doc, "Signed", FieldValue::Text{"x"}),
              "\"Signed\" is a signature field; sign it with Fill & Sign or a digital ID");
}

TEST(FieldValues, UndrawnCharactersAskOtherViewersToRedraw) {
    cos::Document doc = form_of({widget("Tx", "Name")});
    EXPECT_EQ(apply(doc, "Name", FieldValue::Text{"Jo\xD0\x96"}), "ok");
    EXPECT_EQ(fonts::recorded_undrawn_char(*doc.get_object(4)->as_dictionary()), U'\u0416');
    EXPECT_TRUE(need_appearances(doc));
    EXPECT_EQ(apply(doc, "Name", FieldValue::Text{"Jo"}), "ok");
    EXPECT_EQ(entry_of(doc, 4, "ZTUndrawn"), "");

    const std::string metadata = "<< /Type /Metadata /Subtype /XML /Length 36 >>\nstream\n"
                                 "<x pdfaid:part=\"2\" pdfaid:conf=\"B\"/>\nendstream";
    cos::Document pdfa = open_pdf(form_bodies("/AcroForm << /Fields [4 0 R] >> /Metadata 5 0 R", {"4 0 R"},
                                              {widget("Tx", "Name"), metadata}));
    EXPECT_EQ(apply(pdfa, "Name", FieldValue::Text{"\xD0\x96"}), "ok");
    EXPECT_EQ(fonts::recorded_undrawn_char(*pdfa.get_object(4)->as_dictionary()), U'\u0416');
    EXPECT_FALSE(need_appearances(pdfa));
}

std::string custom(const std::string& key, const std::string& script) {
    return "/AA << /" + key + " << /S /JavaScript /JS (" + script + ") >> >>";
}

TEST(FieldValues, CustomScriptsThroughTheHook) {
    const auto make = [] {
        return form_of({widget("Tx", "Total", custom("V", "check\\(\\);")), widget("Tx", "Note"),
                        widget("Tx", "Shown", custom("F", "show\\(\\);")), widget("Tx", "Upper", custom("K", "up\\(\\);"))});
    };
    // A refusal without a message, with a change to another field on the way.
    cos::Document doc = make();
    FakeHook refusing([](FieldScriptKind, std::string_view, std::string_view) {
        return FieldScriptResult{"", {ScriptFieldChange{"Note", std::vector<std::string>{"changed"}, {}, {}, {}},
                                      ScriptFieldChange{"Total", std::vector<std::string>{"own"}, {}, {}, {}}},
                                 std::nullopt, false};
    });
    auto refused = apply_field_value(doc, field_of(doc, "Total"), FieldValue::Text{"7"}, refusing);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "The value entered is not valid for the field [ Total ]");
    EXPECT_EQ(refusing.calls, std::vector<std::string>{"Total:Validate"});
    EXPECT_EQ(refusing.seen_fields, 4u);
    EXPECT_EQ(entry_of(doc, 5, "V"), "(changed)");
    EXPECT_EQ(entry_of(doc, 4, "V"), "");  // the report cannot set the field being set

    FakeHook with_message([](FieldScriptKind, std::string_view, std::string_view) {
        return FieldScriptResult{"", {}, std::string("Too high"), false};
    });
    auto told = apply_field_value(doc, field_of(doc, "Total"), FieldValue::Text{"7"}, with_message);
    EXPECT_EQ(told ? "ok" : told.error().message(), "Too high");

    // A keystroke script's new value is stored; a format script's text is drawn.
    FakeHook rewriting([](FieldScriptKind event, std::string_view, std::string_view value) {
        std::string out(value);
        if (event == FieldScriptKind::Keystroke) out = "UP" + out;
        if (event == FieldScriptKind::Format) out = "[" + out + "]";
        return FieldScriptResult{out, {}, std::nullopt, true};
    });
    ASSERT_TRUE(apply_field_value(doc, field_of(doc, "Upper"), FieldValue::Text{"x"}, rewriting));
    EXPECT_EQ(entry_of(doc, 7, "V"), "(UPx)");
    ASSERT_TRUE(apply_field_value(doc, field_of(doc, "Shown"), FieldValue::Text{"5"}, rewriting));
    EXPECT_EQ(entry_of(doc, 6, "V"), "(5)");
    EXPECT_NE(normal_appearance(doc, 6).find("([5]) Tj"), std::string::npos);

    // Without a script host the custom scripts change nothing.
    cos::Document plain = make();
    for (const char* name : {"Total", "Shown", "Upper"}) EXPECT_EQ(apply(plain, name, FieldValue::Text{"9"}), "ok");
    EXPECT_EQ(entry_of(plain, 7, "V"), "(9)");
    EXPECT_NE(normal_appearance(plain, 6).find("(9) Tj"), std::string::npos);
}

TEST(ScriptChanges, AreMatchedAgainstOneReading) {
    const auto change = [](std::string name) { return ScriptFieldChange{std::move(name), {}, {}, {}, {}}; };
    cos::Document doc = open_pdf(form_bodies(
        "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 10 0 R] >>", {"4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 11 0 R"},
        {widget("Tx", "Name", "/V (Jo) /F 32"), widget("Btn", "Box", "/F 4 /AP << /N << /Yes 9 0 R /Off 9 0 R >> >>"),
         widget("Btn", "Go", "/Ff 65536"), widget("Tx", "Plain", "/F 0"), widget("Tx", "Locked", "/F 128"),
         "<< /Length 0 >>\nstream\n\nendstream", "<< /FT /Btn /Ff 49152 /T (Pick) /V /a /Kids [11 0 R] >>",
         "<< /Parent 10 0 R /Subtype /Widget /Rect [0 0 9 9] /AP << /N << /a 9 0 R /Off 9 0 R >> >> >>"}));
    std::vector<ScriptFieldChange> changes;
    ScriptFieldChange name = change("Name");
    name.value = std::vector<std::string>{"ignored"};
    name.display = FieldDisplay::Hidden;
    name.required = true;
    changes.push_back(name);
    changes.push_back(change("Missing"));
    ScriptFieldChange box = change("Box");
    box.value = std::vector<std::string>{"Off"};  // any text checks the box
    box.display = FieldDisplay::NoPrint;
    changes.push_back(box);
    ScriptFieldChange go = change("Go");
    go.value = std::vector<std::string>{"x"};
    go.display = FieldDisplay::Hidden;
    changes.push_back(go);
    ScriptFieldChange plain = change("Plain");
    plain.display = FieldDisplay::NoView;
    plain.read_only = false;
    changes.push_back(plain);
    ScriptFieldChange locked = change("Locked");
    locked.display = FieldDisplay::Visible;
    changes.push_back(locked);
    ScriptFieldChange pick = change("Pick");
    pick.value = std::vector<std::string>{};
    changes.push_back(pick);

    ASSERT_TRUE(apply_script_field_changes(doc, changes, "Name"));
    EXPECT_EQ(entry_of(doc, 4, "V"), "(Jo)");
    EXPECT_EQ(entry_of(doc, 4, "F"), "6");
    EXPECT_EQ(entry_of(doc, 4, "Ff"), "2");
    EXPECT_EQ(entry_of(doc, 5, "V"), "/Yes");
    EXPECT_EQ(entry_of(doc, 5, "F"), "0");
    EXPECT_FALSE(doc.is_object_changed(6));  // a push button's value change skips the whole change
    EXPECT_EQ(entry_of(doc, 7, "F"), "36");
    EXPECT_EQ(entry_of(doc, 7, "Ff"), "");  // read_only false on a field without the bit writes nothing
    EXPECT_EQ(entry_of(doc, 8, "F"), "132");
    EXPECT_EQ(entry_of(doc, 10, "V"), "/Off");  // NoToggleToOff does not hold a script back

    cos::Document again = open_pdf(form_bodies("/AcroForm << /Fields [4 0 R] >>", {"4 0 R"},
                                               {widget("Btn", "Go", "/Ff 65536")}));
    ScriptFieldChange hide = change("Go");
    hide.display = FieldDisplay::Hidden;
    ASSERT_TRUE(apply_script_field_changes(again, {hide}, ""));
    EXPECT_EQ(entry_of(again, 4, "F"), "6");
    EXPECT_TRUE(apply_script_field_changes(again, {}, ""));
}

TEST(SettingByName, RefusalsComeBeforeAnyWrite) {
    cos::Document empty = open_pdf(form_bodies("", {""}, {}));
    EXPECT_EQ(set_field_value(empty, "a", FieldValue::Text{"x"}).error().message(), "the document has no form fields");
    cos::Document doc = form_of({widget("Tx", "Fixed", "/Ff 1 /MaxLen 1 /V (a) /DV (d)")});
    EXPECT_EQ(set_field_value(doc, "b", FieldValue::Text{"x"}).error().message(), "there is no field named \"b\"");
    EXPECT_EQ(set_field_value(doc, "Fixed", FieldValue::Check{true}).error().message(), "\"Fixed\" is read-only");
    EXPECT_FALSE(doc.is_object_changed(4));
    // Reset restores a read-only field.
    EXPECT_EQ(reset_fields(doc, std::nullopt), 1u);
    EXPECT_EQ(entry_of(doc, 4, "V"), "(d)");
}

std::string sum_of(const std::string& names) {
    return custom("C", "AFSimple_Calculate\\(\"SUM\", new Array\\(" + names + "\\)\\);");
}

TEST(Recalculation, TotalsInCalculationOrder) {
    cos::Document doc = form_of({widget("Tx", "A", "/V (2)"), widget("Tx", "B", "/V (3)"),
                                 widget("Tx", "Total", sum_of("\"A\", \"B\"")),
                                 widget("Btn", "Box", sum_of("\"A\""))});
    EXPECT_EQ(recalculate_form(doc), 1u);
    EXPECT_EQ(entry_of(doc, 6, "V"), "(5)");
    EXPECT_NE(normal_appearance(doc, 6).find("(5) Tj"), std::string::npos);
    EXPECT_EQ(recalculate_form(doc), 0u);
    EXPECT_EQ(entry_of(doc, 7, "V"), "");  // a check box never takes a calculated value
    ASSERT_TRUE(set_field_value(doc, "A", FieldValue::Text{"10"}));
    EXPECT_EQ(entry_of(doc, 6, "V"), "(13)");

    // A group: the field named and those below it, not a name that only begins the same.
    cos::Document group = open_pdf(form_bodies(
        "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R 8 0 R] >>", {"4 0 R 7 0 R 5 0 R 6 0 R"},
        {widget("Tx", "a", "/V (1)"), widget("Tx", "a-x", "/V (100)"), widget("Tx", "Sum", sum_of("\"a\"")),
         "<< /Parent 8 0 R /T (b) /FT /Tx /V (20) /Subtype /Widget /Rect [0 0 9 9] >>",
         "<< /T (a) /Kids [7 0 R] >>"}));
    EXPECT_EQ(recalculate_form(group), 1u);
    EXPECT_EQ(entry_of(group, 6, "V"), "(21)");
}

// Groups by name: a name that is a field and lies above none, a name with fields below
// it at several levels, a name two fields share, and a dotted name of one field.
TEST(Recalculation, GroupsAreTheNameAndEveryNameBelowIt) {
    const auto kid = [](const std::string& parent, const std::string& name, const std::string& value) {
        return "<< /Parent " + parent + " 0 R /T (" + name + ") /FT /Tx /V (" + value +
               ") /Subtype /Widget /Rect [0 0 9 9] >>";
    };
    const struct {
        const char* names;
        const char* total;
    } sums[] = {
        {"\"a\"", "(21)"},   {"\"a.c\"", "(20)"},       {"\"a.c.d\"", "(20)"},           {"\"ab\"", "(54000)"},
        {"\"x\"", "(600000)"}, {"\"a.b\", \"ab\"", "(54001)"}, {"\"a-x\", \"missing\"", "(300)"},
    };
    std::vector<std::string> bodies = {"<< /T (a) /Kids [5 0 R 6 0 R] >>", kid("4", "b", "1"),
                                       "<< /Parent 4 0 R /T (c) /Kids [7 0 R] >>", kid("6", "d", "20"),
                                       widget("Tx", "a-x", "/V (300)"), widget("Tx", "ab", "/V (4000)"),
                                       widget("Tx", "ab", "/V (50000)"), widget("Tx", "x.y", "/V (600000)")};
    std::string fields = "4 0 R 8 0 R 9 0 R 10 0 R 11 0 R ";
    std::string annots = "5 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R ";
    for (std::size_t i = 0; i < std::size(sums); ++i) {
        bodies.push_back(widget("Tx", "S" + std::to_string(i), sum_of(sums[i].names)));
        fields += std::to_string(12 + i) + " 0 R ";
        annots += std::to_string(12 + i) + " 0 R ";
    }
    // The page is object 3: the bodies above are objects 4 on.
    cos::Document doc = open_pdf(form_bodies("/AcroForm << /Fields [" + fields + "] >>", {annots}, bodies));
    EXPECT_EQ(recalculate_form(doc), std::size(sums));
    for (std::size_t i = 0; i < std::size(sums); ++i)
        EXPECT_EQ(entry_of(doc, static_cast<std::uint32_t>(12 + i), "V"), sums[i].total) << sums[i].names;
}

// Filling in against an earlier reading, which comes back brought up to date by
// reading the changed fields' values only (handed back, or kept in place): the same document and the same
// reading as setting by name and reading the whole form again, through texts, an inherited value, a check box, a radio
// group, a list, a total and a change of the form's own dictionary.
TEST(Recalculation, FillingAgainstAReadingMatchesAWholeReading) {
    const auto make = [] {
        return open_pdf(form_bodies(
            "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R 8 0 R 9 0 R 10 0 R 11 0 R] >>",
            {"4 0 R 5 0 R 6 0 R 7 0 R 9 0 R 10 0 R 12 0 R 13 0 R"},
            {widget("Tx", "A", "/V (2)"), widget("Tx", "B", "/DV (1)"), widget("Tx", "Total", sum_of("\"A\", \"B\"")),
             "<< /Parent 8 0 R /T (kid) /Subtype /Widget /Rect [0 30 90 40] >>",
             "<< /T (Inherited) /FT /Tx /V (old) /Kids [7 0 R] >>",
             widget("Btn", "Agree", "/AP << /N << /On 14 0 R /Off 14 0 R >> >>"),
             widget("Ch", "Pick", "/Ff 2097152 /Opt [(x) (y) (z)]"),
             "<< /FT /Btn /Ff 49152 /T (Color) /Kids [12 0 R 13 0 R] >>",
             "<< /Parent 11 0 R /Subtype /Widget /Rect [0 50 10 60] /AP << /N << /1 14 0 R /Off 14 0 R >> >> >>",
             "<< /Parent 11 0 R /Subtype /Widget /Rect [20 50 30 60] /AP << /N << /2 14 0 R /Off 14 0 R >> >> >>",
             "<< /Length 0 >>\nstream\n\nendstream"}));
    };
    const std::pair<std::string, FieldValue> fills[] = {
        {"A", FieldValue::Text{"10"}},          {"B", FieldValue::Text{"5"}},
        {"Inherited.kid", FieldValue::Text{"new"}}, {"Agree", FieldValue::Check{true}},
        {"Pick", FieldValue::Choice{{"x", "z"}}}, {"Color", FieldValue::Radio{"2"}},
        {"Agree", FieldValue::Check{false}},
        // A character the font lacks: the form itself is told to draw its fields anew.
        {"A", FieldValue::Text{"\u263A"}},     {"A", FieldValue::Text{""}},
    };
    cos::Document by_name = make();
    cos::Document by_reading = make();
    cos::Document in_place = make();
    std::vector<FormField> reading = read_form_fields(by_reading);
    std::vector<FormField> kept = read_form_fields(in_place);
    for (const auto& [name, value] : fills) {
        const auto set = set_field_value(by_name, name, value);
        ASSERT_TRUE(set) << name << ": " << set.error().message();
        auto after = set_field_value_in(by_reading, reading, name, value, text_for_appearance());
        ASSERT_TRUE(after) << name;
        reading = std::move(*after);
        ASSERT_TRUE(set_field_value_in_place(in_place, kept, name, value, text_for_appearance())) << name;
        const std::vector<FormField> whole = read_form_fields(by_reading);
        EXPECT_EQ(reading, whole) << name;
        EXPECT_EQ(kept, whole) << name;
        EXPECT_EQ(whole, read_form_fields(by_name)) << name;
        const base::ByteVec saved = by_name.save(cos::SaveOptions::defaults()).value_or(base::ByteVec{});
        EXPECT_EQ(by_reading.save(cos::SaveOptions::defaults()).value_or(base::ByteVec{}), saved) << name;
        EXPECT_EQ(in_place.save(cos::SaveOptions::defaults()).value_or(base::ByteVec{}), saved) << name;
    }
    EXPECT_EQ(entry_of(by_reading, 6, "V"), "(5)");
    EXPECT_TRUE(need_appearances(by_reading));
    EXPECT_EQ(find_field(reading, "Inherited.kid")->value, std::vector<std::string>{"new"});
    EXPECT_EQ(find_field(reading, "Color")->widgets[1].appearance_state, "2");

    // A name the reading lacks is refused before any write.
    EXPECT_FALSE(set_field_value_in(by_reading, reading, "Nobody", FieldValue::Text{"x"}, text_for_appearance()));
    EXPECT_FALSE(set_field_value_in_place(in_place, kept, "Nobody", FieldValue::Text{"x"}, text_for_appearance()));
    EXPECT_EQ(kept, read_form_fields(in_place));
}

// A pass without field scripts finds every value first and then writes the fields
// (many of them on several threads): the fields end as in a pass with a script, which
// sets and shows each value in turn. A chain of totals, so that each value depends on
// the one before it.
TEST(Recalculation, ManyTotalsEndAsWhenEachIsWrittenInTurn) {
    constexpr int kTotals = 40;
    const auto make = [&](bool with_script) {
        std::vector<std::string> fields = {widget("Tx", "In", "/V (3)")};
        for (int i = 0; i < kTotals; ++i)
            fields.push_back(widget("Tx", "T" + std::to_string(i),
                                    (i % 3 == 0 ? "/Q 2 " : "") + sum_of(i == 0 ? "\"In\"" : "\"T" + std::to_string(i - 1) + "\"")));
        if (with_script) fields.push_back(widget("Tx", "Scripted", custom("C", "s\\(\\);")));
        return form_of(fields);
    };
    cos::Document values_first = make(false);
    cos::Document in_turn = make(true);
    FakeHook unchanged([](FieldScriptKind, std::string_view, std::string_view value) {
        return FieldScriptResult{std::string(value), {}, std::nullopt, true};
    });
    EXPECT_EQ(recalculate_form(values_first), std::size_t{kTotals});
    EXPECT_EQ(recalculate_fields(in_turn, unchanged), std::size_t{kTotals});
    for (std::uint32_t number = 5; number < 5 + kTotals; ++number) {
        EXPECT_EQ(entry_of(values_first, number, "V"), "(3)") << number;
        EXPECT_EQ(entry_of(values_first, number, "V"), entry_of(in_turn, number, "V")) << number;
        EXPECT_EQ(normal_appearance(values_first, number), normal_appearance(in_turn, number)) << number;
    }
    EXPECT_EQ(read_form_fields(values_first).size() + 1, read_form_fields(in_turn).size());
    EXPECT_EQ(recalculate_form(values_first), 0u);
}

// A pass evaluates only the calculations some of whose fields changed since a reading
// it left unchanged: after every fill the document is byte for byte what a pass that
// evaluates every calculation leaves, through chains in and against the calculation
// order, fields on other pages, cycles, groups, notations, CO listing a field twice,
// a calculated field filled by hand, and fills of the same form in two documents and
// of an earlier state (as undo leaves it).
TEST(Recalculation, OnlyChangedCalculationsRunAndEndAsEvaluatingAll) {
    const auto notation = [](const std::string& expression) {
        return custom("C", "/** BVCALC " + expression + " EVCALC **/ AFSimple_Calculate\\('SUM', 'none'\\);");
    };
    const auto simple = [](const std::string& op, const std::string& names) {
        return custom("C", "AFSimple_Calculate\\(\"" + op + "\", new Array\\(" + names + "\\)\\);");
    };
    const auto kid = [](int parent, const std::string& name, const std::string& value) {
        return "<< /Parent " + std::to_string(parent) + " 0 R /T (" + name + ") /FT /Tx " + value +
               " /Subtype /Widget /Rect [0 0 90 20] >>";
    };
    struct Form {
        const char* what;
        std::vector<std::string> fields;  // objects 5 on (4 is the second page)
        std::string acroform_extra;
        std::size_t on_first_page;        // the fields after these are on the second page
        std::vector<std::pair<std::string, std::string>> fills;
    };
    const Form forms[] = {
        {"a chain over two pages",
         {widget("Tx", "In1", "/V (1)"), widget("Tx", "In2"), widget("Tx", "In3", "/V (7)"),
          widget("Tx", "T1", simple("SUM", "\"In1\", \"In2\"")), widget("Tx", "T2", simple("SUM", "\"T1\", \"In3\"")),
          widget("Tx", "T3", simple("PRD", "\"T2\", \"In1\"")), widget("Tx", "Apart", simple("MAX", "\"In3\""))},
         "", 3,
         {{"In2", "4"}, {"In1", "2.5"}, {"In3", "x"}, {"In1", ""}, {"In2", "4"}, {"T1", "99"}, {"In3", "-1"}}},
        {"a chain against the calculation order",
         {widget("Tx", "In", "/V (4)"), widget("Tx", "Mid", simple("SUM", "\"In\"")),
          widget("Tx", "Out", simple("SUM", "\"Mid\"")), widget("Tx", "Other", simple("SUM", "\"In\""))},
         "/CO [7 0 R 6 0 R]", 2, {{"In", "5"}, {"In", "6"}, {"Out", "1"}, {"Mid", "3"}, {"In", "6"}}},
        {"cycles",
         {widget("Tx", "In", "/V (1)"), widget("Tx", "X", simple("SUM", "\"Y\", \"In\"")),
          widget("Tx", "Y", simple("SUM", "\"X\"")), widget("Tx", "Self", simple("SUM", "\"Self\", \"In\"")),
          widget("Tx", "Calm", simple("MIN", "\"In\""))},
         "", 1, {{"In", "2"}, {"In", "2"}, {"X", "0"}, {"Self", "5"}, {"In", "0"}}},
        {"groups and notations",
         {"<< /T (g) /Kids [6 0 R 7 0 R] >>", kid(5, "a", "/V (1)"), kid(5, "b", ""), widget("Tx", "gx", "/V (50)"),
          widget("Tx", "Avg", simple("AVG", "\"g\"")), widget("Tx", "N", notation("\\(g.a + gx\\) * 2 - Avg")),
          widget("Tx", "Bad", notation("gx +")), widget("Ch", "Pick", "/Ff 131072 " + simple("SUM", "\"g.a\""))},
         "", 4, {{"g.b", "3"}, {"gx", "10"}, {"g.a", ""}, {"g.b", ""}, {"Avg", "7"}, {"g.a", "1e3"}}},
        {"CO listing a field twice, a check box and an uncalculated entry",
         {widget("Tx", "In", "/V (2)"), widget("Tx", "Twice", simple("SUM", "\"In\", \"Later\"")),
          widget("Tx", "Later", simple("SUM", "\"Twice\"")), widget("Btn", "Box", simple("SUM", "\"In\"")),
          widget("Tx", "Plain", "/V (p)")},
         "/CO [6 0 R 7 0 R 6 0 R 9 0 R 8 0 R]", 2, {{"In", "3"}, {"Plain", "q"}, {"In", "3"}, {"Later", "8"}}},
    };
    for (const Form& form : forms) {
        const auto make = [&] {
            std::string refs;
            std::string first_page;
            std::string second_page;
            for (std::size_t i = 0; i < form.fields.size(); ++i) {
                const std::string ref = std::to_string(5 + i) + " 0 R ";
                // Kids are listed through their parent.
                if (form.fields[i].find("/Parent") == std::string::npos) refs += ref;
                if (form.fields[i].find("/Kids") != std::string::npos) continue;
                (i < form.on_first_page ? first_page : second_page) += ref;
            }
            std::vector<std::string> bodies = form_bodies("/AcroForm << /Fields [" + refs + "] " + form.acroform_extra + " >>",
                                                          {first_page, second_page}, form.fields);
            return open_pdf(bodies);
        };
        const auto saved = [](const cos::Document& doc) {
            return doc.save(cos::SaveOptions::defaults()).value_or(base::ByteVec{});
        };
        // Filled with the kept plans, the same form in a second document filled in turn
        // with it, and every fill evaluating every calculation.
        cos::Document kept = make();
        cos::Document beside = make();
        cos::Document every = make();
        zantorel::forms::detail::forget_calculation_plans();
        std::vector<FormField> reading = read_form_fields(kept);
        // The first fills take the plan made ahead for this reading, as an open makes it,
        // and not the one made ahead for a reading in which one field is calculated
        // otherwise.
        std::vector<FormField> otherwise = reading;
        const auto calculated = std::ranges::find_if(otherwise, [](const FormField& f) {
            return !f.scripts.calculation.holds<FieldCalculation::None>();
        });
        ASSERT_NE(calculated, otherwise.end()) << form.what;
        calculated->scripts.calculation = FieldCalculation{};
        prepare_recalculation(kept, std::make_shared<const std::vector<FormField>>(reading)).get();
        prepare_recalculation(kept, std::make_shared<const std::vector<FormField>>(std::move(otherwise))).get();
        std::vector<std::pair<cos::Document, std::vector<FormField>>> earlier;
        for (const auto& [name, text] : form.fills) {
            const std::string step = std::string(form.what) + ", " + name + " = " + text;
            earlier.emplace_back(kept, reading);
            auto filled = set_field_value_in(kept, reading, name, FieldValue::Text{text}, text_for_appearance());
            ASSERT_TRUE(filled) << step;
            reading = std::move(*filled);
            ASSERT_TRUE(set_field_value(beside, name, FieldValue::Text{text})) << step;
            zantorel::forms::detail::forget_calculation_plans();
            ASSERT_TRUE(set_field_value(every, name, FieldValue::Text{text})) << step;
            EXPECT_EQ(reading, read_form_fields(every)) << step;
            EXPECT_EQ(saved(kept), saved(every)) << step;
            EXPECT_EQ(saved(beside), saved(every)) << step;
        }
        // Each earlier state filled again, against the plans the later fills left.
        for (std::size_t i = earlier.size(); i-- > 0;) {
            const auto& [name, text] = form.fills[i];
            const std::string step = std::string(form.what) + ", again " + name + " = " + text;
            cos::Document again = earlier[i].first;
            cos::Document whole = earlier[i].first;
            auto filled = set_field_value_in(again, earlier[i].second, name, FieldValue::Text{text + "1"},
                                             text_for_appearance());
            ASSERT_TRUE(filled) << step;
            zantorel::forms::detail::forget_calculation_plans();
            ASSERT_TRUE(set_field_value(whole, name, FieldValue::Text{text + "1"})) << step;
            EXPECT_EQ(*filled, read_form_fields(whole)) << step;
            EXPECT_EQ(saved(again), saved(whole)) << step;
            // The plan the whole pass left, on the state before it.
            cos::Document after_whole = earlier[i].first;
            ASSERT_TRUE(set_field_value(after_whole, name, FieldValue::Text{text + "1"})) << step;
            EXPECT_EQ(saved(after_whole), saved(whole)) << step;
        }
    }
}

TEST(Recalculation, OrderFromCoThenTheForm) {
    // CO lists C, a number, a page, C again and B; A is calculated too but not listed.
    cos::Document doc = form_of({widget("Tx", "A", custom("C", "a\\(\\);")), widget("Tx", "B", custom("C", "b\\(\\);")),
                                 widget("Tx", "C", custom("C", "c\\(\\);"))},
                                "/CO [6 0 R 7 3 0 R 6 0 R 5 0 R]");
    FakeHook recording([](FieldScriptKind, std::string_view, std::string_view value) {
        return FieldScriptResult{std::string(value), {}, std::nullopt, true};
    });
    EXPECT_EQ(recalculate_fields(doc, recording), 0u);
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"C:Calculate", "C:Calculate", "B:Calculate", "A:Calculate"}));

    // A result of the empty text clears the field with an empty string; a refusal keeps it.
    cos::Document cleared = form_of({widget("Tx", "A", "/V (x) " + custom("C", "a\\(\\);")),
                                     widget("Tx", "B", "/V (y) " + custom("C", "b\\(\\);"))});
    FakeHook emptying([](FieldScriptKind, std::string_view script, std::string_view) {
        return FieldScriptResult{"", {}, std::nullopt, script == "a();"};
    });
    EXPECT_EQ(recalculate_fields(cleared, emptying), 1u);
    EXPECT_EQ(entry_of(cleared, 4, "V"), "()");
    EXPECT_EQ(entry_of(cleared, 5, "V"), "(y)");
    EXPECT_EQ(recalculate_form(cleared), 0u);  // the default hook leaves custom calculations alone

    // A field placed after what it depends on sees the new value; before it, the old one.
    for (const bool after : {true, false}) {
        cos::Document chain = form_of({widget("Tx", "In", "/V (4)"), widget("Tx", "Mid", sum_of("\"In\"")),
                                       widget("Tx", "Out", sum_of("\"Mid\""))},
                                      after ? "/CO [5 0 R 6 0 R]" : "/CO [6 0 R 5 0 R]");
        EXPECT_EQ(recalculate_form(chain), 2u);
        EXPECT_EQ(entry_of(chain, 6, "V"), after ? "(4)" : "(0)") << after;
    }
}

TEST(Reset, RestoresDefaults) {
    const auto make = [] {
        return open_pdf(form_bodies(
            "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R] >>", {"4 0 R 5 0 R 6 0 R 8 0 R"},
            {widget("Tx", "A", "/V (x) /DV (d)"), widget("Tx", "B", "/V (same) /DV (same)"),
             widget("Btn", "Box", "/DV /Yes /AP << /N << /On 9 0 R /Off 9 0 R >> >>"),
             "<< /FT /Btn /Ff 49152 /T (Pick) /V /a /Kids [8 0 R] >>",
             "<< /Parent 7 0 R /Subtype /Widget /Rect [0 0 9 9] /AS /a /AP << /N << /a 9 0 R /Off 9 0 R >> >> >>",
             "<< /Length 0 >>\nstream\n\nendstream"}));
    };
    cos::Document doc = make();
    EXPECT_EQ(reset_fields(doc, std::nullopt), 3u);
    EXPECT_EQ(entry_of(doc, 4, "V"), "(d)");
    EXPECT_FALSE(doc.is_object_changed(5));
    EXPECT_EQ(entry_of(doc, 6, "V"), "/On");
    EXPECT_EQ(entry_of(doc, 7, "V"), "/Off");
    EXPECT_EQ(entry_of(doc, 8, "AS"), "/Off");

    cos::Document named = make();
    EXPECT_EQ(reset_fields(named, std::vector<std::string>{"A", "Missing"}).error().message(),
              "there is no field named \"Missing\"");
    EXPECT_FALSE(named.is_object_changed(4));
    EXPECT_EQ(reset_fields(named, std::vector<std::string>{}), 0u);
    EXPECT_EQ(reset_fields(named, std::vector<std::string>{"Pick"}), 1u);
    EXPECT_FALSE(named.is_object_changed(4));
    EXPECT_TRUE(apply_field_changes(named, {}, text_for_appearance()));
}

}  // namespace
}  // namespace zt_forms_test
