// PDF names as text and back, and texts of objects.
#include "objects.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::forms {

std::string encode_name_escapes(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    if (base::is_valid_utf8(name)) {
        for (char c : name) {
            if (c == '#') out += "#23";
            else out += c;
        }
        return out;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x21 && byte <= 0x7E && byte != '#') {
            out += c;
        } else {
            out += '#';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

std::string decode_name_escapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int high = i + 2 < text.size() ? base::hex_digit_value(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? base::hex_digit_value(text[i + 2]) : -1;
        if (text[i] == '#' && high >= 0 && low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace detail {

std::optional<std::string> object_text(const cos::Object& object) {
    if (const cos::PdfString* string = object.as_string()) return cos::decode_text_string(string->view());
    if (const auto name = object.as_name()) return encode_name_escapes(*name);
    return std::nullopt;
}

std::optional<std::string> entry_text(const cos::Document& document, const cos::Dictionary& dict,
                                      std::string_view key) {
    const Resolved value = entry(document, dict, key);
    return value ? object_text(*value.get()) : std::nullopt;
}

}  // namespace detail

}  // namespace zantorel::forms
