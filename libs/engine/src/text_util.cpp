#include "text_util.hpp"

#include "zantorel/base/utf8.hpp"
#include "zantorel/crypt/password.hpp"

namespace zantorel::engine {

namespace {

// The character at `i`, advancing `i`; nothing for invalid bytes (left in place).
std::optional<char32_t> decode_at(std::string_view s, std::size_t& i) noexcept {
    const base::Utf8Char ch = base::decode_utf8(s, i);
    if (!ch.valid) return std::nullopt;
    i += ch.length;
    return ch.c;
}

}  // namespace

bool is_white_space(char32_t c) noexcept { return base::is_white_space(c); }

std::string_view trim_white_space(std::string_view text) noexcept { return base::trim_white_space(text); }

bool contains_white_space(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = decode_at(text, i);
        if (!c) {
            i += base::decode_utf8(text, i).length;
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

bool is_valid_utf8(std::string_view text) noexcept { return base::is_valid_utf8(text); }

std::string password_text(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    for (char ch : bytes) base::append_utf8(out, crypt::pdf_doc_decode_byte(static_cast<crypt::Byte>(ch)));
    return out;
}

}  // namespace zantorel::engine
