// White space trimmed as base::trim_white_space trims it, with a shortcut for texts that
// begin and end with an ASCII character other than white space (most names, values and
// captions): an ASCII byte always stands for itself, so such a text keeps both its ends.
#pragma once

#include <string_view>

#include "zantorel/base/utf8.hpp"

namespace zantorel::xfa {

constexpr bool kept_ascii(char c) noexcept {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && byte != 0x20 && (byte < 0x09 || byte > 0x0D);
}

// The decoding trim, kept out of line so that the shortcut stays small enough to inline.
[[gnu::noinline]] inline std::string_view trim_white_space_decoding(std::string_view text) noexcept {
    return base::trim_white_space(text);
}

inline std::string_view trim_white_space_fast(std::string_view text) noexcept {
    if (!text.empty() && kept_ascii(text.front()) && kept_ascii(text.back())) return text;
    return trim_white_space_decoding(text);
}

}  // namespace zantorel::xfa
