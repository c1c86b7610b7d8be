// Unicode character properties the form code tests, from ICU.
#pragma once

#include <string>
#include <string_view>

namespace zantorel::forms::detail {

// The Alphabetic property.
bool is_alphabetic(char32_t c) noexcept;
// The numeric general categories: decimal digits, letter numbers, other numbers.
bool is_numeric(char32_t c) noexcept;
inline bool is_alphanumeric(char32_t c) noexcept { return is_alphabetic(c) || is_numeric(c); }
// The text with every character lowered by its simple case mapping.
std::string lower_case(std::string_view text);

}  // namespace zantorel::forms::detail
