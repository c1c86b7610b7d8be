#include "zantorel/base/text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "zantorel/base/utf8.hpp"

namespace zantorel::base {

bool reads_as_spreadsheet_formula(std::string_view text) {
    if (!text.empty() && (text.front() == '\t' || text.front() == '\r')) return true;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char ch = decode_utf8(text, i);
        if (!is_white_space(ch.c)) return ch.c == '=' || ch.c == '+' || ch.c == '-' || ch.c == '@';
        i += ch.length;
    }
    return false;
}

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

std::string shortest_decimal(double value) {
    // The longest positional form, the smallest subnormal, takes about 330 characters.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

namespace {

constexpr double kLargestReal = 3.4028234663852886e38;
constexpr double kSmallestReal = 1e-38;
constexpr double kLargestInteger = 2147483647.0;

void drop_trailing_fraction_zeros(std::string& text) {
    if (text.find('.') == std::string::npos) return;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
}

}  // namespace

std::string pdf_number(double value, int decimals) {
    if (!std::isfinite(value)) return "0";
    value = std::clamp(value, -kLargestReal, kLargestReal);
    if (decimals < 0 && std::fabs(value) < kSmallestReal) return "0";
    // 39 integer digits at most, and 38 decimals for the smallest magnitude kept.
    char buffer[128];
    const auto result = decimals < 0
                            ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                            std::min(decimals, 38));
    if (result.ec != std::errc()) return "0";
    std::string text(buffer, result.ptr);
    drop_trailing_fraction_zeros(text);
    if (text == "-0" || text.empty()) return "0";
    if (text.find('.') == std::string::npos && std::fabs(value) > kLargestInteger) text += ".0";
    return text;
}

}  // namespace zantorel::base
