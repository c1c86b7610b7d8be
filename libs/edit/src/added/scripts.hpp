// The character classes of added text.
#pragma once

#include <unicode/uchar.h>

#include <string_view>

#include "zantorel/base/utf8.hpp"

namespace zantorel::edit::detail {

constexpr bool in_range(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

constexpr bool is_thai(char32_t c) { return in_range(c, 0x0E00, 0x0E7F); }

constexpr bool is_arabic_script(char32_t c) {
    return in_range(c, 0x0600, 0x06FF) || in_range(c, 0x0750, 0x077F) || in_range(c, 0x0870, 0x08FF) ||
           in_range(c, 0xFB50, 0xFDFF) || in_range(c, 0xFE70, 0xFEFC);
}

// An Arabic letter of the coverage check: the Arabic script less U+061C.
constexpr bool is_arabic_letter(char32_t c) { return is_arabic_script(c) && c != 0x061C; }

constexpr bool is_directional_formatting(char32_t c) {
    return c == 0x200E || c == 0x200F || c == 0x061C || in_range(c, 0x202A, 0x202E) || in_range(c, 0x2066, 0x2069);
}

inline bool is_letter_or_number(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

template <class Pred>
bool any_char(std::string_view text, Pred pred) {
    bool found = false;
    base::for_each_utf8(text, [&](char32_t c) { found = found || pred(c); });
    return found;
}

}  // namespace zantorel::edit::detail
