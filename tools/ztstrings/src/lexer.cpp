#include "lexer.hpp"

#include <cctype>

#include "zantorel/base/utf8.hpp"

namespace zantorel::ztstrings {

namespace {

bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
unsigned hex_value(char c) {
    return c <= '9' ? unsigned(c - '0') : unsigned(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

class Lexer {
public:
    explicit Lexer(std::string_view s) : s_(s) {}

    std::vector<Token> run() {
        bool line_start = true;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
                line_start = true;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i_;
                continue;
            }
            if (c == '#' && line_start) {
                skip_directive();
                continue;
            }
            line_start = false;
            if (s_.substr(i_, 2) == "//") {
                while (i_ < s_.size() && s_[i_] != '\n') ++i_;
            } else if (s_.substr(i_, 2) == "/*") {
                const std::size_t close = s_.find("*/", i_ + 2);
                const std::size_t stop = close == std::string_view::npos ? s_.size() : close + 2;
                count_lines(i_, stop);
                i_ = stop;
            } else if (ident_start(c)) {
                identifier_or_literal();
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
                number();
            } else if (c == '"') {
                string_literal(i_, i_ + 1);
            } else if (c == '\'') {
                char_literal(i_);
            } else {
                punct();
            }
        }
        return std::move(tokens_);
    }

private:
    void count_lines(std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            if (s_[k] == '\n') ++line_;
    }

    void skip_directive() {
        while (i_ < s_.size() && s_[i_] != '\n') {
            if (s_[i_] == '\\' && i_ + 1 < s_.size() && s_[i_ + 1] == '\n') {
                ++line_;
                i_ += 2;
                continue;
            }
            ++i_;
        }
    }

    void identifier_or_literal() {
        const std::size_t start = i_;
        while (i_ < s_.size() && ident_char(s_[i_])) ++i_;
        const std::string_view word = s_.substr(start, i_ - start);
        if (i_ < s_.size() && (s_[i_] == '"' || s_[i_] == '\'')) {
            const bool raw = !word.empty() && word.back() == 'R';
            const std::string_view prefix = raw ? word.substr(0, word.size() - 1) : word;
            if (prefix.empty() || prefix == "u8" || prefix == "u" || prefix == "U" || prefix == "L") {
                if (s_[i_] == '\'') return char_literal(start);
                if (raw) return raw_literal(start);
                return string_literal(start, i_ + 1);
            }
        }
        tokens_.push_back({Token::Kind::Identifier, std::string(word), line_, start, i_});
    }

    void number() {
        const std::size_t start = i_;
        while (i_ < s_.size() && (ident_char(s_[i_]) || s_[i_] == '.' || s_[i_] == '\'' ||
                                  ((s_[i_] == '+' || s_[i_] == '-') && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E' ||
                                                                        s_[i_ - 1] == 'p' || s_[i_ - 1] == 'P'))))
            ++i_;
        tokens_.push_back({Token::Kind::Number, std::string(s_.substr(start, i_ - start)), line_, start, i_});
    }

    void char_literal(std::size_t start) {
        ++i_;  // the opening quote
        while (i_ < s_.size() && s_[i_] != '\'' && s_[i_] != '\n') i_ += s_[i_] == '\\' ? 2 : 1;
        if (i_ < s_.size() && s_[i_] == '\'') ++i_;
        tokens_.push_back({Token::Kind::Number, std::string(s_.substr(start, i_ - start)), line_, start, i_});
    }

    void raw_literal(std::size_t start) {
        const std::size_t open = s_.find('(', i_);
        if (open == std::string_view::npos) {
            i_ = s_.size();
            return;
        }
        const std::string closing = ")" + std::string(s_.substr(i_ + 1, open - i_ - 1)) + "\"";
        const std::size_t close = s_.find(closing, open + 1);
        const std::size_t stop = close == std::string_view::npos ? s_.size() : close;
        const std::size_t line = line_;
        count_lines(i_, stop);
        i_ = close == std::string_view::npos ? stop : stop + closing.size();
        push_string(std::string(s_.substr(open + 1, stop - open - 1)), line, start, i_);
    }

    void string_literal(std::size_t start, std::size_t body) {
        std::string value;
        std::size_t k = body;
        while (k < s_.size() && s_[k] != '"' && s_[k] != '\n') {
            if (s_[k] != '\\') {
                value += s_[k++];
                continue;
            }
            k = escape(k + 1, value);
        }
        i_ = k < s_.size() && s_[k] == '"' ? k + 1 : k;
        push_string(std::move(value), line_, start, i_);
    }

    // Decodes the escape after a backslash at k; returns the position after it.
    std::size_t escape(std::size_t k, std::string& value) {
        if (k >= s_.size()) return k;
        const char e = s_[k++];
        switch (e) {
            case 'n': value += '\n'; return k;
            case 't': value += '\t'; return k;
            case 'r': value += '\r'; return k;
            case 'a': value += '\a'; return k;
            case 'b': value += '\b'; return k;
            case 'f': value += '\f'; return k;
            case 'v': value += '\v'; return k;
            case 'x': {
                unsigned v = 0;
                while (k < s_.size() && is_hex(s_[k])) v = v * 16 + hex_value(s_[k++]);
                value += static_cast<char>(v & 0xFF);
                return k;
            }
            case 'u':
            case 'U': {
                const std::size_t digits = e == 'u' ? 4 : 8;
                char32_t v = 0;
                for (std::size_t d = 0; d < digits && k < s_.size() && is_hex(s_[k]); ++d)
                    v = v * 16 + hex_value(s_[k++]);
                base::append_utf8(value, v);
                return k;
            }
            default:
                if (e >= '0' && e <= '7') {
                    unsigned v = unsigned(e - '0');
                    for (int d = 0; d < 2 && k < s_.size() && s_[k] >= '0' && s_[k] <= '7'; ++d)
                        v = v * 8 + unsigned(s_[k++] - '0');
                    value += static_cast<char>(v & 0xFF);
                    return k;
                }
                value += e;  // \\ \" \' \?
                return k;
        }
    }

    void push_string(std::string value, std::size_t line, std::size_t start, std::size_t end) {
        tokens_.push_back({Token::Kind::String, std::move(value), line, start, end});
    }

    void punct() {
        static constexpr std::string_view kLong[] = {"->*", "<=>", "<<=", ">>=", "...", "::", "->", "++", "--",
                                                     "&&",  "||",  "==",  "!=",  "<=",  ">=", "+=", "-=", "*=",
                                                     "/=",  "%=",  "&=",  "|=",  "^=",  "<<", ".*"};
        for (std::string_view p : kLong)
            if (s_.substr(i_, p.size()) == p) {
                tokens_.push_back({Token::Kind::Punct, std::string(p), line_, i_, i_ + p.size()});
                i_ += p.size();
                return;
            }
        tokens_.push_back({Token::Kind::Punct, std::string(1, s_[i_]), line_, i_, i_ + 1});
        ++i_;
    }

    std::string_view s_;
    std::size_t i_ = 0;
    std::size_t line_ = 1;
    std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> tokenize(std::string_view source) { return Lexer(source).run(); }

}  // namespace zantorel::ztstrings
