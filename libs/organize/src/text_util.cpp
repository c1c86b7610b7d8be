#include "text_util.hpp"

#include "zantorel/base/utf8.hpp"

namespace zantorel::organize::detail {

bool is_unicode_space(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_space_at(std::string_view text, std::size_t i) noexcept {
    if (i >= text.size()) return false;
    std::size_t length = 0;
    bool ok = false;
    const char32_t c = base::decode_utf8_at(base::as_bytes(text), i, length, ok);
    return ok && is_unicode_space(c);
}

bool is_space_before(std::string_view text, std::size_t end, std::size_t& start) noexcept {
    if (end == 0) return false;
    std::size_t begin = end - 1;
    while (begin > 0 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80 && end - begin < 4) --begin;
    std::size_t length = 0;
    bool ok = false;
    const char32_t c = base::decode_utf8_at(base::as_bytes(text), begin, length, ok);
    start = begin;
    return ok && begin + length == end && is_unicode_space(c);
}

std::string_view trim_unicode_space(std::string_view text) noexcept {
    std::size_t start = 0;
    while (is_space_at(text, start)) {
        std::size_t length = 0;
        bool ok = false;
        base::decode_utf8_at(base::as_bytes(text), start, length, ok);
        start += length;
    }
    std::size_t end = text.size();
    std::size_t begin = 0;
    while (end > start && is_space_before(text, end, begin) && begin >= start) end = begin;
    return text.substr(start, end - start);
}

}  // namespace zantorel::organize::detail
