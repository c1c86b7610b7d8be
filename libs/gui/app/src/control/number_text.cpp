#include "zantorel/gui/app/control/number_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace zantorel::gui::app {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// digits [. digits] [e [sign] digits], at least one digit before the exponent.
bool decimal_form(std::string_view s) {
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && lower(s[i]) == 'e') {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == s.size();
}

}  // namespace

std::expected<std::uint64_t, std::string> parse_whole_number(std::string_view text) {
    if (text.empty()) return std::unexpected(std::string("cannot parse integer from empty string"));
    std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    if (digits.empty()) return std::unexpected(std::string("invalid digit found in string"));
    std::uint64_t value = 0;
    for (char c : digits) {
        if (!is_digit(c)) return std::unexpected(std::string("invalid digit found in string"));
    }
    for (char c : digits) {
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::unexpected(std::string("number too large to fit in target type"));
        value = value * 10 + digit;
    }
    return value;
}

std::expected<double, std::string> parse_decimal(std::string_view text) {
    if (text.empty()) return std::unexpected(std::string("cannot parse float from empty string"));
    bool negative = text.front() == '-';
    std::string_view body = text.front() == '+' || text.front() == '-' ? text.substr(1) : text;
    auto special = [&](std::string_view word) { return equals_ignoring_case(body, word); };
    if (special("inf") || special("infinity"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (special("nan")) return std::numeric_limits<double>::quiet_NaN();
    if (!decimal_form(body)) return std::unexpected(std::string("invalid float literal"));
    double value = 0;
    auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large becomes infinite, too small zero, as a correctly rounded reading gives.
        bool tiny = false;
        if (auto e = body.find_first_of("eE"); e != std::string_view::npos) tiny = body.substr(e + 1).starts_with('-');
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc() || end != body.data() + body.size()) {
        return std::unexpected(std::string("invalid float literal"));
    }
    return negative ? -value : value;
}

std::string_view trim_spaces(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace zantorel::gui::app
