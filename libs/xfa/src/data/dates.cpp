// Data dates and display patterns.
#include <charconv>
#include <cstdio>

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/dates.hpp"

namespace zantorel::xfa {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_field_token(std::string_view token) {
    return token == "yyyy" || token == "yy" || token == "mm" || token == "m" || token == "dd" || token == "d";
}

// Digits only, with an optional leading "+", within 32 bits.
std::optional<std::uint32_t> read_part(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string padded(std::uint64_t value, int width) {
    std::string digits = std::to_string(value);
    if (digits.size() < static_cast<std::size_t>(width)) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return digits;
}

std::size_t leading_digits(std::string_view text, std::size_t most) {
    std::size_t n = 0;
    while (n < text.size() && n < most && text[n] >= '0' && text[n] <= '9') ++n;
    return n;
}

}  // namespace

std::vector<std::string> tokenize_date_pattern(std::string_view pattern) {
    std::vector<std::string> tokens;
    std::size_t at = 0;
    while (at < pattern.size()) {
        const char lower = ascii_lower(pattern[at]);
        if (lower == 'y' || lower == 'm' || lower == 'd') {
            std::size_t end = at + 1;
            while (end < pattern.size() && ascii_lower(pattern[end]) == lower) ++end;
            tokens.emplace_back(end - at, lower);
            at = end;
            continue;
        }
        const std::size_t length = base::decode_utf8(pattern, at).length;
        tokens.emplace_back(pattern.substr(at, length));
        at += length;
    }
    return tokens;
}

std::string format_data_date(std::string_view value, std::string_view pattern) {
    const auto parts = base::split_at_any(base::trim_white_space(value), "-");
    if (parts.size() != 3) return std::string(value);
    const auto year = read_part(parts[0]), month = read_part(parts[1]), day = read_part(parts[2]);
    if (!year || !month || !day) return std::string(value);
    std::string out;
    for (const std::string& token : tokenize_date_pattern(pattern)) {
        if (token == "yyyy") out += padded(*year, 4);
        else if (token == "yy") out += padded(*year % 100, 2);
        else if (token == "mm") out += padded(*month, 2);
        else if (token == "m") out += std::to_string(*month);
        else if (token == "dd") out += padded(*day, 2);
        else if (token == "d") out += std::to_string(*day);
        else out += token;
    }
    return out;
}

std::optional<std::string> parse_display_date(std::string_view text, std::string_view pattern) {
    std::string_view input = base::trim_white_space(text);
    std::optional<std::uint64_t> year, month, day;
    for (const std::string& token : tokenize_date_pattern(pattern)) {
        if (!is_field_token(token)) {
            if (!input.starts_with(token)) return std::nullopt;
            input.remove_prefix(token.size());
            continue;
        }
        std::size_t take = token.size() == 4 ? 4 : token.size() == 2 ? 2 : leading_digits(input, 2);
        take = std::min(take, input.size());
        if (take == 0 || leading_digits(input, take) != take) return std::nullopt;
        std::uint64_t number = 0;
        std::from_chars(input.data(), input.data() + take, number);
        input.remove_prefix(take);
        if (token == "yyyy") year = number;
        else if (token == "yy") year = number < 50 ? 2000 + number : 1900 + number;
        else if (token[0] == 'm') month = number;
        else day = number;
    }
    if (!input.empty() || !year || !month || !day) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    return padded(*year, 4) + "-" + padded(*month, 2) + "-" + padded(*day, 2);
}

std::optional<std::string> field_date_pattern(const cos::Document& document, cos::ObjectId field) {
    const cos::ObjectRef object = document.get_object(field.number);
    const cos::Dictionary* dictionary = object ? object->as_dictionary() : nullptr;
    if (!dictionary) return std::nullopt;
    const auto resolved_dictionary = [&](const cos::Dictionary& from, std::string_view key) -> cos::ObjectRef {
        const cos::Object* entry = from.get(key);
        cos::ObjectRef value = entry ? document.resolve(*entry) : nullptr;
        return value && value->as_dictionary() ? value : nullptr;
    };
    const cos::ObjectRef actions = resolved_dictionary(*dictionary, "AA");
    if (!actions) return std::nullopt;
    const cos::ObjectRef format = resolved_dictionary(*actions->as_dictionary(), "F");
    if (!format) return std::nullopt;
    const std::optional<std::string> script = cos::dictionary_text(document, *format->as_dictionary(), "JS");
    if (!script) return std::nullopt;
    const std::size_t call = script->find("AFDate_FormatEx(");
    if (call == std::string::npos) return std::nullopt;
    const std::size_t open = script->find('"', call + 16);
    if (open == std::string::npos) return std::nullopt;
    const std::size_t close = script->find('"', open + 1);
    if (close == std::string::npos) return std::nullopt;
    return script->substr(open + 1, close - open - 1);
}

}  // namespace zantorel::xfa
