// Numbers read from option texts, failing with the usual texts of a failed conversion.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zantorel::gui::app {

// An unsigned decimal whole number with an optional leading "+": "cannot parse integer from
// empty string", "invalid digit found in string" or "number too large to fit in target type".
std::expected<std::uint64_t, std::string> parse_whole_number(std::string_view text);

// A decimal floating-point number ("1", "-2.5", ".5", "1e3", "inf", "NaN"): "cannot parse
// float from empty string" or "invalid float literal".
std::expected<double, std::string> parse_decimal(std::string_view text);

// The text without leading and trailing white space.
std::string_view trim_spaces(std::string_view text);
// Equal without regard to ASCII letter case.
bool equals_ignoring_case(std::string_view a, std::string_view b);

}  // namespace zantorel::gui::app
