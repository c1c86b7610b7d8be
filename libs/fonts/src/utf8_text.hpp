// Small UTF-8 helpers shared by the text code of this library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/utf8.hpp"

namespace zantorel::fonts::detail {

using base::append_utf8;

// Decodes the character at byte i; sets len (at least 1). Invalid sequences read
// as U+FFFD and consume one byte.
inline char32_t decode_utf8_at(std::string_view s, std::size_t i, std::size_t& len) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c0 = b(i);
    len = 1;
    if (c0 < 0x80) return c0;
    std::size_t need;
    char32_t cp;
    char32_t min;
    if ((c0 & 0xE0) == 0xC0) {
        need = 1, cp = c0 & 0x1F, min = 0x80;
    } else if ((c0 & 0xF0) == 0xE0) {
        need = 2, cp = c0 & 0x0F, min = 0x800;
    } else if ((c0 & 0xF8) == 0xF0) {
        need = 3, cp = c0 & 0x07, min = 0x10000;
    } else {
        return 0xFFFD;
    }
    if (i + need >= s.size()) return 0xFFFD;
    for (std::size_t k = 1; k <= need; ++k) {
        unsigned char ck = b(i + k);
        if ((ck & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (ck & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    len = need + 1;
    return cp;
}

struct DecodedChar {
    char32_t c;
    std::size_t offset;  // byte offset in the text
    std::size_t length;  // byte length
};

inline std::vector<DecodedChar> decode_utf8(std::string_view s) {
    std::vector<DecodedChar> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        char32_t c = decode_utf8_at(s, i, len);
        out.push_back({c, i, len});
        i += len;
    }
    return out;
}

template <class F>
void for_each_char(std::string_view s, F&& f) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        char32_t c = decode_utf8_at(s, i, len);
        f(c);
        i += len;
    }
}

}  // namespace zantorel::fonts::detail
