// Running a field's AF format natively: the display text of a value, the check of
// an entered value, and the number and mask functions they rest on. Independent
// of the locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/forms/af.hpp"
#include "zantorel/forms/error.hpp"

namespace zantorel::forms {

// The display text: numbers, percentages, dates and masks as the format writes
// them; whatever cannot be read is shown unchanged. Never fails.
std::string format_field_value(const AfFormat& format, std::string_view value);

// The text to store for an entered value, or the message that refuses it (naming
// the field between "[ " and " ]"): numbers are stored as canonical number text,
// dates and masked texts trimmed as typed.
FormResult<std::string> check_entered_value(const AfFormat& format, std::string_view field_name,
                                            std::string_view text);

// A number as typed into a field: currency signs, percent signs, apostrophes and
// white space dropped, parentheses for negatives, comma or point as the decimal
// separator. Nothing unless the result is a finite number.
std::optional<double> parse_number_text(std::string_view text);

// The magnitude of x with `decimals` digits (rounded half away from zero) and the
// group and decimal separators of the style (0 "1,234.5", 1 "1234.5", 2 "1.234,5",
// 3 "1234,5", 4 "1'234.5", others as 0); never a sign.
std::string format_number(double x, std::uint8_t decimals, std::uint8_t separator_style);

// The text fitted into a mask (9 a digit, A a letter, O and X any letter or digit,
// other characters written as they are); nothing when it does not fit.
std::optional<std::string> apply_special_mask(std::string_view mask, std::string_view text);

// The mask of AFSpecial_Format: "99999", "99999-9999", "(999) 999-9999", "999-99-9999".
std::string_view special_format_mask(SpecialFormat kind) noexcept;

// A finite integral number below 10^15 in magnitude as a 64-bit integer, any other
// number as its shortest round-trip decimal text without exponent.
std::string canonical_number_text(double value);

}  // namespace zantorel::forms
