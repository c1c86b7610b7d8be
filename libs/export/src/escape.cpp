// Escaping for XML, HTML and RTF, and colour bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zantorel/base/utf8.hpp"
#include "zantorel/export/page.hpp"

namespace zantorel::exports {
namespace {

// Control characters other than tab, line feed and carriage return, DEL and the two
// noncharacters U+FFFE and U+FFFF are left out of every export.
bool dropped(char32_t c) {
    if (c < 0x20) return c != '\t' && c != '\n' && c != '\r';
    return c == 0x7F || c == 0xFFFE || c == 0xFFFF;
}

}  // namespace

std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    base::for_each_utf8(text, [&](char32_t c) {
        if (dropped(c)) return;
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: base::append_utf8(out, c);
        }
    });
    return out;
}

std::string rtf_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto unit = [&](std::uint16_t u) {
        out += "\\u" + std::to_string(static_cast<std::int16_t>(u)) + "?";
    };
    base::for_each_utf8(text, [&](char32_t c) {
        if (dropped(c)) return;
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c <= 0x7F) {
            out += static_cast<char>(c);
        } else if (c <= 0xFFFF) {
            unit(static_cast<std::uint16_t>(c));
        } else {
            const char32_t v = c - 0x10000;
            unit(static_cast<std::uint16_t>(0xD800 + (v >> 10)));
            unit(static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
        }
    });
    return out;
}

std::uint8_t color_byte(double component) {
    if (!std::isfinite(component)) return 0;
    const double v = std::round(std::clamp(component, 0.0, 1.0) * 255.0);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

std::optional<std::string> hex_color(const Colour& colour) {
    const std::uint8_t r = color_byte(colour.r), g = color_byte(colour.g), b = color_byte(colour.b);
    if (r == 0 && g == 0 && b == 0) return std::nullopt;
    char digits[7];
    std::snprintf(digits, sizeof digits, "%02X%02X%02X", r, g, b);
    return std::string(digits);
}

}  // namespace zantorel::exports
