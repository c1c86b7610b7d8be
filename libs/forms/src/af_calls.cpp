// Finding an AF call in a script and reading its argument list.
#include <cmath>

#include "decimal.hpp"
#include "unicode.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/af.hpp"

namespace zantorel::forms {

namespace {

bool is_list_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool is_number_char(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

std::optional<char16_t> hex_unit(std::string_view s, std::size_t at) {
    if (at + 4 > s.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
        const int digit = base::hex_digit_value(s[k]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + unsigned(digit);
    }
    return static_cast<char16_t>(value);
}

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Whether at least `count` characters are left from byte `at` on.
bool characters_left(std::string_view s, std::size_t at, std::size_t count) {
    for (std::size_t seen = 0; seen < count; ++seen) {
        if (at >= s.size()) return false;
        at += base::decode_utf8(s, at).length;
    }
    return true;
}

class ArgumentReader {
public:
    ArgumentReader(std::string_view script, std::size_t start) : s_(script), i_(start) {}

    // The values up to the closing character, which is consumed.
    std::optional<ScriptArgs> list(char closing, std::size_t depth) {
        ScriptArgs args;
        skip_space();
        if (i_ < s_.size() && s_[i_] == closing) {
            ++i_;
            return args;
        }
        for (;;) {
            std::optional<ScriptArg> arg = value(depth);
            if (!arg) return std::nullopt;
            args.push_back(std::move(*arg));
            skip_space();
            if (i_ >= s_.size()) return std::nullopt;
            if (s_[i_] == ',') {
                ++i_;
                skip_space();
                if (i_ < s_.size() && s_[i_] == closing) {
                    ++i_;
                    return args;
                }
                continue;
            }
            if (s_[i_] == closing) {
                ++i_;
                return args;
            }
            return std::nullopt;
        }
    }

private:
    void skip_space() {
        while (i_ < s_.size() && is_list_space(s_[i_])) ++i_;
    }

    bool at(std::string_view word) const { return s_.substr(i_).starts_with(word); }

    std::optional<ScriptArg> value(std::size_t depth) {
        if (i_ >= s_.size()) return std::nullopt;
        const char c = s_[i_];
        if (c == '"' || c == '\'') return string(c);
        if (c == '[') {
            ++i_;
            return nested(']', depth);
        }
        if (at("new Array")) {
            i_ += 9;
            skip_space();
            if (i_ >= s_.size() || s_[i_] != '(') return std::nullopt;
            ++i_;
            return nested(')', depth);
        }
        if (at("true")) {
            i_ += 4;
            return ScriptArg(ScriptArg::Bool{true});
        }
        if (at("false")) {
            i_ += 5;
            return ScriptArg(ScriptArg::Bool{false});
        }
        const std::size_t start = i_;
        while (i_ < s_.size() && is_number_char(s_[i_])) ++i_;
        const std::optional<double> number = detail::read_decimal(s_.substr(start, i_ - start));
        if (!number) return std::nullopt;
        return ScriptArg(ScriptArg::Number{*number});
    }

    std::optional<ScriptArg> nested(char closing, std::size_t depth) {
        if (depth >= kMaxArgumentDepth) return std::nullopt;
        std::optional<ScriptArgs> items = list(closing, depth + 1);
        if (!items) return std::nullopt;
        return ScriptArg(ScriptArg::Array{std::move(*items)});
    }

    std::optional<ScriptArg> string(char quote) {
        ++i_;
        std::string text;
        for (;;) {
            if (i_ >= s_.size()) return std::nullopt;
            const char c = s_[i_];
            if (c == quote) {
                ++i_;
                return ScriptArg(ScriptArg::String{std::move(text)});
            }
            if (c == '\\' && i_ + 1 < s_.size()) {
                if (!escape(text)) return std::nullopt;
                continue;
            }
            const std::uint8_t length = base::decode_utf8(s_, i_).length;
            text.append(s_.substr(i_, length));
            i_ += length;
        }
    }

    // The escape at the backslash under the cursor.
    bool escape(std::string& text) {
        const char e = s_[i_ + 1];
        switch (e) {
            case 'n': text += '\n'; i_ += 2; return true;
            case 'r': text += '\r'; i_ += 2; return true;
            case 't': text += '\t'; i_ += 2; return true;
            case 'u': return unicode_escape(text);
            default: break;
        }
        const std::uint8_t length = base::decode_utf8(s_, i_ + 1).length;
        text.append(s_.substr(i_ + 1, length));
        i_ += 1 + length;
        return true;
    }

    bool unicode_escape(std::string& text) {
        const std::optional<char16_t> unit = hex_unit(s_, i_ + 2);
        if (!unit) return false;
        i_ += 6;
        if (is_high_surrogate(*unit)) {
            if (!characters_left(s_, i_, 6)) return false;
            if (s_[i_] == '\\' && s_[i_ + 1] == 'u') {
                const std::optional<char16_t> low = hex_unit(s_, i_ + 2);
                if (!low) return false;
                if (is_low_surrogate(*low)) {
                    i_ += 6;
                    base::append_utf8(text, 0x10000 + ((char32_t(*unit) - 0xD800) << 10) + (char32_t(*low) - 0xDC00));
                    return true;
                }
            }
            base::append_utf8(text, 0xFFFD);
            return true;
        }
        base::append_utf8(text, is_low_surrogate(*unit) ? char32_t(0xFFFD) : char32_t(*unit));
        return true;
    }

    std::string_view s_;
    std::size_t i_;
};

// The character that ends just before byte `end`.
char32_t character_before(std::string_view s, std::size_t end) {
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    const base::Utf8Char ch = base::decode_utf8(s, start);
    return start + ch.length == end ? ch.c : char32_t(0xFFFD);
}

}  // namespace

namespace {

// Where the first "function(" of the script starts, if anywhere.
std::size_t find_call_opening(std::string_view script, std::string_view function) {
    for (std::size_t at = script.find(function); at != std::string_view::npos; at = script.find(function, at + 1))
        if (at + function.size() < script.size() && script[at + function.size()] == '(') return at;
    return std::string_view::npos;
}

}  // namespace

std::optional<ScriptArgs> find_af_call(std::string_view script, std::string_view function) {
    const std::size_t found = find_call_opening(script, function);
    if (found == std::string_view::npos) return std::nullopt;
    if (found > 0) {
        const char32_t before = character_before(script, found);
        if (before == U'_' || detail::is_alphanumeric(before)) return std::nullopt;
    }
    return ArgumentReader(script, found + function.size() + 1).list(')', 0);
}

std::optional<std::string> arg_to_text(const ScriptArg& arg) {
    if (const auto* number = arg.get_if<ScriptArg::Number>()) return detail::shortest_decimal(number->value);
    if (const auto* string = arg.get_if<ScriptArg::String>()) return string->text;
    return std::nullopt;
}

std::optional<std::string> first_arg_text(std::string_view script, std::string_view function) {
    const std::optional<ScriptArgs> args = find_af_call(script, function);
    if (!args || args->empty()) return std::nullopt;
    return arg_to_text(args->front());
}

double arg_number(const ScriptArg* arg) {
    if (!arg) return 0;
    if (const auto* number = arg->get_if<ScriptArg::Number>()) return number->value;
    if (const auto* string = arg->get_if<ScriptArg::String>())
        return detail::read_decimal(base::trim_white_space(string->text)).value_or(0);
    if (const auto* flag = arg->get_if<ScriptArg::Bool>()) return flag->value ? 1 : 0;
    return 0;
}

std::uint8_t arg_as_u8(const ScriptArg* arg) {
    const double value = arg_number(arg);
    if (std::isnan(value) || value <= 0) return 0;
    if (value >= 255) return 255;
    return static_cast<std::uint8_t>(value);
}

bool arg_truth(const ScriptArg& arg) {
    if (const auto* number = arg.get_if<ScriptArg::Number>()) return number->value != 0;
    if (const auto* string = arg.get_if<ScriptArg::String>()) return !string->text.empty();
    if (const auto* flag = arg.get_if<ScriptArg::Bool>()) return flag->value;
    return !arg.get_if<ScriptArg::Array>()->items.empty();
}

}  // namespace zantorel::forms
