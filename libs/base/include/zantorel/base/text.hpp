// Small text helpers: splitting at separators, ASCII case, quoting text in messages,
// and numbers as decimal text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zantorel::base {

// The pieces of `text` between any of the `separators`, empty pieces included
// ("a,,b" gives "a", "", "b"; "" gives one empty piece).
inline std::vector<std::string_view> split_at_any(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The text with ASCII capitals lowered; other bytes stay.
inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int hex_digit_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Leading and trailing ASCII white space removed.
inline std::string_view trim_ascii(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Whether a spreadsheet would run a cell holding the text as a formula (its first
// character other than white space is "=", "+", "-" or "@") or strip its start (a
// leading tab or carriage return). Cells written for spreadsheets put an apostrophe
// in front of such a text.
bool reads_as_spreadsheet_formula(std::string_view text);

// The text between double quotes, with backslash escapes for double quotes, backslashes,
// tab, carriage return, line feed and NUL (\t \r \n \0) and other control characters,
// C1 ones included, as \u{hex}; other bytes, invalid UTF-8 among them, stay as they are.
// How messages quote a name or a value they refuse.
std::string debug_string(std::string_view text);

// The shortest digits that read back as the same double, in positional notation
// without exponent and without a decimal point when the value is integral (0.5,
// 2, 0.35277777777777775, 0.30000000000000004); "inf", "-inf" or "nan" for values
// that are not finite.
std::string shortest_decimal(double value);

// A number as PDF syntax that every reader takes: positional notation, never an
// exponent, and never "-0". An integral value within the 32-bit range is written as an
// integer; beyond it the text carries a decimal point ("1e20" gives
// "100000000000000000000.0"), so that no reader takes it for an integer that overflows.
// The magnitude is held within the largest single-precision float (3.4028235e38), the
// range readers keep reals in, and a value that is not finite gives "0".
// With `decimals` < 0 the digits are the shortest that read back as the same double,
// magnitudes below 1e-38 (under that float range) giving "0"; otherwise the value is
// rounded to that many decimals, without trailing zeros or a trailing point.
std::string pdf_number(double value, int decimals = -1);

}  // namespace zantorel::base
