#include "zantorel/gui/control/json.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

namespace zantorel::gui::control {

namespace {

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
    auto read = base::read_json_limited(text, kRequestDepthLimit);
    if (read) return std::move(*read);
    if (read.error().too_deep) {
        const auto [line, column] = line_and_column(text, depth_limit_offset(text));
        return std::unexpected("nesting deeper than " + std::to_string(kRequestDepthLimit) + " levels at line " +
                               std::to_string(line) + " column " + std::to_string(column));
    }
    return std::unexpected(describe_parse_error(read.error().what));
}

std::string compact_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json float_json(float value) {
    if (!std::isfinite(value)) return nullptr;
    return static_cast<double>(value);
}

}  // namespace zantorel::gui::control
