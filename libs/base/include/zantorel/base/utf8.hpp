// UTF-8 encoding and decoding shared by the text code of every library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// Decodes one character at i. On success returns the character and sets len to its
// byte count; on an invalid sequence returns U+FFFD and sets len to the length of
// the maximal invalid subpart (at least 1), and sets ok to false.
inline char32_t decode_utf8_at(ByteView s, std::size_t i, std::size_t& len, bool& ok) {
    const std::uint8_t b0 = s[i];
    ok = true;
    len = 1;
    if (b0 < 0x80) return b0;
    std::size_t need;
    char32_t c;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        c = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        c = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ok = false;
        return 0xFFFD;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            ok = false;
            len = k;
            return 0xFFFD;
        }
        const std::uint8_t b = s[i + k];
        const std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) {
            ok = false;
            len = k;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    len = need + 1;
    return c;
}

template <class F>
void for_each_utf8_char(ByteView s, F&& f) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len;
        bool ok;
        char32_t c = decode_utf8_at(s, i, len, ok);
        f(c);
        i += len;
    }
}

inline bool is_valid_utf8(ByteView s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len;
        bool ok;
        decode_utf8_at(s, i, len, ok);
        if (!ok) return false;
        i += len;
    }
    return true;
}

inline std::string utf8_lossy(ByteView s) {
    std::string out;
    out.reserve(s.size());
    for_each_utf8_char(s, [&](char32_t c) { append_utf8(out, c); });
    return out;
}

inline bool is_valid_utf8(std::string_view s) { return is_valid_utf8(as_bytes(s)); }

// The characters of UTF-8 text; each invalid sequence becomes one U+FFFD.
inline std::u32string decode_utf8(std::string_view s) {
    std::u32string out;
    for_each_utf8_char(as_bytes(s), [&](char32_t c) { out.push_back(c); });
    return out;
}

}  // namespace zantorel::base
