// Small UTF-8 helpers shared by the text code of this library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/base/utf8.hpp"

namespace zantorel::fonts::detail {

using base::append_utf8;

// The character at byte i (invalid bytes read as U+FFFD by the rule of
// base/utf8.hpp); sets len to the bytes it takes (at least 1).
inline char32_t decode_utf8_at(std::string_view s, std::size_t i, std::size_t& len) {
    const base::Utf8Char ch = base::decode_utf8(s, i);
    len = ch.length;
    return ch.c;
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
    base::for_each_utf8(s, std::forward<F>(f));
}

}  // namespace zantorel::fonts::detail
