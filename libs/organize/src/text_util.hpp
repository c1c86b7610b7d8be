// Unicode white space of the organiser's text entries: the test and trimming.
#pragma once

#include <string_view>

namespace zantorel::organize::detail {

// Unicode White_Space.
bool is_unicode_space(char32_t c) noexcept;
// Whether the character that starts at byte i is white space.
bool is_space_at(std::string_view text, std::size_t i) noexcept;
// Whether the character that ends just before byte `end` is white space; its first
// byte in `start`.
bool is_space_before(std::string_view text, std::size_t end, std::size_t& start) noexcept;
// The text without white space at both ends.
std::string_view trim_unicode_space(std::string_view text) noexcept;

}  // namespace zantorel::organize::detail
