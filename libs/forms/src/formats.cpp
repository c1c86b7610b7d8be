// Numbers, percentages, dates and masks of AF formats.
#include <array>
#include <cmath>

#include "decimal.hpp"
#include "unicode.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/dates.hpp"
#include "zantorel/forms/formats.hpp"

namespace zantorel::forms {

namespace {

constexpr double kLargestIntegralText = 1e15;

struct Separators {
    std::string_view group;  // empty: no groups
    char decimal = '.';
};

Separators separators(std::uint8_t style) {
    switch (style) {
        case 1: return {"", '.'};
        case 2: return {".", ','};
        case 3: return {"", ','};
        case 4: return {"'", '.'};
        default: return {",", '.'};
    }
}

bool is_dropped_in_number(char32_t c) {
    return base::is_white_space(c) || c == U'$' || c == U'%' || c == U'\'' || c == U'£' || c == U'¥' || c == U'€';
}

std::size_t characters_after(std::string_view text, std::size_t at) {
    std::size_t count = 0;
    base::for_each_utf8(text.substr(at + 1), [&](char32_t) { ++count; });
    return count;
}

std::string without(std::string text, char removed) {
    std::erase(text, removed);
    return text;
}

std::string replaced(std::string text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
    return text;
}

// Chooses the decimal separator from the last comma and the last point.
std::string with_point_as_decimal(std::string text) {
    const std::size_t comma = text.rfind(',');
    const std::size_t point = text.rfind('.');
    if (comma == std::string::npos) return text;
    if (point != std::string::npos) {
        if (point > comma) return without(std::move(text), ',');
        return replaced(without(std::move(text), '.'), ',', '.');
    }
    if (characters_after(text, comma) == 3) return without(std::move(text), ',');
    return replaced(std::move(text), ',', '.');
}

std::string grouped(std::string_view digits, std::string_view group) {
    if (group.empty()) return std::string(digits);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.append(group);
        out += digits[i];
    }
    return out;
}

bool is_mask_letter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xAA && detail::is_alphabetic(c));
}

std::string number_mismatch(std::string_view field_name) {
    return "The value entered does not match the format of the field [ " + std::string(field_name) + " ]";
}

std::string display_number(const AfFormat::Number& format, double v) {
    std::string t = format_number(v, format.decimals, format.separator_style);
    if (!format.currency.empty()) t = format.currency_prepend ? format.currency + t : t + format.currency;
    if (v < 0) return format.negative_style == 2 || format.negative_style == 3 ? "(" + t + ")" : "-" + t;
    return t;
}

std::string display_percent(const AfFormat::Percent& format, double v) {
    const std::string t = format_number(v * 100, format.decimals, format.separator_style);
    return (v < 0 ? "-" : "") + t + "%";
}

std::optional<std::string> mask_of(const AfFormat& format) {
    if (const auto* special = format.get_if<AfFormat::Special>()) return std::string(special_format_mask(special->kind));
    if (const auto* mask = format.get_if<AfFormat::SpecialMask>()) return mask->mask;
    return std::nullopt;
}

const std::string* picture_of(const AfFormat& format) {
    if (const auto* date = format.get_if<AfFormat::Date>()) return &date->picture;
    if (const auto* time = format.get_if<AfFormat::Time>()) return &time->picture;
    return nullptr;
}

}  // namespace

std::optional<double> parse_number_text(std::string_view text) {
    std::string kept;
    base::for_each_utf8(base::trim_white_space(text), [&](char32_t c) {
        if (!is_dropped_in_number(c)) base::append_utf8(kept, c);
    });
    if (kept.empty()) return std::nullopt;
    const bool negative = kept.front() == '(' && kept.back() == ')';
    std::string_view body = kept;
    while (body.starts_with('(')) body.remove_prefix(1);
    while (body.ends_with(')')) body.remove_suffix(1);
    const std::optional<double> value = detail::read_decimal(with_point_as_decimal(std::string(body)));
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return negative ? -*value : *value;
}

std::string format_number(double x, std::uint8_t decimals, std::uint8_t separator_style) {
    const double magnitude = std::fabs(x);
    const double scale = std::pow(10.0, decimals);
    const double scaled = magnitude * scale;
    // A magnitude whose scaling overflows has no digits below the point to round.
    const double rounded = std::isfinite(scaled) ? std::round(scaled) / scale : magnitude;
    const std::string fixed = detail::fixed_decimal(rounded, decimals);
    const std::size_t point = fixed.find('.');
    const Separators s = separators(separator_style);
    std::string out = grouped(std::string_view(fixed).substr(0, point), s.group);
    if (point != std::string::npos) {
        out += s.decimal;
        out.append(fixed, point + 1);
    }
    return out;
}

std::optional<std::string> apply_special_mask(std::string_view mask, std::string_view text) {
    const std::u32string value = base::decode_utf8(text);
    std::size_t cursor = 0;
    std::string out;
    bool fits = true;
    base::for_each_utf8(mask, [&](char32_t m) {
        if (!fits) return;
        if (m != U'9' && m != U'A' && m != U'O' && m != U'X') {
            base::append_utf8(out, m);
            return;
        }
        while (cursor < value.size() && !detail::is_alphanumeric(value[cursor])) ++cursor;
        if (cursor >= value.size()) {
            fits = false;
            return;
        }
        const char32_t c = value[cursor++];
        if ((m == U'9' && !(c >= '0' && c <= '9')) || (m == U'A' && !is_mask_letter(c))) {
            fits = false;
            return;
        }
        base::append_utf8(out, c);
    });
    if (!fits) return std::nullopt;
    for (; cursor < value.size(); ++cursor)
        if (detail::is_alphanumeric(value[cursor])) return std::nullopt;
    return out;
}

std::string_view special_format_mask(SpecialFormat kind) noexcept {
    switch (kind) {
        case SpecialFormat::ZipCode: return "99999";
        case SpecialFormat::ZipCodePlus4: return "99999-9999";
        case SpecialFormat::PhoneNumber: return "(999) 999-9999";
        case SpecialFormat::SocialSecurityNumber: return "999-99-9999";
    }
    return "999-99-9999";
}

std::string canonical_number_text(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < kLargestIntegralText)
        return std::to_string(static_cast<std::int64_t>(value));
    return detail::shortest_decimal(value);
}

std::string format_field_value(const AfFormat& format, std::string_view value) {
    if (value.empty()) return std::string();
    if (const auto* number = format.get_if<AfFormat::Number>()) {
        const std::optional<double> v = parse_number_text(value);
        return v ? display_number(*number, *v) : std::string(value);
    }
    if (const auto* percent = format.get_if<AfFormat::Percent>()) {
        const std::optional<double> v = parse_number_text(value);
        return v ? display_percent(*percent, *v) : std::string(value);
    }
    if (const std::string* picture = picture_of(format)) {
        const std::optional<DateTimeValue> date = parse_date_text(value, *picture);
        return date ? format_date_value(*date, *picture) : std::string(value);
    }
    if (const std::optional<std::string> mask = mask_of(format))
        return apply_special_mask(*mask, value).value_or(std::string(value));
    return std::string(value);
}

FormResult<std::string> check_entered_value(const AfFormat& format, std::string_view field_name,
                                            std::string_view text) {
    if (format.holds<AfFormat::None>()) return std::string(text);
    const std::string_view trimmed = base::trim_white_space(text);
    if (trimmed.empty()) return std::string();
    if (format.holds<AfFormat::Number>() || format.holds<AfFormat::Percent>()) {
        const std::optional<double> v = parse_number_text(text);
        if (!v) return std::unexpected(FormError::message_text(number_mismatch(field_name)));
        return canonical_number_text(*v);
    }
    if (const std::string* picture = picture_of(format)) {
        if (parse_date_text(text, *picture)) return std::string(trimmed);
        return std::unexpected(FormError::message_text(
            "Invalid date/time: please ensure that the date/time exists. Field [ " + std::string(field_name) +
            " ] should match format " + *picture));
    }
    if (const std::optional<std::string> mask = mask_of(format); mask && apply_special_mask(*mask, text))
        return std::string(trimmed);
    return std::unexpected(FormError::message_text(number_mismatch(field_name)));
}

}  // namespace zantorel::forms
