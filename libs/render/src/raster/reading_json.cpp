// The JSON form of reading-mode settings.
#include <cstdint>
#include <cctype>
#include <string>

#include "zantorel/render/reading.hpp"

namespace zantorel::render {

namespace {

constexpr int kMaxDepth = 64;

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    void ws() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    bool eat(char c) {
        ws();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool peek(char c) {
        ws();
        return i_ < s_.size() && s_[i_] == c;
    }
    bool literal(std::string_view word) {
        ws();
        if (s_.substr(i_, word.size()) != word) return false;
        i_ += word.size();
        return true;
    }
    bool at_end() {
        ws();
        return i_ == s_.size();
    }

    std::optional<std::string> string() {
        if (!eat('"')) return std::nullopt;
        std::string out;
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (i_ >= s_.size()) return std::nullopt;
            char e = s_[i_++];
            switch (e) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    if (i_ + 4 > s_.size()) return std::nullopt;
                    for (int k = 0; k < 4; ++k) {
                        char h = s_[i_ + k];
                        if (!std::isxdigit(static_cast<unsigned char>(h))) return std::nullopt;
                    }
                    i_ += 4;
                    out.push_back('?');  // key names here are plain ASCII; escapes never match them
                    break;
                }
                default: return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::optional<std::int64_t> integer() {
        ws();
        std::size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        std::int64_t v = 0;
        std::size_t digits = 0;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
            if (v > 1000000) return std::nullopt;
            v = v * 10 + (s_[i_] - '0');
            ++i_;
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        if (i_ < s_.size() && (s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E')) return std::nullopt;
        return s_[start] == '-' ? -v : v;
    }

    std::optional<bool> boolean() {
        if (literal("true")) return true;
        if (literal("false")) return false;
        return std::nullopt;
    }

    std::optional<Rgb> colour() {
        if (!eat('[')) return std::nullopt;
        Rgb c{};
        for (int k = 0; k < 3; ++k) {
            if (k && !eat(',')) return std::nullopt;
            auto v = integer();
            if (!v || *v < 0 || *v > 255) return std::nullopt;
            c[k] = static_cast<std::uint8_t>(*v);
        }
        if (!eat(']')) return std::nullopt;
        return c;
    }

    // Skips any JSON value (for keys this reader does not know).
    bool skip(int depth = 0) {
        if (depth > kMaxDepth) return false;
        ws();
        if (peek('"')) return string().has_value();
        if (eat('[')) {
            if (eat(']')) return true;
            do {
                if (!skip(depth + 1)) return false;
            } while (eat(','));
            return eat(']');
        }
        if (eat('{')) {
            if (eat('}')) return true;
            do {
                if (!string() || !eat(':') || !skip(depth + 1)) return false;
            } while (eat(','));
            return eat('}');
        }
        if (literal("true") || literal("false") || literal("null")) return true;
        ws();
        std::size_t start = i_;
        while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' ||
                                  s_[i_] == '+' || s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E'))
            ++i_;
        return i_ > start;
    }

    std::optional<ReadingParams> params() {
        if (!eat('{')) return std::nullopt;
        std::optional<Rgb> text, background;
        std::optional<bool> only_black, line_art;
        if (!eat('}')) {
            do {
                auto key = string();
                if (!key || !eat(':')) return std::nullopt;
                if (*key == "text") {
                    if (text) return std::nullopt;
                    text = colour();
                    if (!text) return std::nullopt;
                } else if (*key == "background") {
                    if (background) return std::nullopt;
                    background = colour();
                    if (!background) return std::nullopt;
                } else if (*key == "only_black") {
                    if (only_black) return std::nullopt;
                    only_black = boolean();
                    if (!only_black) return std::nullopt;
                } else if (*key == "line_art") {
                    if (line_art) return std::nullopt;
                    line_art = boolean();
                    if (!line_art) return std::nullopt;
                } else if (!skip()) {
                    return std::nullopt;
                }
            } while (eat(','));
            if (!eat('}')) return std::nullopt;
        }
        if (!text || !background || !only_black || !line_art) return std::nullopt;
        return ReadingParams{*text, *background, *only_black, *line_art};
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

std::string colour_json(const Rgb& c) {
    return "[" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + "]";
}

}  // namespace

std::string reading_params_to_json(const ReadingParams& p) {
    return "{\"text\": " + colour_json(p.text) + ", \"background\": " + colour_json(p.background) +
           ", \"only_black\": " + (p.only_black ? "true" : "false") + ", \"line_art\": " +
           (p.line_art ? "true" : "false") + "}";
}

std::optional<ReadingParams> reading_params_from_json(std::string_view json) {
    Reader r(json);
    auto p = r.params();
    if (!p || !r.at_end()) return std::nullopt;
    return p;
}

std::string reading_colors_to_json(const ReadingColors& c) {
    return "{\"params\": " + (c.params ? reading_params_to_json(*c.params) : std::string("null")) + "}";
}

std::optional<ReadingColors> reading_colors_from_json(std::string_view json) {
    Reader r(json);
    if (!r.eat('{')) return std::nullopt;
    ReadingColors out;
    bool seen = false;
    if (!r.eat('}')) {
        do {
            auto key = r.string();
            if (!key || !r.eat(':')) return std::nullopt;
            if (*key == "params") {
                if (seen) return std::nullopt;
                seen = true;
                if (r.literal("null")) continue;
                auto p = r.params();
                if (!p) return std::nullopt;
                out.params = *p;
            } else if (!r.skip()) {
                return std::nullopt;
            }
        } while (r.eat(','));
        if (!r.eat('}')) return std::nullopt;
    }
    if (!r.at_end()) return std::nullopt;
    return out;
}

}  // namespace zantorel::render
