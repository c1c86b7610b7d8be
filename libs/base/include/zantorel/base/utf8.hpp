// UTF-8 and UTF-16 shared by the text code of every library.
//
// One rule for invalid UTF-8, everywhere: bytes that do not form a well-formed
// sequence read as one U+FFFD for each maximal subpart, the longest start of a
// well-formed sequence found at that position (at least one byte). So a truncated
// three-byte sequence is one U+FFFD, a stray continuation byte is one U+FFFD, and
// overlong forms, surrogates and values above U+10FFFF give one U+FFFD per byte.
// This is the practice Unicode recommends and what browsers do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "zantorel/base/bytes.hpp"

namespace zantorel::base {

// Appends the UTF-8 form of c; values that are not Unicode scalar values
// (surrogates, above U+10FFFF) are written as U+FFFD.
inline void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Unicode White_Space.
constexpr bool is_white_space(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// One character read from UTF-8 text.
struct Utf8Char {
    char32_t c = 0xFFFD;     // the character, or U+FFFD for invalid bytes
    std::uint8_t length = 1;  // bytes consumed: the sequence, or the maximal subpart
    bool valid = false;       // whether the bytes were a well-formed sequence
};

// Decodes the character that starts at byte i (i < s.size()).
inline Utf8Char decode_utf8(std::string_view s, std::size_t i) noexcept {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return {b0, 1, true};
    std::uint8_t need;
    char32_t c;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        c = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        c = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // no overlong forms
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return {};
    }
    for (std::uint8_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return {0xFFFD, k, false};
        const unsigned char b = byte(i + k);
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return {0xFFFD, k, false};
        c = (c << 6) | (b & 0x3F);
    }
    return {c, static_cast<std::uint8_t>(need + 1), true};
}

// Calls f(char32_t) for every character of the text, invalid bytes as U+FFFD.
template <class F>
void for_each_utf8(std::string_view s, F&& f) {
    for (std::size_t i = 0; i < s.size();) {
        const Utf8Char ch = decode_utf8(s, i);
        f(ch.c);
        i += ch.length;
    }
}

// The length of the run of ASCII bytes that starts at byte i, looked at eight bytes at a time.
inline std::size_t ascii_run(std::string_view s, std::size_t i) noexcept {
    const std::size_t start = i;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        __builtin_memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i - start;
}

inline bool is_valid_utf8(std::string_view s) noexcept {
    for (std::size_t i = 0; i < s.size();) {
        i += ascii_run(s, i);
        if (i == s.size()) break;
        const Utf8Char ch = decode_utf8(s, i);
        if (!ch.valid) return false;
        i += ch.length;
    }
    return true;
}

// The text without Unicode white space at both ends (invalid UTF-8 is left alone).
inline std::string_view trim_white_space(std::string_view text) noexcept {
    std::size_t start = 0;
    while (start < text.size()) {
        const Utf8Char ch = decode_utf8(text, start);
        if (!ch.valid || !is_white_space(ch.c)) break;
        start += ch.length;
    }
    // Trailing: walk forward remembering the end of the last character that stays.
    std::size_t end = start;
    for (std::size_t i = start; i < text.size();) {
        const Utf8Char ch = decode_utf8(text, i);
        i += ch.length;
        if (!ch.valid || !is_white_space(ch.c)) end = i;
    }
    return text.substr(start, end - start);
}

// The text with every invalid part replaced by U+FFFD.
inline std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for_each_utf8(s, [&](char32_t c) { append_utf8(out, c); });
    return out;
}

// The characters of UTF-8 text.
inline std::u32string decode_utf8(std::string_view s) {
    std::u32string out;
    for_each_utf8(s, [&](char32_t c) { out.push_back(c); });
    return out;
}

// The same over bytes. decode_utf8_at sets len to the bytes consumed and ok to
// whether they were a well-formed sequence.
inline char32_t decode_utf8_at(ByteView s, std::size_t i, std::size_t& len, bool& ok) noexcept {
    const Utf8Char ch = decode_utf8(as_chars(s), i);
    len = ch.length;
    ok = ch.valid;
    return ch.c;
}
template <class F>
void for_each_utf8_char(ByteView s, F&& f) {
    for_each_utf8(as_chars(s), std::forward<F>(f));
}
inline bool is_valid_utf8(ByteView s) noexcept { return is_valid_utf8(as_chars(s)); }
inline std::string utf8_lossy(ByteView s) { return utf8_lossy(as_chars(s)); }

// The UTF-16 code units of a character: a surrogate pair above U+FFFF. Values that
// are not Unicode scalar values give U+FFFD.
struct Utf16Units {
    std::array<char16_t, 2> unit{};
    std::uint8_t count = 1;
};

inline Utf16Units utf16_units(char32_t c) noexcept {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x10000) return {{static_cast<char16_t>(c), 0}, 1};
    const char32_t v = c - 0x10000;
    return {{static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))}, 2};
}

// Appends the UTF-16BE bytes of a character.
inline void append_utf16be(std::string& out, char32_t c) {
    const Utf16Units u = utf16_units(c);
    for (std::uint8_t k = 0; k < u.count; ++k) {
        out.push_back(static_cast<char>(u.unit[k] >> 8));
        out.push_back(static_cast<char>(u.unit[k] & 0xFF));
    }
}

}  // namespace zantorel::base
