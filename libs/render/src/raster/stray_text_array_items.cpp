#include "raster/stray_text_array_items.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "zantorel/content/content.hpp"
#include "zantorel/cos/parser.hpp"

namespace zantorel::render {

namespace {

bool starts_number(std::uint8_t b) { return (b >= '0' && b <= '9') || b == '+' || b == '-' || b == '.'; }

// The array's strings and numbers in brackets, as they stood.
void append_kept_items(base::ByteVec& out, base::ByteView content, const content::TextArrayItems& array) {
    out.push_back('[');
    for (std::size_t i = 0; i < array.kept.size(); ++i) {
        if (i) out.push_back(' ');
        const auto [start, end] = array.kept[i];
        const auto item = content.subspan(start, end - start);
        out.insert(out.end(), item.begin(), item.end());
    }
    out.push_back(']');
}

// Passes the lexer over an inline image's data, from after BI to after EI.
void skip_inline_image(cos::Lexer& lex) {
    const base::ByteView data = lex.data();
    for (std::size_t i = lex.pos(); i + 2 <= data.size(); ++i) {
        const bool before = i == 0 || cos::is_pdf_whitespace(data[i - 1]);
        const bool after = i + 2 == data.size() || !cos::is_regular_char(data[i + 2]);
        if (data[i] == 'E' && data[i + 1] == 'I' && before && after) {
            lex.set_pos(i + 2);
            return;
        }
    }
    lex.set_pos(data.size());
}

// Passes over the string at `i` ('('), to just past its closing parenthesis.
std::size_t past_literal_string(base::ByteView content, std::size_t i) {
    int depth = 0;
    for (; i < content.size(); ++i) {
        const std::uint8_t b = content[i];
        if (b == '\\') ++i;
        else if (b == '(') ++depth;
        else if (b == ')' && --depth == 0) return i + 1;
    }
    return i;
}

// Whether the array at `i` ('[') may hold something besides strings and numbers: a
// quick look that never misses such an array (it may find one where a bracket stands
// inside a string), so that sound content is not read item by item.
bool may_hold_stray_items(base::ByteView content, std::size_t i) {
    for (++i; i < content.size(); ++i) {
        const std::uint8_t b = content[i];
        if (b == ']') return false;
        if (b == '(') {
            i = past_literal_string(content, i) - 1;
        } else if (b == '<') {
            if (i + 1 < content.size() && content[i + 1] == '<') return true;
            while (i < content.size() && content[i] != '>') ++i;
        } else if (!cos::is_pdf_whitespace(b) && !starts_number(b)) {
            return true;
        }
    }
    return false;
}

// Whether some array of the content may hold stray items.
bool may_hold_stray_text_array_items(base::ByteView content) {
    const std::uint8_t* const first = content.data();
    for (std::size_t i = 0; i < content.size();) {
        const void* found = std::memchr(first + i, '[', content.size() - i);
        if (!found) return false;
        i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - first);
        if (may_hold_stray_items(content, i)) return true;
        ++i;
    }
    return false;
}

}  // namespace

std::optional<base::ByteVec> drop_stray_text_array_items(base::ByteView content) {
    if (!may_hold_stray_text_array_items(content)) return std::nullopt;
    base::ByteVec out;
    std::size_t copied = 0;
    cos::Lexer lex(content);
    while (true) {
        lex.skip_whitespace_and_comments();
        const auto b = lex.peek();
        if (!b) break;
        const std::size_t start = lex.pos();
        if (*b == '[') {
            const auto array = content::read_text_array_items(content, start);
            if (!array.closed) {
                lex.set_pos(start + 1);
                continue;
            }
            lex.set_pos(array.end);
            if (array.stray > 0 && lex.eat_keyword("TJ")) {
                out.insert(out.end(), content.begin() + copied, content.begin() + start);
                append_kept_items(out, content, array);
                copied = array.end;
            }
        } else if (cos::is_regular_char(*b)) {
            if (lex.read_token() == "BI") skip_inline_image(lex);
        } else if (!lex.read_object()) {
            lex.set_pos(std::max(lex.pos(), start + 1));
        }
    }
    if (copied == 0) return std::nullopt;
    out.insert(out.end(), content.begin() + copied, content.end());
    return out;
}

namespace {

// The mend the glue applies to each content stream of a page: keeps the mended bytes
// until the next stream.
struct ContentMend {
    base::ByteVec mended;
};

int mend_content_stream(void* user, const unsigned char* data, std::size_t len, const unsigned char** out,
                        std::size_t* out_len) noexcept {
    auto* state = static_cast<ContentMend*>(user);
    try {
        auto mended = drop_stray_text_array_items(base::ByteView(data, len));
        if (!mended) return 0;
        state->mended = std::move(*mended);
    } catch (...) {
        return 0;
    }
    *out = state->mended.data();
    *out_len = state->mended.size();
    return 1;
}

}  // namespace

bool mend_stray_text_array_items(fz_context* ctx, fz_document* doc, std::uint64_t page) {
    ContentMend state;
    return zt_mu_mend_page_content(ctx, doc, static_cast<int>(page), mend_content_stream, &state) > 0;
}

}  // namespace zantorel::render
