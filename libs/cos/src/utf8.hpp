// UTF-8 helpers used inside this library.
#pragma once

#include <cstdint>
#include <string>

#include "zantorel/base/bytes.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::cos::detail {

using base::append_utf8;

// Decodes one character at i. On success returns the character and sets len to its
// byte count; on an invalid sequence returns U+FFFD and sets len to the length of
// the maximal invalid subpart (at least 1), and sets ok to false.
inline char32_t decode_utf8_at(base::ByteView s, std::size_t i, std::size_t& len, bool& ok) {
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
void for_each_utf8_char(base::ByteView s, F&& f) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len;
        bool ok;
        char32_t c = decode_utf8_at(s, i, len, ok);
        f(c);
        i += len;
    }
}

inline bool is_valid_utf8(base::ByteView s) {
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

inline std::string utf8_lossy(base::ByteView s) {
    std::string out;
    out.reserve(s.size());
    for_each_utf8_char(s, [&](char32_t c) { append_utf8(out, c); });
    return out;
}

}  // namespace zantorel::cos::detail
