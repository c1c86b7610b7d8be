#include "decimal.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace zantorel::forms::detail {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Whether the literal (sign removed) lies above the range of a double rather than
// below it: the decimal exponent of its first non-zero digit is positive.
bool above_range(std::string_view literal) {
    std::int64_t position = 0;  // decimal exponent of the next mantissa digit, relative to the point
    std::size_t i = 0;
    std::size_t integer_digits = 0;
    while (i < literal.size() && is_digit(literal[i])) ++integer_digits, ++i;
    std::optional<std::int64_t> first_nonzero;
    for (std::size_t k = 0; k < integer_digits; ++k)
        if (literal[k] != '0' && !first_nonzero) first_nonzero = std::int64_t(integer_digits - k);
    if (i < literal.size() && literal[i] == '.') {
        ++i;
        for (; i < literal.size() && is_digit(literal[i]); ++i, --position)
            if (literal[i] != '0' && !first_nonzero) first_nonzero = position;
    }
    std::int64_t exponent = 0;
    if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) negative = literal[i++] == '-';
        for (; i < literal.size() && is_digit(literal[i]); ++i) {
            exponent = exponent * 10 + (literal[i] - '0');
            if (exponent > 1'000'000'000) break;
        }
        if (negative) exponent = -exponent;
    }
    return first_nonzero && *first_nonzero + exponent > 0;
}

}  // namespace

std::optional<double> read_decimal(std::string_view text, SpecialWords words) {
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty()) return std::nullopt;
    if (!is_digit(body.front()) && body.front() != '.') {
        if (words == SpecialWords::Refused) return std::nullopt;
        const std::string word = ascii_lower(body);
        if (word == "inf" || word == "infinity")
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        if (word == "nan") return std::numeric_limits<double>::quiet_NaN();
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (end != body.data() + body.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        value = above_range(body) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::string shortest_decimal(double value) {
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string fixed_decimal(double value, int decimals) {
    std::vector<char> buffer(static_cast<std::size_t>(decimals) + 400);
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace zantorel::forms::detail
