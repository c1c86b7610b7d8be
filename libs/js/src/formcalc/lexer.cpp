#include "formcalc/lexer.hpp"

#include <unicode/uchar.h>

#include <array>
#include <optional>

#include "formcalc/numbers.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::js {

namespace {

using Kind = FormCalcTokenKind;

// Tried in this order, so that two-character operators win over their first half.
constexpr std::array<std::u32string_view, 20> kOperators = {
    U"<=", U">=", U"==", U"<>", U"..", U"(", U")", U"[", U"]", U".", U",", U"=", U"<", U">", U"+", U"-", U"*", U"/", U"&", U"|"};

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
bool is_numeric(char32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}
bool starts_identifier(char32_t c) { return is_ascii_letter(c) || c == U'$' || c == U'_' || is_alphabetic(c); }
bool continues_identifier(char32_t c) {
    return starts_identifier(c) || is_ascii_digit(c) || is_numeric(c);
}

// Characters that messages write as \u{hex}: those that do not print and the marks
// that combine with the character before them.
bool is_unprintable(char32_t c) {
    if (c == U' ') return false;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR: return true;
        default: break;
    }
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
}

void append_hex_escape(std::string& out, char32_t c) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string digits;
    do {
        digits.insert(digits.begin(), kHex[c & 0xF]);
        c >>= 4;
    } while (c != 0);
    out += "\\u{" + digits + "}";
}

// Appends a character of a quoted text, escaped; `quote` is the quote of the text.
void append_escaped(std::string& out, char32_t c, char32_t quote, bool escape_controls) {
    if (c == quote || c == U'\\') {
        out.push_back('\\');
        base::append_utf8(out, c);
    } else if (c == 0) {
        out += "\\0";
    } else if (escape_controls && c == U'\n') {
        out += "\\n";
    } else if (escape_controls && c == U'\r') {
        out += "\\r";
    } else if (escape_controls && c == U'\t') {
        out += "\\t";
    } else if (is_unprintable(c)) {
        append_hex_escape(out, c);
    } else {
        base::append_utf8(out, c);
    }
}

std::string quoted_character(char32_t c) {
    std::string out = "'";
    append_escaped(out, c, U'\'', true);
    return out + "'";
}

std::string to_utf8(std::u32string_view chars) {
    std::string out;
    for (const char32_t c : chars) base::append_utf8(out, c);
    return out;
}

class Lexer {
public:
    explicit Lexer(std::string_view script) : chars_(base::decode_utf8(script)) {}

    ScriptResult<std::vector<FormCalcToken>> run() {
        while (pos_ < chars_.size()) {
            if (auto step = next(); !step) return std::unexpected(std::move(step.error()));
        }
        push(Kind::EndOfLine);
        push(Kind::EndOfScript);
        return std::move(tokens_);
    }

private:
    char32_t at(std::size_t i) const { return i < chars_.size() ? chars_[i] : 0; }
    bool has(std::size_t i) const { return i < chars_.size(); }

    void push(Kind kind, std::string text = {}, double number = 0) {
        tokens_.push_back(FormCalcToken{kind, number, std::move(text), line_});
    }

    std::unexpected<ScriptError> fail(std::string what) const {
        return script_error("line " + std::to_string(line_) + ": " + what);
    }

    ScriptResult<void> next() {
        const char32_t c = chars_[pos_];
        if (c == U'\t' || c == U'\r' || c == U' ') {
            ++pos_;
        } else if (c == U'\n') {
            ++pos_;
            ++line_;
            if (depth_ == 0) push(Kind::EndOfLine);
        } else if (c == U'"') {
            return string_literal();
        } else if ((c == U'/' && at(pos_ + 1) == U'/') || c == U';') {
            while (has(pos_) && chars_[pos_] != U'\n') ++pos_;
        } else if (is_ascii_digit(c) || (c == U'.' && has(pos_ + 1) && is_ascii_digit(chars_[pos_ + 1]))) {
            return number();
        } else if (c == U'!') {
            ++pos_;
            push(Kind::Name, "!");
        } else if (starts_identifier(c)) {
            const std::size_t start = pos_;
            while (has(pos_) && continues_identifier(chars_[pos_])) ++pos_;
            push(Kind::Name, to_utf8(std::u32string_view(chars_).substr(start, pos_ - start)));
        } else {
            return punctuation();
        }
        return {};
    }

    ScriptResult<void> punctuation() {
        const std::u32string_view rest = std::u32string_view(chars_).substr(pos_);
        for (const std::u32string_view op : kOperators) {
            if (!rest.starts_with(op)) continue;
            pos_ += op.size();
            if (op == U"(" || op == U"[") ++depth_;
            if ((op == U")" || op == U"]") && depth_ > 0) --depth_;
            push(Kind::Punct, to_utf8(op));
            return {};
        }
        return fail("unexpected character " + quoted_character(chars_[pos_]));
    }

    ScriptResult<void> number() {
        const std::size_t start = pos_;
        for (;;) {
            const char32_t c = at(pos_);
            if (!has(pos_)) break;
            if (is_ascii_digit(c)) {
                ++pos_;
            } else if (c == U'.' && at(pos_ + 1) != U'.') {
                ++pos_;
            } else if (c == U'e' || c == U'E') {
                std::size_t after = pos_ + 1;
                if (at(after) == U'+' || at(after) == U'-') ++after;
                if (!has(after) || !is_ascii_digit(chars_[after])) break;
                pos_ = after;
                while (has(pos_) && is_ascii_digit(chars_[pos_])) ++pos_;
                break;
            } else {
                break;
            }
        }
        const std::string text = to_utf8(std::u32string_view(chars_).substr(start, pos_ - start));
        const std::optional<double> value = read_decimal(text);
        if (!value) return fail("bad number " + text);
        push(Kind::Number, {}, *value);
        return {};
    }

    ScriptResult<void> string_literal() {
        ++pos_;  // the opening quote
        std::string content;
        for (;;) {
            if (!has(pos_)) return fail("unterminated string");
            const char32_t c = chars_[pos_];
            if (c == U'"') {
                if (at(pos_ + 1) != U'"' || !has(pos_ + 1)) {
                    ++pos_;
                    push(Kind::Str, std::move(content));
                    return {};
                }
                pos_ += 2;
            } else {
                ++pos_;
                if (c == U'\n') ++line_;
            }
            base::append_utf8(content, c);
            if (content.size() > kMaxFormCalcStringBytes) return fail("a string is too long");
        }
    }

    std::u32string chars_;
    std::size_t pos_ = 0;
    std::uint64_t line_ = 1;
    std::uint64_t depth_ = 0;  // "(" and "[" not closed yet
    std::vector<FormCalcToken> tokens_;
};

}  // namespace

ScriptResult<std::vector<FormCalcToken>> formcalc_lex(std::string_view script) { return Lexer(script).run(); }

std::string describe_token(const FormCalcToken& token) {
    switch (token.kind) {
        case Kind::Number: return "number " + shortest_number_text(token.number);
        case Kind::Str: {
            std::string out = "string \"";
            base::for_each_utf8(token.text, [&out](char32_t c) { append_escaped(out, c, U'"', true); });
            return out + "\"";
        }
        case Kind::Name: return token.text;
        case Kind::Punct: return "\"" + token.text + "\"";
        case Kind::EndOfLine: return "end of line";
        case Kind::EndOfScript: break;
    }
    return "end of script";
}

}  // namespace zantorel::js
