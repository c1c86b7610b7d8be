#include "raster/stray_text_array_items.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/cos/save.hpp"

namespace zantorel::render {

namespace {

struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
};

// What one bracketed array of the content holds.
struct TextArray {
    Span whole;               // from '[' to just past ']'
    std::vector<Span> kept;   // its strings and numbers, in order
    bool stray = false;       // it holds something else
};

bool starts_number(std::uint8_t b) { return (b >= '0' && b <= '9') || b == '+' || b == '-' || b == '.'; }

// The array at the lexer's '[', read item by item so that an operator inside it is an
// item too; nothing when it does not close.
std::optional<TextArray> read_text_array(cos::Lexer& lex) {
    TextArray array;
    array.whole.start = lex.pos();
    lex.set_pos(lex.pos() + 1);
    while (true) {
        lex.skip_whitespace_and_comments();
        const auto b = lex.peek();
        if (!b) return std::nullopt;
        const std::size_t start = lex.pos();
        if (*b == ']') {
            lex.set_pos(start + 1);
            array.whole.end = lex.pos();
            return array;
        }
        if (cos::is_regular_char(*b) && !starts_number(*b)) {
            lex.read_token();
            array.stray = true;
            continue;
        }
        auto item = cos::parse_object(lex, 1);
        if (!item) return std::nullopt;
        if (item->as_string() || item->as_f64()) array.kept.push_back({start, lex.pos()});
        else array.stray = true;
    }
}

// The array's strings and numbers in brackets, as they stood.
void append_kept_items(base::ByteVec& out, base::ByteView content, const TextArray& array) {
    out.push_back('[');
    for (std::size_t i = 0; i < array.kept.size(); ++i) {
        if (i) out.push_back(' ');
        const auto item = content.subspan(array.kept[i].start, array.kept[i].end - array.kept[i].start);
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
            auto array = read_text_array(lex);
            if (!array) {
                lex.set_pos(std::max(lex.pos(), start + 1));
                continue;
            }
            if (array->stray && lex.eat_keyword("TJ")) {
                out.insert(out.end(), content.begin() + copied, content.begin() + array->whole.start);
                append_kept_items(out, content, *array);
                copied = array->whole.end;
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

// Every content stream of the page and of the forms it draws, each once.
void collect_content_streams(const cos::Document& doc, const cos::Dictionary& holder, std::set<std::uint32_t>& found) {
    auto add = [&](const cos::Object& item) {
        const auto id = item.as_reference();
        return id && found.insert(id->number).second;
    };
    if (const cos::Object* contents = holder.get("Contents")) {
        if (const cos::Array* parts = contents->as_array()) {
            for (const auto& part : *parts) add(part);
        } else {
            add(*contents);
        }
    }
    auto resources = holder.get("Resources") ? doc.resolved_dictionary(*holder.get("Resources")) : std::nullopt;
    auto xobjects = resources && resources->get("XObject") ? doc.resolved_dictionary(*resources->get("XObject"))
                                                            : std::nullopt;
    if (!xobjects) return;
    for (const auto& [name, value] : *xobjects) {
        const auto form = doc.resolve(value);
        const cos::Stream* stream = form ? form->as_stream() : nullptr;
        if (!stream || !stream->dict.get("Subtype") || stream->dict.get("Subtype")->as_name() != "Form") continue;
        if (!add(value)) continue;
        cos::Dictionary inner;
        if (const cos::Object* own = stream->dict.get("Resources")) inner.set("Resources", *own);
        collect_content_streams(doc, inner, found);
    }
}

// Replaces the stream when its text arrays hold stray items; answers whether it did.
bool mend_content_stream(cos::Document& doc, std::uint32_t number) {
    const auto object = doc.get_object(number);
    const cos::Stream* stream = object ? object->as_stream() : nullptr;
    if (!stream) return false;
    auto decoded = stream->decoded_data_strict_limited(doc.decode_limit());
    if (!decoded) return false;
    auto mended = drop_stray_text_array_items(base::ByteView(*decoded));
    if (!mended) return false;
    cos::Dictionary dict = stream->dict;
    dict.remove("Filter");
    dict.remove("DecodeParms");
    dict.remove("Length");
    doc.set_object(number, doc.generation(number), cos::Object::stream(cos::Stream::new_flate(dict, *mended)));
    return true;
}

}  // namespace

std::optional<base::SharedBytes> rewrite_with_sound_text_arrays(const base::SharedBytes& bytes,
                                                               const std::string& password) {
    auto document = cos::Document::open(bytes, password.empty() ? std::nullopt : std::optional<std::string>(password));
    if (!document) return std::nullopt;
    std::set<std::uint32_t> streams;
    for (const auto& page : content::list_pages(*document)) collect_content_streams(*document, page.dict, streams);
    bool mended = false;
    for (const std::uint32_t number : streams) mended = mend_content_stream(*document, number) || mended;
    if (!mended) return std::nullopt;
    if (document->security_handler()) document->remove_encryption();
    auto written = cos::write_full(*document, cos::SaveOptions{});
    if (!written) return std::nullopt;
    return base::SharedBytes(std::move(*written));
}

}  // namespace zantorel::render
