#include "zantorel/gui/control/json.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "zantorel/base/utf8.hpp"

namespace zantorel::gui::control {

namespace {

// Builds the value as the library's own builder does, refusing nesting beyond the limit,
// and keeps the description of the first fault.
class RequestBuilder {
public:
    explicit RequestBuilder(Json& root) : dom_(root, false) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
    bool string(Json::string_t& v) { return dom_.string(v); }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return nest() && dom_.start_object(n); }
    bool key(Json::string_t& v) { return dom_.key(v); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return nest() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }

    std::string error() const { return error_; }
    bool too_deep() const { return too_deep_; }

private:
    bool nest() {
        if (++depth_ <= kRequestDepthLimit) return true;
        too_deep_ = true;
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::size_t depth_ = 0;
    bool too_deep_ = false;
    std::string error_;
};

// The reader's message "[json.exception.parse_error.101] parse error at line 1, column 5:
// syntax error while parsing value - ..." as "syntax error while parsing value - ... at
// line 1 column 5".
std::string describe_parse_error(const std::string& what) {
    constexpr std::string_view at_line = "parse error at line ";
    const std::size_t l = what.find(at_line);
    if (l == std::string::npos) return what;
    unsigned line = 0, column = 0;
    int used = 0;
    if (std::sscanf(what.c_str() + l + at_line.size(), "%u, column %u: %n", &line, &column, &used) != 2 || used == 0)
        return what;
    const std::string detail = what.substr(l + at_line.size() + static_cast<std::size_t>(used));
    return detail + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// Line and column (from 1) of the byte offset `at` in `text`.
std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t at) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

std::size_t depth_limit_offset(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kRequestDepthLimit) return i;
        } else if (c == ']' || c == '}') {
            if (depth > 0) --depth;
        }
    }
    return text.size();
}

}  // namespace

std::expected<Json, std::string> parse_request(std::string_view text) {
    Json value;
    RequestBuilder builder(value);
    if (Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true)) return value;
    if (builder.too_deep()) {
        const auto [line, column] = line_and_column(text, depth_limit_offset(text));
        return std::unexpected("nesting deeper than " + std::to_string(kRequestDepthLimit) + " levels at line " +
                               std::to_string(line) + " column " + std::to_string(column));
    }
    return std::unexpected(describe_parse_error(builder.error()));
}

std::string compact_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string debug_string(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) {
            // Whole UTF-8 sequences stay as they are, except the C1 control characters.
            std::size_t length = 0;
            bool ok = false;
            const char32_t c = base::decode_utf8_at(base::as_bytes(text), i, length, ok);
            if (ok && c >= 0x80 && c <= 0x9F) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
                out += hex;
            } else {
                out.append(text.substr(i, length));
            }
            i += length;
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

Json float_json(float value) {
    if (!std::isfinite(value)) return nullptr;
    return static_cast<double>(value);
}

}  // namespace zantorel::gui::control
