#include "zantorel/cos/parser.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "number.hpp"
#include "utf8.hpp"
#include "zantorel/base/per_thread.hpp"

namespace zantorel::cos {

namespace {

constexpr char kHexLower[] = "0123456789abcdef";

int hex_value(std::uint8_t b) noexcept {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

bool is_digit(std::uint8_t b) noexcept { return b >= '0' && b <= '9'; }

bool all_digits(std::string_view s) noexcept {
    if (s.empty()) return false;
    for (char c : s)
        if (!is_digit(static_cast<std::uint8_t>(c))) return false;
    return true;
}

CosError syntax(std::string message, std::size_t offset) { return CosError::syntax(std::move(message), offset); }

// Whether a byte ends a literal string's plain run: an escape, a parenthesis or a CR.
bool breaks_plain_run(std::uint8_t b) noexcept { return b == '\\' || b == '(' || b == ')' || b == '\r'; }

// The bytes from `pos` up to the first one that needs a look, appended as they stand;
// the position of that byte.
std::size_t append_plain_run(base::ByteView data, std::size_t pos, std::string& out) {
    std::size_t end = pos;
    while (end < data.size() && !breaks_plain_run(data[end])) ++end;
    out.append(base::as_chars(data.subspan(pos, end - pos)));
    return end;
}

CosResult<Object> parse_literal_string(Lexer& lx) {
    const auto data = lx.data();
    std::string out;
    std::size_t pos = append_plain_run(data, lx.pos() + 1, out);  // past '('
    std::size_t level = 1;
    while (true) {
        if (pos >= data.size()) {
            lx.set_pos(data.size());
            return std::unexpected(syntax("unterminated string", data.size()));
        }
        const std::uint8_t b = data[pos++];
        switch (b) {
            case '\\': {
                if (pos >= data.size()) {
                    lx.set_pos(data.size());
                    return std::unexpected(syntax("unterminated string", data.size()));
                }
                const std::uint8_t e = data[pos++];
                switch (e) {
                    case 'n': out.push_back('\n'); break;
                    case 'r': out.push_back('\r'); break;
                    case 't': out.push_back('\t'); break;
                    case 'b': out.push_back('\b'); break;
                    case 'f': out.push_back('\f'); break;
                    case '\n': break;
                    case '\r':
                        if (pos < data.size() && data[pos] == '\n') ++pos;
                        break;
                    default:
                        if (e >= '0' && e <= '7') {
                            unsigned value = e - '0';
                            for (int k = 0; k < 2 && pos < data.size() && data[pos] >= '0' && data[pos] <= '7'; ++k)
                                value = value * 8 + (data[pos++] - '0');
                            out.push_back(static_cast<char>(value & 0xFF));
                        } else {
                            out.push_back(static_cast<char>(e));  // \( \) \\ and any other byte
                        }
                }
                break;
            }
            case '(':
                ++level;
                out.push_back('(');
                break;
            case ')':
                if (--level == 0) {
                    lx.set_pos(pos);
                    return Object::string(PdfString(std::move(out), false));
                }
                out.push_back(')');
                break;
            case '\r':
                if (pos < data.size() && data[pos] == '\n') ++pos;
                out.push_back('\n');
                break;
            default: out.push_back(static_cast<char>(b));
        }
        pos = append_plain_run(data, pos, out);
    }
}

CosResult<Object> parse_hex_string(Lexer& lx) {
    const auto data = lx.data();
    std::size_t pos = lx.pos() + 1;  // past '<'
    std::string out;
    int high = -1;
    while (true) {
        if (pos >= data.size()) {
            lx.set_pos(data.size());
            return std::unexpected(syntax("unterminated hex string", data.size()));
        }
        const std::uint8_t b = data[pos++];
        if (is_pdf_whitespace(b)) continue;
        if (b == '>') break;
        const int v = hex_value(b);
        if (v < 0) {
            lx.set_pos(pos);
            return std::unexpected(syntax("invalid hex digit", pos));
        }
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) out.push_back(static_cast<char>(high * 16));
    lx.set_pos(pos);
    return Object::string(PdfString(std::move(out), true));
}

// Elements of the arrays being parsed on this thread, innermost last, as the
// dictionaries' entries below: an array is built once at its final size.
base::PerThread<Array> g_array_items;
constexpr std::size_t kScratchItemsKept = 1024;

// Takes the elements an array added to the scratch stack off again, however the
// array's parse ends.
class ScratchItems {
public:
    ScratchItems() : items_(g_array_items.get()), base_(items_.size()) {}
    ~ScratchItems() {
        items_.resize(base_);
        // A long array (a large /Kids or /Nums) leaves no lasting scratch on the thread.
        if (base_ == 0 && items_.capacity() > kScratchItemsKept) Array().swap(items_);
    }
    ScratchItems(const ScratchItems&) = delete;
    ScratchItems& operator=(const ScratchItems&) = delete;

    void add(Object value) { items_.push_back(std::move(value)); }
    Array take() {
        auto first = items_.begin() + static_cast<std::ptrdiff_t>(base_);
        return Array(std::make_move_iterator(first), std::make_move_iterator(items_.end()));
    }

private:
    Array& items_;
    std::size_t base_;
};

CosResult<Object> parse_array(Lexer& lx, std::uint32_t depth) {
    lx.set_pos(lx.pos() + 1);  // past '['
    ScratchItems items;
    while (true) {
        lx.skip_whitespace_and_comments();
        if (lx.at_end()) return std::unexpected(syntax("unterminated array", lx.len()));
        if (*lx.peek() == ']') {
            lx.set_pos(lx.pos() + 1);
            return Object::array(items.take());
        }
        const std::size_t before = lx.pos();
        auto element = parse_object(lx, depth + 1);
        if (element) {
            items.add(std::move(*element));
        } else if (lx.pos() != before) {
            return std::unexpected(std::move(element.error()));
        } else {
            lx.set_pos(before + 1);  // refused without moving: drop one byte and go on
        }
    }
}

// A token that reads as an unsigned decimal number: an optional single '+', then digits.
std::optional<std::uint64_t> header_number(std::string_view t) noexcept {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (!all_digits(t)) return std::nullopt;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Character classes

namespace {

enum class ByteClass : std::uint8_t { Regular, WhiteSpace, Delimiter };

constexpr std::array<ByteClass, 256> kByteClasses = [] {
    std::array<ByteClass, 256> classes{};
    for (int b : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20}) classes[static_cast<std::size_t>(b)] = ByteClass::WhiteSpace;
    for (char c : std::string_view("%()/<>[]{}")) classes[static_cast<std::uint8_t>(c)] = ByteClass::Delimiter;
    return classes;
}();

}  // namespace

bool is_pdf_whitespace(std::uint8_t b) noexcept { return kByteClasses[b] == ByteClass::WhiteSpace; }

bool is_delimiter(std::uint8_t b) noexcept { return kByteClasses[b] == ByteClass::Delimiter; }

bool is_regular_char(std::uint8_t b) noexcept { return kByteClasses[b] == ByteClass::Regular; }

// ---------------------------------------------------------------------------
// Lexer

void Lexer::skip_whitespace_and_comments() noexcept {
    while (pos_ < data_.size()) {
        const std::uint8_t b = data_[pos_];
        if (is_pdf_whitespace(b)) {
            ++pos_;
        } else if (b == '%') {
            while (pos_ < data_.size() && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
        } else {
            break;
        }
    }
}

std::string_view Lexer::read_token() noexcept {
    const std::size_t begin = pos_;
    while (pos_ < data_.size() && is_regular_char(data_[pos_])) ++pos_;
    return base::as_chars(data_.subspan(begin, pos_ - begin));
}

bool Lexer::eat_keyword(std::string_view word) noexcept {
    skip_whitespace_and_comments();
    if (data_.size() - pos_ < word.size()) return false;
    if (std::memcmp(data_.data() + pos_, word.data(), word.size()) != 0) return false;
    const std::size_t after = pos_ + word.size();
    if (after < data_.size() && is_regular_char(data_[after])) return false;
    pos_ = after;
    return true;
}

CosResult<Object> Lexer::read_object() { return parse_object(*this, 0); }

// ---------------------------------------------------------------------------
// Objects

CosResult<std::string> parse_name(Lexer& lx) {
    const auto data = lx.data();
    std::size_t pos = lx.pos();
    if (pos < data.size() && data[pos] == '/') ++pos;
    // Most names hold no #-escape: their bytes are the name.
    std::size_t end = pos;
    bool escaped = false;
    for (; end < data.size() && is_regular_char(data[end]); ++end) escaped = escaped || data[end] == '#';
    if (!escaped) {
        lx.set_pos(end);
        return std::string(base::as_chars(data.subspan(pos, end - pos)));
    }
    std::string out;
    while (pos < data.size() && is_regular_char(data[pos])) {
        const std::uint8_t b = data[pos];
        if (b == '#' && pos + 2 < data.size() + 0 && hex_value(data[pos + 1]) >= 0 && hex_value(data[pos + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(data[pos + 1]) * 16 + hex_value(data[pos + 2])));
            pos += 3;
        } else {
            out.push_back(static_cast<char>(b));
            ++pos;
        }
    }
    lx.set_pos(pos);
    return out;
}

CosResult<Object> parse_number(Lexer& lx) {
    const std::size_t token_start = lx.pos();
    const std::string_view t = lx.read_token();
    if (!detail::is_valid_utf8(base::as_bytes(t))) return std::unexpected(syntax("bad number", lx.pos()));

    if (t.find('.') != std::string_view::npos) {
        std::string s(t);
        s.erase(0, s.find_first_not_of('+') == std::string::npos ? s.size() : s.find_first_not_of('+'));
        if (auto dd = s.find("--"); dd != std::string::npos) s.erase(dd, 1);
        return Object::real(detail::parse_real_prefix(s));
    }

    std::string_view u = t;
    while (!u.empty() && u.front() == '+') u.remove_prefix(1);
    std::optional<std::int64_t> integer;
    if (!u.empty() && (all_digits(u) || (u.front() == '-' && all_digits(u.substr(1))))) {
        std::int64_t v = 0;
        auto [p, ec] = std::from_chars(u.data(), u.data() + u.size(), v);
        if (ec == std::errc() && p == u.data() + u.size()) integer = v;
    }
    if (!integer) {
        if (auto real = detail::parse_real_exact(t)) return Object::real(*real);
        return std::unexpected(syntax("bad number " + std::string(t), token_start));
    }

    if (*integer >= 0) {
        // Reference look-ahead: N G R
        const std::size_t after_first = lx.pos();
        lx.skip_whitespace_and_comments();
        if (!lx.at_end() && is_digit(*lx.peek())) {
            const std::string_view gen = lx.read_token();
            if (all_digits(gen) && lx.eat_keyword("R") &&
                *integer <= std::int64_t(std::numeric_limits<std::uint32_t>::max())) {
                std::uint32_t g = 0;
                auto [p, ec] = std::from_chars(gen.data(), gen.data() + gen.size(), g);
                if (ec != std::errc() || p != gen.data() + gen.size()) g = 0;
                const auto generation = static_cast<std::uint16_t>(std::min<std::uint32_t>(g, 65535));
                return Object::reference(ObjectId{static_cast<std::uint32_t>(*integer), generation});
            }
        }
        lx.set_pos(after_first);
    }
    return Object::from_i64(*integer);
}

namespace {

// Entries of the dictionaries being parsed on this thread, innermost last: a nested
// dictionary's entries follow its parent's and are taken off again when it ends, so a
// dictionary is built once at its final size instead of growing entry by entry.
base::PerThread<Dictionary::Entries> g_dictionary_entries;

// Takes the entries a dictionary added to the scratch stack off again, however the
// dictionary's parse ends.
class ScratchEntries {
public:
    ScratchEntries() : entries_(g_dictionary_entries.get()), base_(entries_.size()) {}
    ~ScratchEntries() { entries_.resize(base_); }
    ScratchEntries(const ScratchEntries&) = delete;
    ScratchEntries& operator=(const ScratchEntries&) = delete;

    void add(std::string key, Object value) { entries_.emplace_back(std::move(key), std::move(value)); }
    // A repeated key keeps its first position and its last value, as Dictionary::set does.
    Dictionary take() {
        auto first = entries_.begin() + static_cast<std::ptrdiff_t>(base_);
        return Dictionary::from_entries(Dictionary::Entries(std::make_move_iterator(first),
                                                            std::make_move_iterator(entries_.end())));
    }

private:
    Dictionary::Entries& entries_;
    std::size_t base_;
};

}  // namespace

CosResult<Dictionary> parse_dictionary(Lexer& lx, std::uint32_t depth) {
    lx.set_pos(lx.pos() + 2);  // past "<<"
    ScratchEntries entries;
    const auto data = lx.data();
    while (true) {
        lx.skip_whitespace_and_comments();
        if (lx.at_end()) return std::unexpected(syntax("unterminated dictionary", lx.len()));
        const std::size_t pos = lx.pos();
        if (data[pos] == '>' && pos + 1 < data.size() && data[pos + 1] == '>') {
            lx.set_pos(pos + 2);
            return entries.take();
        }
        if (data[pos] != '/') {
            (void)parse_object(lx, depth + 1);  // a stray value in key position is dropped
            if (lx.pos() == pos) lx.set_pos(pos + 1);
            continue;
        }
        auto key = parse_name(lx);
        lx.skip_whitespace_and_comments();
        const std::size_t vpos = lx.pos();
        if (vpos + 1 < data.size() && data[vpos] == '>' && data[vpos + 1] == '>') {
            entries.add(std::move(*key), Object::null());
            continue;
        }
        auto value = parse_object(lx, depth + 1);
        if (!value) return std::unexpected(std::move(value.error()));
        entries.add(std::move(*key), std::move(*value));
    }
}

CosResult<Object> parse_object(Lexer& lx, std::uint32_t depth) {
    if (depth > kMaxNestingDepth) return std::unexpected(syntax("nesting too deep", lx.pos()));
    lx.skip_whitespace_and_comments();
    if (lx.at_end()) return std::unexpected(syntax("unexpected end of data", lx.len()));
    const auto data = lx.data();
    const std::size_t pos = lx.pos();
    const std::uint8_t b = data[pos];
    switch (b) {
        case '(': return parse_literal_string(lx);
        case '+': case '-': case '.':
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
            return parse_number(lx);
        case '/': {
            auto n = parse_name(lx);
            return Object(std::in_place_index<5>, Name(std::move(*n)));
        }
        case '<':
            if (pos + 1 < data.size() && data[pos + 1] == '<') {
                auto d = parse_dictionary(lx, depth);
                if (!d) return std::unexpected(std::move(d.error()));
                return Object::from_dictionary(std::move(*d));
            }
            return parse_hex_string(lx);
        case '[': return parse_array(lx, depth);
        default: break;
    }
    const std::string_view token = lx.read_token();
    if (token == "true") return Object::boolean(true);
    if (token == "false") return Object::boolean(false);
    if (token == "null") return Object::null();
    // An "R" whose number and generation were no integers (their tokens were read as
    // values already): inside a dictionary or an array only this value is lost.
    if (token == "R" && depth > 0) return Object::null();
    if (!token.empty())
        return std::unexpected(syntax("unexpected keyword " + detail::utf8_lossy(base::as_bytes(token)), pos));
    lx.set_pos(pos + 1);
    std::string msg = "unexpected byte 0x";
    msg.push_back(kHexLower[b >> 4]);
    msg.push_back(kHexLower[b & 15]);
    return std::unexpected(syntax(std::move(msg), pos));
}

// ---------------------------------------------------------------------------
// Indirect objects

bool endstream_follows(base::ByteView data, std::size_t start, std::int64_t len) noexcept {
    if (len < 0 || start > data.size()) return false;
    if (static_cast<std::uint64_t>(len) > data.size() - start) return false;
    Lexer lx(data, start + static_cast<std::size_t>(len));
    return lx.eat_keyword("endstream");
}

CosResult<ObjectHeaderAt> parse_object_header(base::ByteView data, std::size_t start) {
    Lexer lx(data, start);
    lx.skip_whitespace_and_comments();
    const std::string_view t1 = lx.read_token();
    lx.skip_whitespace_and_comments();
    const std::string_view t2 = lx.read_token();
    const auto n1 = header_number(t1);
    const auto n2 = header_number(t2);
    if (!n1 || !n2) return std::unexpected(syntax("expected object header", start));
    const ObjectId id{static_cast<std::uint32_t>(std::min<std::uint64_t>(*n1, 0xFFFFFFFFULL)),
                      static_cast<std::uint16_t>(std::min<std::uint64_t>(*n2, 65535))};
    if (!lx.eat_keyword("obj")) return std::unexpected(syntax("expected 'obj'", lx.pos()));
    return ObjectHeaderAt{id, lx.pos()};
}

CosResult<IndirectObject> parse_indirect_object(base::ByteView data, std::size_t start,
                                                const base::SharedBytes* shared_buffer,
                                                const LengthResolver& resolve_length) {
    auto header = parse_object_header(data, start);
    if (!header) return std::unexpected(std::move(header.error()));
    const ObjectId id = header->id;
    Lexer lx(data, header->end);

    auto value = parse_object(lx, 0);
    if (!value) {
        if (lx.eat_keyword("endobj")) return IndirectObject{id, Object::null()};
        return std::unexpected(std::move(value.error()));
    }
    lx.skip_whitespace_and_comments();
    if (value->kind() != ObjectKind::Dictionary || !lx.eat_keyword("stream"))
        return IndirectObject{id, std::move(*value)};

    // Stream data starts after one line end.
    std::size_t s = lx.pos();
    if (s < data.size() && data[s] == '\r') {
        ++s;
        if (s < data.size() && data[s] == '\n') ++s;
    } else if (s < data.size() && data[s] == '\n') {
        ++s;
    }

    Dictionary dict = std::move(*value->as_dictionary_mut());
    std::optional<std::size_t> data_end;
    if (const Object* len_obj = dict.get("Length")) {
        std::optional<std::int64_t> len;
        if (len_obj->kind() == ObjectKind::Integer)
            len = len_obj->as_integer();
        else if (auto ref = len_obj->as_reference(); ref && resolve_length)
            len = resolve_length(*ref);
        if (len && endstream_follows(data, s, *len)) data_end = s + static_cast<std::size_t>(*len);
    }
    if (!data_end) {
        const std::string_view hay = base::as_chars(data);
        const std::size_t found = hay.find("endstream", s);
        if (found == std::string_view::npos) return std::unexpected(syntax("stream without endstream", s));
        std::size_t e = found;
        if (e > s && data[e - 1] == '\n') --e;
        if (e > s && data[e - 1] == '\r') --e;
        data_end = e;
    }
    const std::size_t e = *data_end;
    Stream stream;
    if (shared_buffer) {
        if (shared_buffer->size() < e) return std::unexpected(syntax("stream data past the end of the file", s));
        stream.data = *shared_buffer;
        stream.start = s;
        stream.end = e;
    } else {
        if (e > data.size()) return std::unexpected(syntax("stream data past the end of the file", s));
        stream.data = base::SharedBytes::copy_of(data.subspan(s, e - s));
        stream.start = 0;
        stream.end = e - s;
    }
    dict.set("Length", Object::from_i64(static_cast<std::int64_t>(e - s)));
    stream.dict = std::move(dict);
    return IndirectObject{id, Object::stream(std::move(stream))};
}

std::vector<ObjectHeader> scan_object_headers(base::ByteView data) {
    std::vector<ObjectHeader> out;
    const std::string_view hay = base::as_chars(data);
    auto digits_value = [&](std::size_t from, std::size_t to, std::uint64_t cap) {
        std::uint64_t v = 0;
        for (std::size_t i = from; i < to; ++i) {
            v = v * 10 + (data[i] - '0');
            if (v > cap) return cap;
        }
        return v;
    };
    std::size_t at = 0;
    while ((at = hay.find("obj", at)) != std::string_view::npos) {
        const std::size_t kw = at;
        at += 3;
        if (kw + 3 < data.size() && is_regular_char(data[kw + 3])) continue;
        std::size_t k = kw;
        auto back_while = [&](auto pred) {
            const std::size_t e = k;
            while (k > 0 && pred(data[k - 1])) --k;
            return e - k;
        };
        if (back_while(is_pdf_whitespace) == 0) continue;
        const std::size_t gen_end = k;
        if (back_while(is_digit) == 0) continue;
        const std::size_t gen_start = k;
        if (back_while(is_pdf_whitespace) == 0) continue;
        const std::size_t num_end = k;
        if (back_while(is_digit) == 0) continue;
        const std::size_t num_start = k;
        if (k > 0 && is_regular_char(data[k - 1])) continue;
        out.push_back(ObjectHeader{num_start,
                                   ObjectId{static_cast<std::uint32_t>(digits_value(num_start, num_end, 0xFFFFFFFFULL)),
                                            static_cast<std::uint16_t>(digits_value(gen_start, gen_end, 65535))}});
    }
    return out;
}

CosResult<IndirectObject> parse_indirect_object(const base::SharedBytes& buffer, std::size_t start,
                                                const LengthResolver& resolve_length) {
    return parse_indirect_object(buffer.view(), start, &buffer, resolve_length);
}

}  // namespace zantorel::cos
