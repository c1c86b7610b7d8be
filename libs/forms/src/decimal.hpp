// Decimal numbers in texts, read and written without the locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zantorel::forms::detail {

enum class SpecialWords : bool { Refused, Accepted };

// The whole text as a decimal floating-point literal: optional sign, digits with an
// optional point (digits may be missing on one side of it), optional exponent.
// Values beyond the range of a double read as infinities, values below it as zeros.
// With SpecialWords::Accepted the words inf, infinity and nan read too, in any case.
std::optional<double> read_decimal(std::string_view text, SpecialWords words = SpecialWords::Refused);

// The shortest text that reads back as the same double, in plain positional
// notation (2 gives "2", 1e21 a 1 and 21 zeros); "inf", "-inf" and "nan" for those.
std::string shortest_decimal(double value);

// The value with exactly `decimals` digits after the point, correctly rounded from
// its binary value (no point for 0 decimals).
std::string fixed_decimal(double value, int decimals);

}  // namespace zantorel::forms::detail
