#include "zantorel/base/text.hpp"

#include <cstdio>

#include "zantorel/base/utf8.hpp"

namespace zantorel::base {

std::string debug_string(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) {
            // Whole UTF-8 sequences stay as they are, except the C1 control characters.
            const Utf8Char ch = decode_utf8(text, i);
            if (ch.valid && ch.c >= 0x80 && ch.c <= 0x9F) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(ch.c));
                out += hex;
            } else {
                out.append(text.substr(i, ch.length));
            }
            i += ch.length;
            continue;
        }
        switch (b) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\0': out += "\\0"; break;
            default:
                if (b < 0x20 || b == 0x7F) {
                    char hex[16];
                    std::snprintf(hex, sizeof hex, "\\u{%x}", b);
                    out += hex;
                } else {
                    out += static_cast<char>(b);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

}  // namespace zantorel::base
