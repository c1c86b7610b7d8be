#include "text_util.hpp"

#include "zantorel/crypt/password.hpp"

namespace zantorel::engine {

namespace {

// Decodes one UTF-8 sequence at `i`; nothing when it is not valid.
std::optional<char32_t> decode_at(std::string_view s, std::size_t& i) noexcept {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        c = b0 & 0x07;
    } else {
        return std::nullopt;
    }
    if (i + len > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    if ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    i += len;
    return c;
}

}  // namespace

bool is_white_space(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) noexcept {
    // Leading.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t i = start;
        auto c = decode_at(text, i);
        if (!c || !is_white_space(*c)) break;
        start = i;
    }
    // Trailing: walk forward remembering the end of the last non-space character.
    std::size_t end = start;
    std::size_t i = start;
    while (i < text.size()) {
        std::size_t next = i;
        auto c = decode_at(text, next);
        if (!c) {
            next = i + 1;
            end = next;
        } else if (!is_white_space(*c)) {
            end = next;
        }
        i = next;
    }
    return text.substr(start, end - start);
}

bool contains_white_space(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = decode_at(text, i);
        if (!c) {
            ++i;
            continue;
        }
        if (is_white_space(*c)) return true;
    }
    return false;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

bool is_valid_utf8(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size())
        if (!decode_at(text, i)) return false;
    return true;
}

std::string password_text(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    for (char ch : bytes) {
        const char32_t c = crypt::pdf_doc_decode_byte(static_cast<crypt::Byte>(ch));
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace zantorel::engine
