// Small UTF-8 helpers of the organiser: reading one character, Unicode white space,
// trimming, and checking or repairing UTF-8 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zantorel::organize::detail {

struct DecodedChar {
    char32_t value = 0xFFFD;
    std::size_t length = 1;
    bool valid = false;
};

// The character starting at byte i (a byte that starts no valid sequence reads as
// one invalid byte).
DecodedChar decode_utf8_at(std::string_view text, std::size_t i) noexcept;
// Unicode White_Space.
bool is_unicode_space(char32_t c) noexcept;
// The text without white space at both ends.
std::string_view trim_unicode_space(std::string_view text) noexcept;
bool is_valid_utf8(std::string_view text) noexcept;
// The text with every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view text);

}  // namespace zantorel::organize::detail
