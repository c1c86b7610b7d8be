// The field object over the run's field records, field values by kind, and the
// colour and display constants.
#include <gtest/gtest.h>

#include <string>

#include "document_support.hpp"

using namespace zantorel::js;
using namespace zantorel::js::test;

namespace {

using Texts = std::vector<std::string>;

Runner form() {
    Runner run;
    ScriptField list = field_of_kind("list", ScriptFieldKind::ListBox, {"a", "b"}, {{"a", "Apple"}, {"b", "Banana"}, {"c", "Cherry"}});
    list.default_values = {"c", "a"};
    ScriptField radio = field_of_kind("radio", ScriptFieldKind::RadioButton, {}, {{"A", "A"}, {"B", "B"}});
    ScriptField box = field_of_kind("box", ScriptFieldKind::CheckBox, {}, {{"Yes", "Yes"}});
    ScriptField limited = text_field("limited", {"abc"});
    limited.char_limit = 5;
    limited.display = 2;
    limited.text_color = ColorList{"RGB", "1", "0.5", "x"};
    limited.fill_color = ColorList{};
    run.fields = {text_field("text", {"42"}), list, radio, box, limited,
                  field_of_kind("combo", ScriptFieldKind::ComboBox, {"x"}, {{"x", "Ex"}}),
                  field_of_kind("go", ScriptFieldKind::PushButton), field_of_kind("sig", ScriptFieldKind::Signature)};
    return run;
}

}  // namespace

TEST(FieldTextNumber, ReadsValuesThatAreNumbers) {
    struct Case {
        const char* text;
        std::optional<double> number;
    };
    const Case cases[] = {
        {"42", 42},      {" 12 ", 12},  {"\u00a012\u3000", 12}, {"007", std::nullopt}, {"0", 0},
        {"0.5", 0.5},    {"-012", -12}, {"+5", std::nullopt},   {"1e3", 1000},         {"1E-2", 0.01},
        {".5", 0.5},     {"5.", 5},     {"", std::nullopt},     {"  ", std::nullopt},  {"1e400", std::nullopt},
        {"abc", std::nullopt}, {"1,5", std::nullopt}, {"Infinity", std::nullopt}, {"NaN", std::nullopt}, {"-", std::nullopt},
        {"0x10", std::nullopt}, {"00.5", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(field_text_number(c.text), c.number) << c.text;
}

TEST(ScriptFieldValue, KeepsWhatTheKindHolds) {
    struct Case {
        ScriptFieldKind kind;
        Texts given;
        Texts kept;
    };
    const Case cases[] = {
        {ScriptFieldKind::Text, {"x", "y"}, {"x"}},
        {ScriptFieldKind::Text, {}, {}},
        {ScriptFieldKind::ComboBox, {"", "y"}, {""}},
        {ScriptFieldKind::ListBox, {"x", "y", "z"}, {"x", "y", "z"}},
        {ScriptFieldKind::CheckBox, {"", "Off", "Yes", "No"}, {"Yes"}},
        {ScriptFieldKind::RadioButton, {"Off"}, {}},
        {ScriptFieldKind::RadioButton, {""}, {}},
    };
    for (const Case& c : cases) {
        ScriptField field = field_of_kind("f", c.kind, {"old"});
        field.set_value(c.given);
        EXPECT_EQ(field.values, c.kept);
    }
}

TEST(FieldObject, ReadsEveryPropertyFromTheRecord) {
    const Runner run = form();
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"var f = getField('text'); [typeof f.value, f.value, f.valueAsString, f.type, f.name].join()",
         "number,42,42,text,text"},
        {"var f = getField('list'); [Array.isArray(f.value), f.value, f.valueAsString, f.defaultValue, f.type].join('|')",
         "true|a,b|a,b|c|listbox"},
        {"var f = getField('list'); [f.numItems, f.exportValues, f.currentValueIndices].join('|')", "3|a,b,c|0,1"},
        {"getField('radio').value + ' ' + getField('radio').valueAsString + ' ' + getField('box').value", "Off Off Off"},
        {"var f = getField('limited'); [f.charLimit, f.display, f.hidden, f.readonly, f.required, getField('text').charLimit].join()",
         "5,2,false,false,false,0"},
        {"JSON.stringify([getField('limited').textColor, getField('limited').fillColor, getField('text').textColor])",
         R"([["RGB",1,0.5,0],[],["T"]])"},
        {"getField('limited').textColor === getField('limited').textColor", "false"},
        {"[getField('combo').type, getField('go').type, getField('sig').type, getField('box').type, getField('radio').type].join()",
         "combobox,button,signature,checkbox,radiobutton"},
        {"JSON.stringify([getField('combo').currentValueIndices, getField('radio').currentValueIndices, "
         "getField('combo').exportValues, getField('go').exportValues])",
         "[0,[],[\"x\"],[]]"},
        {"Object.keys(getField('text')).join()",
         "value,valueAsString,defaultValue,type,name,readonly,required,display,hidden,numItems,charLimit,"
         "exportValues,currentValueIndices,textColor,fillColor"},
        {"var d = Object.getOwnPropertyDescriptor(getField('text'), 'getItemAt'); "
         "[d.writable, d.enumerable, d.configurable, d.value.length, d.value.name].join()",
         "true,false,true,2,getItemAt"},
        {"var d = Object.getOwnPropertyDescriptor(getField('text'), 'type'); [typeof d.get, typeof d.set, d.enumerable].join()",
         "function,undefined,true"},
        {"var f = getField('text'); f.type = 'checkbox'; f.type", "text"},
        {"'use strict'; getField('text').name = 'other'", "error: TypeError: setter undefined"},
    };
    for (const Case& c : cases) EXPECT_EQ(run_result(c.script, run), c.expected) << c.script;
}

TEST(FieldObject, WritesChangeTheRecordByKind) {
    const Runner run = form();
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"var f = getField('text'); f.value = '007'; typeof f.value + f.value", "string007"},
        {"var f = getField('text'); f.value = ' 12 '; typeof f.value + f.value", "number12"},
        {"var f = getField('text'); f.value = '+5'; typeof f.value + f.value", "string+5"},
        {"var f = getField('text'); f.value = '1e3'; f.value", "1000"},
        {"var f = getField('text'); f.value = null; typeof f.value + '[' + f.value + ']'", "string[]"},
        {"var f = getField('text'); f.value = 5; typeof f.value", "number"},
        {"var f = getField('text'); f.value = ['x', 'y', 'z']; f.valueAsString", "x"},
        {"var f = getField('list'); f.value = ['x', 'y', 'z']; f.valueAsString", "x,y,z"},
        {"var f = getField('box'); f.value = 'Yes'; var a = f.value; f.value = 'Off'; a + ' ' + f.value", "Yes Off"},
        {"var f = getField('box'); f.value = 'Yes'; f.value = ''; f.value", "Off"},
        {"var f = getField('limited'); [7, -2, 1.9, NaN, '3'].map(function (v) { f.display = v; return f.display; }).join()",
         "3,0,1,0,3"},
        {"var f = getField('limited'); f.hidden = true; var a = f.display; f.hidden = false; a + ',' + f.display", "1,0"},
        {"var f = getField('text'); f.readonly = 'yes'; f.required = 0; f.readonly + ',' + f.required", "true,false"},
        {"var f = getField('text'); f.textColor = color.blue; JSON.stringify(f.textColor)", R"(["RGB",0,0,1])"},
        {"var f = getField('text'); f.fillColor = []; JSON.stringify(f.fillColor)", "[]"},
        {"var f = getField('text'); f.fillColor = 'G'; JSON.stringify(f.fillColor)", R"(["G"])"},
        // Two objects for one name see the same record.
        {"var a = getField('text'), b = getField('text'); a.value = 'new'; [a === b, b.value].join()", "false,new"},
    };
    for (const Case& c : cases) EXPECT_EQ(run_result(c.script, run), c.expected) << c.script;

    const ScriptOutcome outcome = run("getField('text').textColor = ['RGB', 1, 0.5, 0]; getField('list').value = null;");
    ASSERT_EQ(outcome.changed_fields.size(), 2u);
    EXPECT_EQ(outcome.changed_fields[0].text_color, (ColorList{"RGB", "1", "0.5", "0"}));
    EXPECT_TRUE(outcome.changed_fields[1].values.empty());
}

TEST(FieldObject, Methods) {
    const Runner run = form();
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"var f = getField('list'); [f.getItemAt(-1), f.getItemAt(0, false), f.getItemAt(1), f.getItemAt(1.9, 0)].join()",
         "c,Apple,b,Banana"},
        {"getField('list').getItemAt(5)", "error: TypeError: list has no item 5"},
        {"getField('go').getItemAt(-1)", "error: TypeError: go has no item 0"},
        {"var f = getField('radio'); f.checkThisBox(1); var a = f.value; f.checkThisBox(1, false); a + ' ' + f.value",
         "B Off"},
        {"var f = getField('radio'); f.checkThisBox(1); f.checkThisBox(0, false); f.value", "B"},
        {"getField('radio').checkThisBox(2)", "error: TypeError: radio has no widget 2"},
        {"var f = getField('radio'); f.checkThisBox(0); [f.isBoxChecked(0), f.isBoxChecked(1), f.isBoxChecked(-4), "
         "f.isBoxChecked(9)].join()",
         "true,false,true,false"},
        {"getField('box').isBoxChecked(0)", "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(run_result(c.script, run), c.expected) << c.script;

    // Unchecking a widget that is not on changes nothing but still marks the field.
    const ScriptOutcome outcome = run("var f = getField('radio'); f.checkThisBox(0, false);");
    ASSERT_EQ(outcome.changed_fields.size(), 1u);
    EXPECT_TRUE(outcome.changed_fields[0].values.empty());
}

TEST(FieldObject, AMissingFieldFailsEveryUseButFocus) {
    Runner run = form();
    run.event = ScriptEvent::field("Mouse Up", "gone", "");
    const ScriptOutcome ghost = run(
        "var failures = []; var t = event.target;"
        "['value', 'type', 'name', 'textColor', 'numItems'].forEach(function (p) {"
        "  try { t[p]; } catch (e) { failures.push(e.message); } });"
        "try { t.value = 1; } catch (e) { failures.push(e.message); }"
        "try { t.getItemAt(0); } catch (e) { failures.push(e.message); }"
        "t.setFocus(); failures.join('|')");
    std::string seven;
    for (int i = 0; i < 7; ++i) seven += (i ? "|" : "") + std::string("no field named gone");
    EXPECT_EQ(ghost.result, seven);
    EXPECT_EQ(ghost.requests, std::vector<HostAction>{SetFocusAction{"gone"}});
    EXPECT_TRUE(ghost.changed_fields.empty());

    // A conversion that throws leaves the record alone.
    const ScriptOutcome kept = form()("var f = getField('text'); try { f.value = {toString: function () { throw 1; }}; } "
                                      "catch (e) {} f.value");
    EXPECT_EQ(kept.result, "42");
    EXPECT_TRUE(kept.changed_fields.empty());
}

TEST(ColorAndDisplay, ConstantsOfTheRun) {
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"JSON.stringify(color)",
         R"({"transparent":["T"],"black":["G",0],"white":["G",1],"red":["RGB",1,0,0],"green":["RGB",0,1,0],)"
         R"("blue":["RGB",0,0,1],"cyan":["CMYK",1,0,0,0],"magenta":["CMYK",0,1,0,0],"yellow":["CMYK",0,0,1,0],)"
         R"("dkGray":["G",0.25],"gray":["G",0.5],"ltGray":["G",0.75]})"},
        {"Object.getOwnPropertyNames(color).length + ' ' + color.transparent.length", "12 1"},
        {"color.red[1] = 0.5; color.red = 1; color.red", "1"},
        {"[display.visible, display.hidden, display.noPrint, display.noView, Object.keys(display).length].join()",
         "0,1,2,3,0"},
        {"display.noView = 9; delete display.noView; display.noView", "3"},
        {"'use strict'; display.noView = 9", "error: TypeError: not writable"},
    };
    for (const Case& c : cases) EXPECT_EQ(run_result(c.script), c.expected) << c.script;
    // The arrays belong to the run.
    EXPECT_EQ(run_result("color.red[1]"), "1");

    Runner run;
    ScriptField f = text_field("f");
    const std::vector<std::pair<ColorList, const char*>> stored = {
        {{"RGB", "1", "0.5", "x"}, R"(["RGB",1,0.5,0])"},
        {{"G", " 1"}, R"(["G",0])"},
        {{"G", "+0.5"}, R"(["G",0.5])"},
        {{"G", "1e-1"}, R"(["G",0.1])"},
        {{"X", "inf", "-Infinity", "NaN"}, "X,Infinity,-Infinity,NaN"},
        {{"G"}, R"(["G"])"},
        {{}, "[]"},
    };
    for (const auto& [colour, expected] : stored) {
        f.text_color = colour;
        run.fields = {f};
        const bool plain = std::string_view(expected).starts_with("[");
        EXPECT_EQ(run_result(plain ? "JSON.stringify(getField('f').textColor)" : "getField('f').textColor.join()", run),
                  expected);
    }
}
