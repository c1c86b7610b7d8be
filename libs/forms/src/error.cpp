#include "zantorel/forms/error.hpp"

#include <charconv>
#include <ostream>

#include "zantorel/base/utf8.hpp"

namespace zantorel::forms {

namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string quoted_field_name(std::string_view name) {
    std::string out = "\"";
    base::for_each_utf8(name, [&](char32_t c) {
        switch (c) {
            case U'"': out += "\\\""; return;
            case U'\\': out += "\\\\"; return;
            case U'\t': out += "\\t"; return;
            case U'\n': out += "\\n"; return;
            case U'\r': out += "\\r"; return;
            case U'\0': out += "\\0"; return;
            default: break;
        }
        if (is_control(c)) {
            char digits[8];
            const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(c), 16).ptr;
            out += "\\u{";
            out.append(digits, end);
            out += '}';
            return;
        }
        base::append_utf8(out, c);
    });
    out += '"';
    return out;
}

std::string FormError::message() const {
    switch (kind_) {
        case Kind::NoFields: return "the document has no form fields";
        case Kind::NoSuchField: return "there is no field named " + quoted_field_name(text_);
        case Kind::ReadOnly: return quoted_field_name(text_) + " is read-only";
        case Kind::Message: return text_;
        case Kind::Pdf: return cos_.message();
    }
    return text_;
}

std::ostream& operator<<(std::ostream& os, const FormError& error) { return os << error.message(); }

}  // namespace zantorel::forms
