// The default appearance text and numbers in content.
#include <algorithm>
#include <cmath>
#include <vector>

#include "decimal.hpp"
#include "zantorel/forms/default_appearance.hpp"

namespace zantorel::forms {

namespace {

constexpr double kMaxFontSize = 300;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; }

std::vector<std::string_view> tokens_of(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

bool reads_as_number(std::string_view token) {
    return detail::read_decimal(token, detail::SpecialWords::Accepted).has_value();
}

// The operator at `i` with its `count` operands, when they all read as numbers.
std::optional<std::string> colour_at(const std::vector<std::string_view>& tokens, std::size_t i, std::size_t count) {
    if (i < count) return std::nullopt;
    std::string colour;
    for (std::size_t k = i - count; k < i; ++k) {
        if (!reads_as_number(tokens[k])) return std::nullopt;
        colour.append(tokens[k]);
        colour += ' ';
    }
    colour.append(tokens[i]);
    return colour;
}

double font_size(std::string_view token) {
    const std::optional<double> size = detail::read_decimal(token, detail::SpecialWords::Accepted);
    if (!size || !std::isfinite(*size) || *size < 0) return 0;
    return std::min(*size, kMaxFontSize);
}

}  // namespace

DefaultAppearance parse_default_appearance(std::string_view text) {
    DefaultAppearance da;
    const std::vector<std::string_view> tokens = tokens_of(text);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view token = tokens[i];
        if (token == "Tf") {
            if (i < 2) continue;
            std::string_view font = tokens[i - 2];
            while (font.starts_with('/')) font.remove_prefix(1);
            da.font = std::string(font);
            da.size = font_size(tokens[i - 1]);
            continue;
        }
        std::optional<std::string> colour;
        if (token == "g") colour = colour_at(tokens, i, 1);
        else if (token == "rg") colour = colour_at(tokens, i, 3);
        else if (token == "k") colour = colour_at(tokens, i, 4);
        if (colour) da.colour = std::move(*colour);
    }
    return da;
}

std::string format_content_number(double value) {
    if (!std::isfinite(value) || std::fabs(value) < 0.0005) return "0";
    std::string text = detail::fixed_decimal(value, 3);
    while (text.ends_with('0')) text.pop_back();
    while (text.ends_with('.')) text.pop_back();
    if (text == "-0") return "0";
    return text;
}

}  // namespace zantorel::forms
