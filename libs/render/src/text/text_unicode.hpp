// Small Unicode helpers for the page text code: UTF-8 walking, character
// classes and the float total order used for sort keys.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "zantorel/base/utf8.hpp"

namespace zantorel::render::textu {

// Decodes the character at `pos` and advances `pos`; invalid bytes give U+FFFD
// (by the rule of base/utf8.hpp).
inline char32_t next_char(std::string_view s, std::size_t& pos) {
    const base::Utf8Char ch = base::decode_utf8(s, pos);
    pos += ch.length;
    return ch.c;
}
using base::append_utf8;

bool is_white_space(char32_t c);
// A character of a punctuation category (Pc, Pd, Ps, Pe, Pi, Pf, Po).
bool is_punctuation(char32_t c);
// ASCII letters and digits, Alphabetic, and the numeric categories Nd, Nl, No.
bool is_alphanumeric(char32_t c);
char32_t simple_lower(char32_t c);

// The letters of a Latin typographic ligature U+FB00-U+FB06 (U+FB03 gives
// "ffi"); empty for every other character.
inline std::string_view ligature_letters(char32_t c) {
    switch (c) {
        case 0xFB00: return "ff";
        case 0xFB01: return "fi";
        case 0xFB02: return "fl";
        case 0xFB03: return "ffi";
        case 0xFB04: return "ffl";
        case 0xFB05: case 0xFB06: return "st";
        default: return {};
    }
}

inline bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

inline bool in_cjk(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3134F);
}
inline bool in_no_space(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0900 && c <= 0x0DFF) || (c >= 0x0E00 && c <= 0x0EFF) ||
           (c >= 0x1000 && c <= 0x109F) || (c >= 0x1780 && c <= 0x17FF);
}
inline bool in_rtl(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

template <class Pred>
bool any_char(std::string_view s, Pred pred) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[pos]);
        if (b < 0x80) {
            ++pos;
            if (pred(static_cast<char32_t>(b))) return true;
            continue;
        }
        if (pred(next_char(s, pos))) return true;
    }
    return false;
}

inline bool has_non_control(std::string_view s) {
    return any_char(s, [](char32_t c) { return !is_control(c); });
}
inline bool is_blank(std::string_view s) {
    return !any_char(s, [](char32_t c) { return !is_white_space(c); });
}
inline bool has_cjk(std::string_view s) { return any_char(s, in_cjk); }
inline bool has_no_space(std::string_view s) { return any_char(s, in_no_space); }
inline bool has_rtl(std::string_view s) { return any_char(s, in_rtl); }

// IEEE 754 totalOrder keys.
inline std::int32_t total_key(float f) {
    auto i = std::bit_cast<std::int32_t>(f);
    return i ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(i >> 31) >> 1);
}
inline std::int64_t total_key(double f) {
    auto i = std::bit_cast<std::int64_t>(f);
    return i ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(i >> 63) >> 1);
}
inline bool total_less(float a, float b) { return total_key(a) < total_key(b); }

// A double as a float; values beyond the float range become infinities.
inline float to_f32(double v) {
    if (v > 3.4028234663852886e38) return __builtin_inff();
    if (v < -3.4028234663852886e38) return -__builtin_inff();
    return static_cast<float>(v);
}

// Minimum and maximum that ignore a NaN operand.
inline float nan_min(float a, float b) { return a != a ? b : (b != b ? a : (b < a ? b : a)); }
inline float nan_max(float a, float b) { return a != a ? b : (b != b ? a : (b > a ? b : a)); }

}  // namespace zantorel::render::textu
