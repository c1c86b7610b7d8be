// The format, validate and calculate records that AF calls stand for, and the
// script texts written back for them.
#include <array>

#include "decimal.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/af.hpp"

namespace zantorel::forms {

namespace {

constexpr std::array<std::string_view, 14> kDatePictures = {
    "m/d",     "m/d/yy",  "mm/dd/yy", "mm/yy",       "d-mmm",        "d-mmm-yy",       "dd-mmm-yy",
    "yy-mm-dd", "mmm-yy", "mmmm-yy",  "mmm d, yyyy", "mmmm d, yyyy", "m/d/yy h:MM tt", "m/d/yy HH:MM"};
constexpr std::array<std::string_view, 4> kTimePictures = {"HH:MM", "h:MM tt", "HH:MM:ss", "h:MM:ss tt"};

struct CalculationName {
    SimpleCalculation operation;
    std::string_view code;
    std::string_view label;
};
constexpr std::array<CalculationName, 5> kCalculations = {{
    {SimpleCalculation::Sum, "SUM", "sum (+)"},
    {SimpleCalculation::Product, "PRD", "product (x)"},
    {SimpleCalculation::Average, "AVG", "average"},
    {SimpleCalculation::Minimum, "MIN", "minimum"},
    {SimpleCalculation::Maximum, "MAX", "maximum"},
}};

const ScriptArg* arg_at(const ScriptArgs& args, std::size_t index) {
    return index < args.size() ? &args[index] : nullptr;
}

std::string text_at(const ScriptArgs& args, std::size_t index) {
    const ScriptArg* arg = arg_at(args, index);
    return arg ? arg_to_text(*arg).value_or(std::string()) : std::string();
}

std::optional<std::string> picture_arg(const ScriptArgs& args) {
    const ScriptArg* arg = arg_at(args, 0);
    return arg ? arg_to_text(*arg) : std::nullopt;
}

// Each recognised call in the order the names are tried; the first found decides.
std::optional<AfFormat> number_format(const ScriptArgs& args) {
    AfFormat::Number number;
    number.decimals = arg_as_u8(arg_at(args, 0));
    number.separator_style = arg_as_u8(arg_at(args, 1));
    number.negative_style = arg_as_u8(arg_at(args, 2));
    number.currency = text_at(args, 4);
    number.currency_prepend = args.size() < 6 || arg_truth(args[5]);
    return AfFormat(std::move(number));
}

std::optional<AfFormat> percent_format(const ScriptArgs& args) {
    return AfFormat(AfFormat::Percent{arg_as_u8(arg_at(args, 0)), arg_as_u8(arg_at(args, 1))});
}

std::optional<AfFormat> date_ex_format(const ScriptArgs& args) {
    std::optional<std::string> picture = picture_arg(args);
    if (!picture) return std::nullopt;
    return AfFormat(AfFormat::Date{std::move(*picture)});
}

std::optional<AfFormat> date_format(const ScriptArgs& args) {
    const std::uint8_t index = arg_as_u8(arg_at(args, 0));
    if (index >= kDatePictures.size()) return std::nullopt;
    return AfFormat(AfFormat::Date{std::string(kDatePictures[index])});
}

std::optional<AfFormat> time_ex_format(const ScriptArgs& args) {
    std::optional<std::string> picture = picture_arg(args);
    if (!picture) return std::nullopt;
    return AfFormat(AfFormat::Time{std::move(*picture)});
}

std::optional<AfFormat> time_format(const ScriptArgs& args) {
    const std::uint8_t index = arg_as_u8(arg_at(args, 0));
    if (index >= kTimePictures.size()) return std::nullopt;
    return AfFormat(AfFormat::Time{std::string(kTimePictures[index])});
}

std::optional<AfFormat> special_format(const ScriptArgs& args) {
    const std::uint8_t kind = std::min<std::uint8_t>(3, arg_as_u8(arg_at(args, 0)));
    return AfFormat(AfFormat::Special{static_cast<SpecialFormat>(kind)});
}

std::optional<AfFormat> special_mask_format(const ScriptArgs& args) {
    std::optional<std::string> mask = picture_arg(args);
    if (!mask) return std::nullopt;
    return AfFormat(AfFormat::SpecialMask{std::move(*mask)});
}

struct FormatCall {
    std::string_view name;
    std::optional<AfFormat> (*read)(const ScriptArgs&);
};
constexpr std::array<FormatCall, 8> kFormatCalls = {{
    {"AFNumber_Format", number_format},
    {"AFPercent_Format", percent_format},
    {"AFDate_FormatEx", date_ex_format},
    {"AFDate_Format", date_format},
    {"AFTime_FormatEx", time_ex_format},
    {"AFTime_Format", time_format},
    {"AFSpecial_Format", special_format},
    {"AFSpecial_KeystrokeEx", special_mask_format},
}};

// A bound of AFRange_Validate: present when the flag is true and the value argument
// yields a number.
std::optional<double> range_bound(const ScriptArgs& args, std::size_t flag, std::size_t value) {
    if (flag >= args.size() || !arg_truth(args[flag]) || value >= args.size()) return std::nullopt;
    const ScriptArg& arg = args[value];
    if (const auto* number = arg.get_if<ScriptArg::Number>()) return number->value;
    if (const auto* string = arg.get_if<ScriptArg::String>())
        return detail::read_decimal(base::trim_white_space(string->text));
    if (const auto* b = arg.get_if<ScriptArg::Bool>()) return b->value ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<SimpleCalculation> calculation_of_code(std::string_view code) {
    for (const CalculationName& c : kCalculations)
        if (c.code == code) return c.operation;
    return std::nullopt;
}

// The field names of AFSimple_Calculate's second argument; nothing for a number or a flag.
std::optional<std::vector<std::string>> calculation_fields(const ScriptArg& arg) {
    std::vector<std::string> names;
    if (const auto* string = arg.get_if<ScriptArg::String>()) {
        std::string_view rest = string->text;
        for (;;) {
            const std::size_t comma = rest.find(',');
            const std::string_view piece = base::trim_white_space(rest.substr(0, comma));
            if (!piece.empty()) names.emplace_back(piece);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        return names;
    }
    if (const auto* array = arg.get_if<ScriptArg::Array>()) {
        for (const ScriptArg& item : array->items)
            if (std::optional<std::string> text = arg_to_text(item)) names.push_back(std::move(*text));
        return names;
    }
    return std::nullopt;
}

std::string number_text(double value) { return detail::shortest_decimal(value); }
std::string bool_text(bool value) { return value ? "true" : "false"; }
std::string u8_text(std::uint8_t value) { return std::to_string(unsigned(value)); }

void append_hex_unit(std::string& out, char16_t unit) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

}  // namespace

std::string_view calculation_code(SimpleCalculation operation) noexcept {
    return kCalculations[static_cast<std::size_t>(operation)].code;
}

std::string_view calculation_label(SimpleCalculation operation) noexcept {
    return kCalculations[static_cast<std::size_t>(operation)].label;
}

std::optional<AfFormat> parse_format_script(std::string_view script) {
    for (const FormatCall& call : kFormatCalls)
        if (std::optional<ScriptArgs> args = find_af_call(script, call.name)) return call.read(*args);
    return std::nullopt;
}

std::optional<RangeValidation> parse_validate_script(std::string_view script) {
    const std::optional<ScriptArgs> args = find_af_call(script, "AFRange_Validate");
    if (!args) return std::nullopt;
    return RangeValidation{range_bound(*args, 0, 1), range_bound(*args, 2, 3)};
}

std::optional<FieldCalculation> parse_calculate_script(std::string_view script) {
    const std::size_t begin = script.find("BVCALC");
    const std::size_t end = script.find("EVCALC");
    if (begin != std::string_view::npos && end != std::string_view::npos) {
        const std::size_t after_begin = begin + 6;
        if (end < after_begin) return std::nullopt;
        const std::string_view expression = base::trim_white_space(script.substr(after_begin, end - after_begin));
        return FieldCalculation(FieldCalculation::Notation{std::string(expression)});
    }
    const std::optional<ScriptArgs> args = find_af_call(script, "AFSimple_Calculate");
    if (!args || args->size() < 2) return std::nullopt;
    const std::optional<std::string> code = arg_to_text((*args)[0]);
    const std::optional<SimpleCalculation> operation = code ? calculation_of_code(*code) : std::nullopt;
    if (!operation) return std::nullopt;
    std::optional<std::vector<std::string>> fields = calculation_fields((*args)[1]);
    if (!fields) return std::nullopt;
    return FieldCalculation(FieldCalculation::Simple{*operation, std::move(*fields)});
}

std::optional<FormatScripts> build_format_scripts(const AfFormat& format) {
    const auto pair = [](std::string_view format_call, std::string_view keystroke_call, const std::string& args) {
        return FormatScripts{std::string(format_call) + "(" + args + ");",
                             std::string(keystroke_call) + "(" + args + ");"};
    };
    if (const auto* number = format.get_if<AfFormat::Number>()) {
        const std::string args = u8_text(number->decimals) + ", " + u8_text(number->separator_style) + ", " +
                                 u8_text(number->negative_style) + ", 0, " + js_string_literal(number->currency) +
                                 ", " + bool_text(number->currency_prepend);
        return pair("AFNumber_Format", "AFNumber_Keystroke", args);
    }
    if (const auto* percent = format.get_if<AfFormat::Percent>())
        return pair("AFPercent_Format", "AFPercent_Keystroke",
                    u8_text(percent->decimals) + ", " + u8_text(percent->separator_style));
    if (const auto* date = format.get_if<AfFormat::Date>())
        return pair("AFDate_FormatEx", "AFDate_KeystrokeEx", js_string_literal(date->picture));
    if (const auto* time = format.get_if<AfFormat::Time>())
        return pair("AFTime_FormatEx", "AFTime_KeystrokeEx", js_string_literal(time->picture));
    if (const auto* special = format.get_if<AfFormat::Special>())
        return pair("AFSpecial_Format", "AFSpecial_Keystroke", u8_text(static_cast<std::uint8_t>(special->kind)));
    if (const auto* mask = format.get_if<AfFormat::SpecialMask>())
        return FormatScripts{std::string(), "AFSpecial_KeystrokeEx(" + js_string_literal(mask->mask) + ");"};
    return std::nullopt;
}

std::optional<std::string> build_validate_script(const std::optional<RangeValidation>& validation) {
    if (!validation) return std::nullopt;
    return "AFRange_Validate(" + bool_text(validation->min.has_value()) + ", " + number_text(validation->min.value_or(0)) +
           ", " + bool_text(validation->max.has_value()) + ", " + number_text(validation->max.value_or(0)) + ");";
}

std::optional<std::string> build_calculate_script(const FieldCalculation& calculation) {
    if (const auto* simple = calculation.get_if<FieldCalculation::Simple>()) {
        std::string names;
        for (std::size_t i = 0; i < simple->fields.size(); ++i) {
            if (i) names += ", ";
            names += js_string_literal(simple->fields[i]);
        }
        return "AFSimple_Calculate(" + js_string_literal(calculation_code(simple->operation)) + ", new Array(" + names +
               "));";
    }
    if (const auto* notation = calculation.get_if<FieldCalculation::Notation>())
        return "/** BVCALC " + notation->expression + " EVCALC **/ event.value = AFMakeNumber(0);";
    return std::nullopt;
}

std::string js_string_literal(std::string_view text) {
    std::string out = "\"";
    base::for_each_utf8(text, [&](char32_t c) {
        switch (c) {
            case U'\t': out += "\\t"; return;
            case U'\n': out += "\\n"; return;
            case U'\r': out += "\\r"; return;
            case U'"': out += "\\\""; return;
            case U'\\': out += "\\\\"; return;
            default: break;
        }
        if (c < 0x20 || c >= 0x7F) {
            const base::Utf16Units units = base::utf16_units(c);
            for (std::uint8_t k = 0; k < units.count; ++k) append_hex_unit(out, units.unit[k]);
            return;
        }
        out += static_cast<char>(c);
    });
    out += '"';
    return out;
}

}  // namespace zantorel::forms
