#include "unicode.hpp"

#include <unicode/uchar.h>

#include "zantorel/base/utf8.hpp"

namespace zantorel::forms::detail {

bool is_alphabetic(char32_t c) noexcept {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) noexcept {
    if (c < 0x80) return c >= '0' && c <= '9';
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER: return true;
        default: return false;
    }
}

std::string lower_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    base::for_each_utf8(text, [&](char32_t c) {
        base::append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
    });
    return out;
}

}  // namespace zantorel::forms::detail
