// AF calls: finding them, their arguments, the records they stand for and the
// scripts written back.
#include <gtest/gtest.h>

#include <cmath>

#include "zantorel/forms/af.hpp"

namespace zantorel::forms {
namespace {

using Number = AfFormat::Number;

ScriptArg num(double v) { return ScriptArg::Number{v}; }
ScriptArg str(std::string s) { return ScriptArg::String{std::move(s)}; }

std::string nested(int levels, std::string_view inner) {
    return std::string(std::size_t(levels), '[') + std::string(inner) + std::string(std::size_t(levels), ']');
}

TEST(AfCalls, FindingACallAndReadingItsArguments) {
    const struct {
        std::string script;
        std::optional<ScriptArgs> args;
    } cases[] = {
        {"AFX(1, -2.5e1, 'a\\'b', \"c\", true, false, [1, [2]], new Array ( 'x' ))",
         ScriptArgs{num(1), num(-25), str("a'b"), str("c"), ScriptArg::Bool{true}, ScriptArg::Bool{false},
                    ScriptArg::Array{{num(1), ScriptArg::Array{{num(2)}}}}, ScriptArg::Array{{str("x")}}}},
        {"AFX()", ScriptArgs{}},
        {"AFX( 1 , )", ScriptArgs{num(1)}},  // a comma before the closing parenthesis
        {"x.AFX(2);", ScriptArgs{num(2)}},
        {"AFX (2);", std::nullopt},        // white space before the parenthesis
        {"myAFX(2);", std::nullopt},       // preceded by a letter
        {"_AFX(2);", std::nullopt},
        {"\xC3\xA9" "AFX(2);", std::nullopt},  // a non-ASCII letter counts
        {"xAFX(1); AFX(2);", std::nullopt},    // only the first occurrence is examined
        {"AFX(2, sep);", std::nullopt},        // identifiers are no arguments
        {"AFX(2", std::nullopt},
        {"AFX(2 3)", std::nullopt},
        {"AFX('open", std::nullopt},
        {"AFX('\\", std::nullopt},  // a final backslash leaves the string open
        {"AFX(new Array 1)", std::nullopt},
        {"AFX(1e)", std::nullopt},
        {"AFX(--1)", std::nullopt},
        {"AFX('\\n\\r\\t\\b\\/\\\\')", ScriptArgs{str("\n\r\tb/\\")}},
        {"AFX('\\uD83D\\uDE00')", ScriptArgs{str("\xF0\x9F\x98\x80")}},
        {"AFX('\\uDE00')", ScriptArgs{str("\xEF\xBF\xBD")}},
        {"AFX('\\uD83Dabcdef')", ScriptArgs{str("\xEF\xBF\xBD" "abcdef")}},
        {"AFX('\\uD83D\\u0041')", ScriptArgs{str("\xEF\xBF\xBD" "A")}},
        {"AFX('\\uD83D')", std::nullopt},  // fewer than six characters after a high surrogate
        {"AFX('\\uD83D\\u00G1xx')", std::nullopt},
        {"AFX('\\u00g1')", std::nullopt},
        {"AFX('\\u00e9')", ScriptArgs{str("\xC3\xA9")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(find_af_call(c.script, "AFX"), c.args);
    }
    // 64 nested arrays parse; 65 do not.
    std::optional<ScriptArgs> deep = find_af_call("AFX(" + nested(64, "1") + ")", "AFX");
    ASSERT_TRUE(deep);
    const ScriptArg* level = &deep->at(0);
    for (int i = 1; i < 64; ++i) level = &level->get_if<ScriptArg::Array>()->items.at(0);
    EXPECT_EQ(level->get_if<ScriptArg::Array>()->items.at(0), num(1));
    EXPECT_FALSE(find_af_call("AFX(" + nested(65, "1") + ")", "AFX"));
    EXPECT_FALSE(find_af_call("AFX(" + nested(64, "new Array(1)") + ")", "AFX"));
}

TEST(AfCalls, ArgumentConversions) {
    EXPECT_EQ(arg_to_text(num(2)), "2");
    EXPECT_EQ(arg_to_text(num(0.5)), "0.5");
    EXPECT_EQ(arg_to_text(num(1e21)), "1000000000000000000000");
    EXPECT_EQ(arg_to_text(ScriptArg::Bool{true}), std::nullopt);
    EXPECT_EQ(first_arg_text("f(7.25, 1)", "f"), "7.25");
    EXPECT_EQ(first_arg_text("f()", "f"), std::nullopt);
    const ScriptArg s = str(" 12 ");
    EXPECT_EQ(arg_number(&s), 12);
    const ScriptArg bad = str("x");
    EXPECT_EQ(arg_number(&bad), 0);
    EXPECT_EQ(arg_number(nullptr), 0);
    const ScriptArg big = num(300), negative = num(-1), fraction = num(2.9), nan = num(std::nan(""));
    EXPECT_EQ(arg_as_u8(&big), 255);
    EXPECT_EQ(arg_as_u8(&negative), 0);
    EXPECT_EQ(arg_as_u8(&fraction), 2);
    EXPECT_EQ(arg_as_u8(&nan), 0);
    EXPECT_TRUE(arg_truth(nan));
    EXPECT_FALSE(arg_truth(num(0)));
    EXPECT_FALSE(arg_truth(str("")));
    EXPECT_TRUE(arg_truth(ScriptArg::Array{{num(0)}}));
}

TEST(AfCalls, FormatRecognition) {
    const struct {
        std::string script;
        std::optional<AfFormat> format;
    } cases[] = {
        {"AFNumber_Format(2, 0, 0, 0, '$', true);", Number{"$", true, 2, 0, 0}},
        {"AFNumber_Format(2, 1, 3);", Number{"", true, 2, 1, 3}},
        {"AFNumber_Format(2, 0, 0, 0, '', false);", Number{"", false, 2, 0, 0}},
        {"AFNumber_Format(300, -1, 2.7);", Number{"", true, 255, 0, 2}},
        {"AFNumber_Format('3');", Number{"", true, 3, 0, 0}},
        {"AFNumber_Format (2);", std::nullopt},
        {"myAFNumber_Format(2);", std::nullopt},
        {"x.AFNumber_Format(2);", Number{"", true, 2, 0, 0}},
        {"AFPercent_Format(1, 2);", AfFormat::Percent{1, 2}},
        {"AFDate_FormatEx('mm/dd'); AFPercent_Format(1, 0);", AfFormat::Percent{1, 0}},
        {"AFDate_FormatEx(\"yyyy-mm-dd\");", AfFormat::Date{"yyyy-mm-dd"}},
        {"AFDate_FormatEx(true);", std::nullopt},
        {"AFDate_Format();", AfFormat::Date{"m/d"}},
        {"AFDate_Format(13);", AfFormat::Date{"m/d/yy HH:MM"}},
        {"AFDate_Format(14);", std::nullopt},
        {"AFTime_FormatEx('HH:MM');", AfFormat::Time{"HH:MM"}},
        {"AFTime_Format(3);", AfFormat::Time{"h:MM:ss tt"}},
        {"AFTime_Format(4);", std::nullopt},
        {"AFSpecial_Format(7);", AfFormat::Special{SpecialFormat::SocialSecurityNumber}},
        {"AFSpecial_Format(2);", AfFormat::Special{SpecialFormat::PhoneNumber}},
        {"AFSpecial_KeystrokeEx('AA-999');", AfFormat::SpecialMask{"AA-999"}},
        {"AFSpecial_KeystrokeEx();", std::nullopt},
        {"event.value = 1;", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(parse_format_script(c.script), c.format);
    }
}

TEST(AfCalls, ValidateAndCalculateRecognition) {
    using Simple = FieldCalculation::Simple;
    EXPECT_EQ(parse_validate_script("AFRange_Validate(true, 10, false, 0);"), (RangeValidation{10.0, std::nullopt}));
    EXPECT_EQ(parse_validate_script("AFRange_Validate(1, 'abc', true, '5');"), (RangeValidation{std::nullopt, 5.0}));
    EXPECT_EQ(parse_validate_script("AFRange_Validate(false, 1, false, 2);"), (RangeValidation{}));
    EXPECT_EQ(parse_validate_script("AFRange_Validate(true, true, true, [1]);"), (RangeValidation{1.0, std::nullopt}));
    EXPECT_EQ(parse_validate_script("AFRange_Validate(true);"), (RangeValidation{}));
    EXPECT_EQ(parse_validate_script("AFRange_Validat(1)"), std::nullopt);

    const struct {
        std::string script;
        std::optional<FieldCalculation> calculation;
    } cases[] = {
        {"AFSimple_Calculate('SUM', 'a, b,,c ');", Simple{SimpleCalculation::Sum, {"a", "b", "c"}}},
        {"AFSimple_Calculate('AVG', new Array('x', 5, true));", Simple{SimpleCalculation::Average, {"x", "5"}}},
        {"AFSimple_Calculate(\"MAX\", ['a.b']);", Simple{SimpleCalculation::Maximum, {"a.b"}}},
        {"AFSimple_Calculate('sum', 'a');", std::nullopt},
        {"AFSimple_Calculate('SUM');", std::nullopt},
        {"AFSimple_Calculate('PRD', 5);", std::nullopt},
        {"/** BVCALC  Price * Qty \n EVCALC **/ AFSimple_Calculate('SUM', 'a');",
         FieldCalculation::Notation{"Price * Qty"}},
        {"EVCALC BVCALC AFSimple_Calculate('SUM', 'a');", std::nullopt},
        {"BVCALCEVCALC", FieldCalculation::Notation{""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(parse_calculate_script(c.script), c.calculation);
    }
    EXPECT_EQ(calculation_code(SimpleCalculation::Product), "PRD");
    EXPECT_EQ(calculation_label(SimpleCalculation::Product), "product (x)");
}

TEST(AfCalls, WrittenScriptsReadBackToTheSameRecords) {
    EXPECT_EQ(build_format_scripts(AfFormat::Percent{2, 0}),
              (FormatScripts{"AFPercent_Format(2, 0);", "AFPercent_Keystroke(2, 0);"}));
    EXPECT_EQ(build_format_scripts(AfFormat::Special{SpecialFormat::PhoneNumber}),
              (FormatScripts{"AFSpecial_Format(2);", "AFSpecial_Keystroke(2);"}));
    EXPECT_EQ(build_format_scripts(Number{"\xE2\x82\xAC", false, 2, 1, 3}),
              (FormatScripts{"AFNumber_Format(2, 1, 3, 0, \"\\u20AC\", false);",
                             "AFNumber_Keystroke(2, 1, 3, 0, \"\\u20AC\", false);"}));
    EXPECT_EQ(build_format_scripts(AfFormat::SpecialMask{"99"}), (FormatScripts{"", "AFSpecial_KeystrokeEx(\"99\");"}));
    EXPECT_EQ(build_format_scripts(AfFormat::None{}), std::nullopt);
    EXPECT_EQ(build_validate_script(RangeValidation{0.0, 100.0}), "AFRange_Validate(true, 0, true, 100);");
    EXPECT_EQ(build_validate_script(RangeValidation{std::nullopt, 2.5}), "AFRange_Validate(false, 0, true, 2.5);");
    EXPECT_EQ(build_validate_script(std::nullopt), std::nullopt);
    EXPECT_EQ(build_calculate_script(FieldCalculation::Simple{SimpleCalculation::Minimum, {}}),
              "AFSimple_Calculate(\"MIN\", new Array());");
    EXPECT_EQ(build_calculate_script(FieldCalculation::Notation{"a\\ b + 1"}),
              "/** BVCALC a\\ b + 1 EVCALC **/ event.value = AFMakeNumber(0);");
    EXPECT_EQ(build_calculate_script(FieldCalculation::None{}), std::nullopt);

    const AfFormat formats[] = {Number{"$ \"q\"", true, 2, 4, 1}, AfFormat::Percent{0, 3},
                                AfFormat::Date{"dd-mmm-yy"},     AfFormat::Time{"h:MM tt"},
                                AfFormat::Special{SpecialFormat::ZipCode}};
    for (const AfFormat& format : formats) {
        const std::optional<FormatScripts> scripts = build_format_scripts(format);
        ASSERT_TRUE(scripts);
        EXPECT_EQ(parse_format_script(scripts->format), format) << scripts->format;
    }
    EXPECT_EQ(parse_format_script(build_format_scripts(AfFormat::SpecialMask{"A-9"})->keystroke),
              AfFormat(AfFormat::SpecialMask{"A-9"}));
    for (const RangeValidation& v : {RangeValidation{-1.5, 1e21}, RangeValidation{}, RangeValidation{0.1, std::nullopt}})
        EXPECT_EQ(parse_validate_script(*build_validate_script(v)), v);
    for (const FieldCalculation& c :
         {FieldCalculation(FieldCalculation::Simple{SimpleCalculation::Sum, {"a b", "c\"d", "\xC3\xA9"}}),
          FieldCalculation(FieldCalculation::Notation{"(a + b) * 2"})})
        EXPECT_EQ(parse_calculate_script(*build_calculate_script(c)), c);
}

TEST(AfCalls, StringLiterals) {
    EXPECT_EQ(js_string_literal("a\t\n\r\"\\b"), "\"a\\t\\n\\r\\\"\\\\b\"");
    EXPECT_EQ(js_string_literal("\x01\x7F"), "\"\\u0001\\u007F\"");
    EXPECT_EQ(js_string_literal("\xE2\x82\xAC"), "\"\\u20AC\"");
    EXPECT_EQ(js_string_literal("\xF0\x9F\x98\x80"), "\"\\uD83D\\uDE00\"");
    EXPECT_EQ(find_af_call("f(" + js_string_literal("\xF0\x9F\x98\x80 \x01") + ")", "f"),
              (ScriptArgs{str("\xF0\x9F\x98\x80 \x01")}));
}

}  // namespace
}  // namespace zantorel::forms
