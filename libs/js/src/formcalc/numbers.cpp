#include "formcalc/numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "zantorel/base/utf8.hpp"

namespace zantorel::js {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the decimal literal at the start of `text` (no sign), or 0.
std::size_t literal_length(std::string_view text) {
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && is_digit(text[j])) {
            while (j < text.size() && is_digit(text[j])) ++j;
            i = j;
        }
    }
    return i;
}

// Whether the digits of a literal that no double holds stand for a huge number (an
// overflow) rather than a tiny one: the position of its first significant digit.
bool overflows(std::string_view literal) {
    long long exponent10 = 0;
    bool significant = false;
    bool after_point = false;
    std::size_t i = 0;
    for (; i < literal.size() && literal[i] != 'e' && literal[i] != 'E'; ++i) {
        if (literal[i] == '.') {
            after_point = true;
            continue;
        }
        if (!significant && literal[i] != '0') significant = true;
        if (significant && !after_point) ++exponent10;
        if (!significant && after_point) --exponent10;
    }
    if (i < literal.size()) {
        long long e = 0;
        bool negative = false;
        std::size_t j = i + 1;
        if (j < literal.size() && (literal[j] == '+' || literal[j] == '-')) negative = literal[j++] == '-';
        for (; j < literal.size(); ++j) e = std::min<long long>(e * 10 + (literal[j] - '0'), 1'000'000'000);
        exponent10 += negative ? -e : e;
    }
    return exponent10 > 0;
}

}  // namespace

std::optional<double> read_decimal(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view body = negative ? text.substr(1) : text;
    if (body.empty() || literal_length(body) != body.size()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec == std::errc::result_out_of_range) {
        value = overflows(body) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc{} || end != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<double> parse_leading_number(std::string_view text) {
    text = base::trim_white_space(text);
    if (text.empty()) return std::nullopt;
    std::size_t start = 0;
    if (text.front() == '+' || text.front() == '-') start = 1;
    if (start == text.size()) return std::nullopt;
    // The scan: digits, one point before any exponent, an exponent after a digit.
    std::size_t end = 0;
    bool digit = false, point = false, exponent = false;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (is_digit(c)) {
            digit = true;
            end = i + 1;
        } else if (c == '.' && !point && !exponent) {
            point = true;
        } else if ((c == 'e' || c == 'E') && digit && !exponent) {
            exponent = true;
            if (i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) ++i;
        } else {
            break;
        }
    }
    if (!digit) return std::nullopt;
    // The literal ends after its last digit, so an exponent mark without digits is left out.
    std::string_view literal = text.substr(0, end);
    if (literal.front() == '+') literal.remove_prefix(1);
    const std::optional<double> value = read_decimal(literal);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

bool is_number_text(std::string_view text) {
    text = base::trim_white_space(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return false;
    }
    const std::optional<double> value = read_decimal(text);
    return value && std::isfinite(*value);
}

std::string formcalc_number_text(double number) {
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
    char buffer[400];
    if (number == std::trunc(number) && std::fabs(number) < 1e15) {
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(number));
        return std::string(buffer, end);
    }
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 12);
    std::string text(buffer, end);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text.empty() || text == "-0") return "0";
    return text;
}

std::string fixed_number_text(double number, int decimals) {
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number > 0 ? "inf" : "-inf";
    // The largest double has 309 digits before the point.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed,
                                         std::clamp(decimals, 0, 40));
    return std::string(buffer, end);
}

std::string shortest_number_text(double number) {
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number > 0 ? "inf" : "-inf";
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    return std::string(buffer, end);
}

}  // namespace zantorel::js
