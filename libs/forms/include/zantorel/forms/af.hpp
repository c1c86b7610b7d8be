// The AF calls of field scripts: finding a call such as AFNumber_Format(2, 0, ...)
// in a script text and reading its arguments, the records that the recognised
// format, validate and calculate calls stand for, and the script texts written back
// for those records. All functions are pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/forms/one_of.hpp"

namespace zantorel::forms {

// ---------------------------------------------------------------------------
// Call arguments

struct ScriptArg;
using ScriptArgs = std::vector<ScriptArg>;

namespace script_arg {
struct Number {
    double value = 0;
    friend bool operator==(const Number&, const Number&) = default;
};
struct String {
    std::string text;
    friend bool operator==(const String&, const String&) = default;
};
struct Bool {
    bool value = false;
    friend bool operator==(const Bool&, const Bool&) = default;
};
// Written [..] or new Array(..).
struct Array {
    ScriptArgs items;
    friend bool operator==(const Array&, const Array&) = default;
};
}  // namespace script_arg

struct ScriptArg : OneOf<script_arg::Number, script_arg::String, script_arg::Bool, script_arg::Array> {
    using Number = script_arg::Number;
    using String = script_arg::String;
    using Bool = script_arg::Bool;
    using Array = script_arg::Array;
    using OneOf::OneOf;
};

// Most nested argument lists a call may hold.
inline constexpr std::size_t kMaxArgumentDepth = 64;

// The arguments of the first `function(` in the script: the name directly followed
// by "(" and not preceded by a letter, digit or "_"; nothing when the first
// occurrence is not such a call or its argument list does not parse.
std::optional<ScriptArgs> find_af_call(std::string_view script, std::string_view function);

// A Number as its shortest round-trip decimal text without exponent, a String
// itself; Bool and Array have no text.
std::optional<std::string> arg_to_text(const ScriptArg& arg);
// The text of argument 0 of the call, when the call is found and has one.
std::optional<std::string> first_arg_text(std::string_view script, std::string_view function);
// The number value of an argument: a Number itself, a String trimmed and read as a
// decimal number (0 when it does not read), a Bool 1 or 0, an Array 0; a missing
// argument (null) 0.
double arg_number(const ScriptArg* arg);
// The number value clamped to 0..255 and truncated; not-a-number gives 0.
std::uint8_t arg_as_u8(const ScriptArg* arg);
// A Number other than 0 (not-a-number counts), a non-empty String or Array, a Bool itself.
bool arg_truth(const ScriptArg& arg);

// ---------------------------------------------------------------------------
// Formats

// The four fixed masks of AFSpecial_Format, by their number 0 to 3.
enum class SpecialFormat : std::uint8_t { ZipCode, ZipCodePlus4, PhoneNumber, SocialSecurityNumber };

namespace af_format {
struct None {
    friend bool operator==(const None&, const None&) = default;
};
struct Number {
    std::string currency;  // may be empty
    bool currency_prepend = true;
    std::uint8_t decimals = 0;
    std::uint8_t separator_style = 0;
    std::uint8_t negative_style = 0;
    friend bool operator==(const Number&, const Number&) = default;
};
struct Percent {
    std::uint8_t decimals = 0;
    std::uint8_t separator_style = 0;
    friend bool operator==(const Percent&, const Percent&) = default;
};
struct Date {
    std::string picture;
    friend bool operator==(const Date&, const Date&) = default;
};
struct Time {
    std::string picture;
    friend bool operator==(const Time&, const Time&) = default;
};
struct Special {
    SpecialFormat kind = SpecialFormat::ZipCode;
    friend bool operator==(const Special&, const Special&) = default;
};
struct SpecialMask {
    std::string mask;
    friend bool operator==(const SpecialMask&, const SpecialMask&) = default;
};
}  // namespace af_format

// The recognised display format of a field; None by default.
struct AfFormat : OneOf<af_format::None, af_format::Number, af_format::Percent, af_format::Date, af_format::Time,
                        af_format::Special, af_format::SpecialMask> {
    using None = af_format::None;
    using Number = af_format::Number;
    using Percent = af_format::Percent;
    using Date = af_format::Date;
    using Time = af_format::Time;
    using Special = af_format::Special;
    using SpecialMask = af_format::SpecialMask;
    using OneOf::OneOf;
};

// ---------------------------------------------------------------------------
// Validation and calculation

// AFRange_Validate: a value must be at least `min` and at most `max`; a bound that
// is absent does not check.
struct RangeValidation {
    std::optional<double> min;
    std::optional<double> max;
    friend bool operator==(const RangeValidation&, const RangeValidation&) = default;
};

enum class SimpleCalculation : std::uint8_t { Sum, Product, Average, Minimum, Maximum };
// "SUM", "PRD", "AVG", "MIN", "MAX".
std::string_view calculation_code(SimpleCalculation operation) noexcept;
// "sum (+)", "product (x)", "average", "minimum", "maximum".
std::string_view calculation_label(SimpleCalculation operation) noexcept;

namespace field_calculation {
struct None {
    friend bool operator==(const None&, const None&) = default;
};
// AFSimple_Calculate over the values of the named fields.
struct Simple {
    SimpleCalculation operation = SimpleCalculation::Sum;
    std::vector<std::string> fields;
    friend bool operator==(const Simple&, const Simple&) = default;
};
// The simplified field notation between BVCALC and EVCALC.
struct Notation {
    std::string expression;
    friend bool operator==(const Notation&, const Notation&) = default;
};
}  // namespace field_calculation

struct FieldCalculation : OneOf<field_calculation::None, field_calculation::Simple, field_calculation::Notation> {
    using None = field_calculation::None;
    using Simple = field_calculation::Simple;
    using Notation = field_calculation::Notation;
    using OneOf::OneOf;
};

// ---------------------------------------------------------------------------
// Recognition and writing back

// The format a script's calls stand for (AFNumber_Format, AFPercent_Format,
// AFDate_FormatEx, AFDate_Format, AFTime_FormatEx, AFTime_Format,
// AFSpecial_Format, AFSpecial_KeystrokeEx: the first of these names found decides).
std::optional<AfFormat> parse_format_script(std::string_view script);
// AFRange_Validate(greater-than flag, lower bound, less-than flag, upper bound).
std::optional<RangeValidation> parse_validate_script(std::string_view script);
// The notation between BVCALC and EVCALC, else AFSimple_Calculate; never None.
std::optional<FieldCalculation> parse_calculate_script(std::string_view script);

struct FormatScripts {
    std::string format;
    std::string keystroke;
    friend bool operator==(const FormatScripts&, const FormatScripts&) = default;
};
// Nothing for AfFormat::None.
std::optional<FormatScripts> build_format_scripts(const AfFormat& format);
std::optional<std::string> build_validate_script(const std::optional<RangeValidation>& validation);
// Nothing for FieldCalculation::None.
std::optional<std::string> build_calculate_script(const FieldCalculation& calculation);

// The text as a double-quoted script string literal: \t \n \r, \" and \\, and every
// character below U+0020, U+007F and above as \uXXXX escapes of its UTF-16 units.
std::string js_string_literal(std::string_view text);

}  // namespace zantorel::forms
