// Numbers in FormCalc texts: reading decimal literals to the nearest double and
// writing numbers back, independent of the process's locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zantorel::js {

// The value of a whole decimal literal: an optional "-", digits with an optional
// fraction or a fraction alone, an optional exponent with an optional sign. A value
// too large for a double is an infinity, one too small is zero. None when the text
// is not of that shape.
std::optional<double> read_decimal(std::string_view text);

// The number at the start of a text, after white space and an optional sign: "12abc"
// gives 12, "1e5x" 100000, "1e" 1; none without a digit or when the value is not
// finite.
std::optional<double> parse_leading_number(std::string_view text);

// Whether the text, without white space at both ends, is one decimal literal with an
// optional sign and a finite value.
bool is_number_text(std::string_view text);

// A number as FormCalc writes it: "NaN", "Infinity", "-Infinity"; whole numbers below
// 10^15 without a point; else 12 decimals without trailing zeros ("0.3", "2.5").
std::string formcalc_number_text(double number);

// The number in fixed notation with exactly `decimals` digits after the point (no
// point for 0), the exact binary value rounded to nearest, ties to even; negative
// numbers, negative zero included, begin with "-". "NaN", "inf" and "-inf" for the
// others.
std::string fixed_number_text(double number, int decimals);

// The shortest digits that read back to the same value, in plain notation: 3 is "3",
// 0.5 "0.5", an infinity "inf".
std::string shortest_number_text(double number);

}  // namespace zantorel::js
