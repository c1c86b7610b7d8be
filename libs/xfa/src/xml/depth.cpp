// The nesting of a text measured lexically: one forward pass with constant memory, for a
// text the reader refused (the parser itself stops one element past the bound).
#include <algorithm>
#include <cstring>

#include "zantorel/xfa/xml.hpp"

namespace zantorel::xfa {

namespace {

// The offset just past the next `delimiter` at or after `from`, or the end of the text.
std::size_t past(std::string_view text, std::size_t from, std::string_view delimiter) noexcept {
    const std::size_t found = text.find(delimiter, from);
    return found == std::string_view::npos ? text.size() : found + delimiter.size();
}

bool starts_at(std::string_view text, std::size_t at, std::string_view what) noexcept {
    return text.substr(at, what.size()) == what;
}

bool is_tag_blank(char c) noexcept { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Scans a start tag from the byte after "<": the offset past its ">" (or the end of the
// text) and whether its last significant byte was "/".
struct StartTag {
    std::size_t end = 0;
    bool empty = false;
};

StartTag scan_start_tag(std::string_view text, std::size_t at) noexcept {
    char last = 0;
    char quote = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c == '>') return {at + 1, last == '/'};
        if (!is_tag_blank(c)) last = c;
    }
    return {text.size(), last == '/'};
}

}  // namespace

std::size_t max_element_depth(std::string_view text) noexcept {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const void* found = std::memchr(text.data() + at, '<', text.size() - at);
        if (!found) break;
        at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        // The byte after "<" tells markup from start tags, which are by far the most.
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (next == '!' && starts_at(text, at, "<!--")) {
            at = past(text, at + 4, "-->");
        } else if (next == '!' && starts_at(text, at, "<![CDATA[")) {
            at = past(text, at + 9, "]]>");
        } else if (next == '?') {
            at = past(text, at + 2, "?>");
        } else if (next == '!') {
            at = past(text, at + 2, ">");
        } else if (next == '/') {
            if (depth > 0) --depth;
            at = past(text, at + 2, ">");
        } else {
            const StartTag tag = scan_start_tag(text, at + 1);
            deepest = std::max(deepest, depth + 1);
            if (!tag.empty) ++depth;
            at = tag.end;
        }
    }
    return deepest;
}

}  // namespace zantorel::xfa
