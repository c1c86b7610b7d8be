// The check a script text passes before any thread or engine exists: its size, and
// the nesting an engine's recursive parser could choke on.
#include <string>

#include "zantorel/js/document_script.hpp"

namespace zantorel::js {

namespace {

constexpr std::size_t kMaxBracketDepth = 64;
constexpr std::size_t kMaxUnaryRun = 64;
constexpr std::size_t kMaxQuestionMarks = 4096;

constexpr std::string_view kTooDeep = "the script is nested too deeply to run safely";

// The position after a string literal that opens at `at`: its matching quote, the next
// line feed, or the end; a backslash skips the byte after it.
std::size_t skip_string_literal(std::string_view text, std::size_t at) {
    const char quote = text[at];
    std::size_t i = at + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c == quote || c == '\n') return i + 1;
        ++i;
    }
    return text.size();
}

// The position after a comment that opens at `at` ("/*" or "//").
std::size_t skip_comment(std::string_view text, std::size_t at) {
    if (text[at + 1] == '*') {
        const std::size_t close = text.find("*/", at + 2);
        return close == std::string_view::npos ? text.size() : close + 2;
    }
    const std::size_t line_end = text.find('\n', at + 2);
    return line_end == std::string_view::npos ? text.size() : line_end;
}

}  // namespace

std::optional<std::string> check_script_text(std::string_view text) {
    if (text.size() > kMaxScriptTextBytes) {
        return "the script is too long (" + std::to_string(text.size() / 1024) + " KiB; the limit is " +
               std::to_string(kMaxScriptTextBytes / 1024) + " KiB)";
    }
    std::size_t depth = 0;
    std::size_t unary_run = 0;
    std::size_t question_marks = 0;
    for (std::size_t i = 0; i < text.size();) {
        switch (const char c = text[i]) {
            case '\t':
            case '\n':
            case '\f':
            case '\r':
            case ' ': ++i; break;
            case '!':
            case '+':
            case '-':
            case '~':
                if (++unary_run > kMaxUnaryRun) return std::string(kTooDeep);
                ++i;
                break;
            case '\'':
            case '"':
                i = skip_string_literal(text, i);
                unary_run = 0;
                break;
            case '(':
            case '[':
            case '{':
                if (depth >= kMaxBracketDepth) return std::string(kTooDeep);
                ++depth;
                unary_run = 0;
                ++i;
                break;
            case ')':
            case ']':
            case '}':
                if (depth > 0) --depth;
                unary_run = 0;
                ++i;
                break;
            case '/':
                if (i + 1 < text.size() && (text[i + 1] == '*' || text[i + 1] == '/')) {
                    i = skip_comment(text, i);  // a comment leaves a unary run as it is
                } else {
                    unary_run = 0;
                    ++i;
                }
                break;
            case '?':
                if (++question_marks > kMaxQuestionMarks) return std::string(kTooDeep);
                unary_run = 0;
                ++i;
                break;
            default:
                (void)c;
                unary_run = 0;
                ++i;
                break;
        }
    }
    return std::nullopt;
}

}  // namespace zantorel::js
