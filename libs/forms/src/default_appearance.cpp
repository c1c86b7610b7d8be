// The default appearance text and numbers in content.
#include <algorithm>
#include <cmath>
#include <vector>

#include "decimal.hpp"
#include "zantorel/forms/default_appearance.hpp"
#include "zantorel/forms/look.hpp"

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

// The operand count of a fill colour operator; none for any other token.
std::optional<std::size_t> colour_operands(std::string_view token) {
    if (token == "g") return 1;
    if (token == "rg") return 3;
    if (token == "k") return 4;
    return std::nullopt;
}

void set_font_and_size(std::vector<std::string>& tokens, std::string_view current,
                       const std::optional<FontChoice>& font, const std::optional<double>& size) {
    const DefaultAppearance now = parse_default_appearance(current);
    const std::string name = font ? std::string(font_resource_name(*font)) : now.font;
    const std::string size_text = format_content_number(std::clamp(size.value_or(now.size), 0.0, kMaxFontSize));
    for (std::size_t i = tokens.size(); i-- > 2;) {
        if (tokens[i] != "Tf") continue;
        tokens[i - 2] = "/" + name;
        tokens[i - 1] = size_text;
        return;
    }
    tokens.insert(tokens.end(), {"/" + name, size_text, "Tf"});
}

void set_fill_colour(std::vector<std::string>& tokens, const RgbColor& colour) {
    const std::vector<std::string> rgb = {format_content_number(colour.red), format_content_number(colour.green),
                                          format_content_number(colour.blue), "rg"};
    for (std::size_t i = tokens.size(); i-- > 0;) {
        const std::optional<std::size_t> count = colour_operands(tokens[i]);
        if (!count || i < *count) continue;
        const auto operands = tokens.begin() + static_cast<std::ptrdiff_t>(i - *count);
        if (!std::all_of(operands, tokens.begin() + static_cast<std::ptrdiff_t>(i), reads_as_number)) continue;
        tokens.erase(operands, tokens.begin() + static_cast<std::ptrdiff_t>(i + 1));
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i - *count), rgb.begin(), rgb.end());
        return;
    }
    tokens.insert(tokens.end(), rgb.begin(), rgb.end());
}

}  // namespace

std::string make_default_appearance(std::string_view current, const std::optional<FontChoice>& font,
                                    const std::optional<double>& size, const std::optional<RgbColor>& colour) {
    if (!font && !size && !colour) return std::string(current);
    std::vector<std::string> tokens;
    for (std::string_view token : tokens_of(current)) tokens.emplace_back(token);
    if (font || size) set_font_and_size(tokens, current, font, size);
    if (colour) set_fill_colour(tokens, *colour);
    std::string out;
    for (const std::string& token : tokens) {
        if (!out.empty()) out += ' ';
        out += token;
    }
    return out;
}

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
        if (const std::optional<std::size_t> count = colour_operands(token))
            if (std::optional<std::string> colour = colour_at(tokens, i, *count)) da.colour = std::move(*colour);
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
