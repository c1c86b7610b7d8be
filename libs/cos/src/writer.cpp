#include "zantorel/cos/writer.hpp"

#include "zantorel/base/text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ostream>
#include <variant>

namespace zantorel::cos {

namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";

void put(base::ByteVec& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
void put(base::ByteVec& out, char c) { out.push_back(static_cast<std::uint8_t>(c)); }

bool name_byte_needs_escape(std::uint8_t b) noexcept {
    if (b <= 0x20 || b >= 0x7F) return true;
    switch (b) {
        case '#': case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
            return true;
        default: return false;
    }
}

constexpr bool is_text_byte(std::uint8_t b) noexcept { return (b >= 0x20 && b <= 0x7E) || b == '\t' || b == '\n' || b == '\r'; }

}  // namespace

void write_integer(std::int64_t value, base::ByteVec& out) {
    char buf[24];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    out.insert(out.end(), buf, p);
}

void write_real(double value, base::ByteVec& out) {
    const std::string text = base::pdf_number(value);
    out.insert(out.end(), text.begin(), text.end());
}

void write_name(std::string_view name_bytes, base::ByteVec& out) {
    put(out, '/');
    for (unsigned char b : name_bytes) {
        if (name_byte_needs_escape(b)) {
            put(out, '#');
            put(out, kHexUpper[b >> 4]);
            put(out, kHexUpper[b & 15]);
        } else {
            out.push_back(b);
        }
    }
}

namespace {

// The bytes each byte takes between a literal string's parentheses: itself, a backslash
// and a letter or itself, or a backslash and three octal digits.
constexpr std::array<std::uint8_t, 256> kLiteralWidth = [] {
    std::array<std::uint8_t, 256> width{};
    for (std::size_t b = 0; b < width.size(); ++b) width[b] = b < 0x20 || b > 0x7E ? 4 : 1;
    for (const char b : {'\n', '\r', '\t', '\b', '\f', '(', ')', '\\'}) width[static_cast<unsigned char>(b)] = 2;
    return width;
}();

constexpr std::array<std::uint8_t, 256> kNonText = [] {
    std::array<std::uint8_t, 256> non_text{};
    for (std::size_t b = 0; b < non_text.size(); ++b) non_text[b] = is_text_byte(static_cast<std::uint8_t>(b)) ? 0 : 1;
    return non_text;
}();

// Room for `more` bytes past the end, grown as the vector grows itself (a save appends
// tens of thousands of strings to one buffer).
void make_room(base::ByteVec& out, std::size_t more) {
    const std::size_t needed = out.size() + more;
    if (needed > out.capacity()) out.reserve(std::max(needed, out.capacity() * 2));
}

void put_escape(base::ByteVec& out, unsigned char b) {
    switch (b) {
        case '\n': put(out, "\\n"); break;
        case '\r': put(out, "\\r"); break;
        case '\t': put(out, "\\t"); break;
        case '\b': put(out, "\\b"); break;
        case '\f': put(out, "\\f"); break;
        case '(': put(out, "\\("); break;
        case ')': put(out, "\\)"); break;
        case '\\': put(out, "\\\\"); break;
        default:
            put(out, '\\');
            put(out, static_cast<char>('0' + (b >> 6)));
            put(out, static_cast<char>('0' + ((b >> 3) & 7)));
            put(out, static_cast<char>('0' + (b & 7)));
    }
}

// The runs of bytes that stand for themselves are copied whole, between the escapes.
void write_literal(std::string_view bytes, std::size_t escaped_size, base::ByteVec& out) {
    make_room(out, escaped_size + 2);
    put(out, '(');
    const char* run = bytes.data();
    const char* const end = run + bytes.size();
    for (const char* at = run; at != end; ++at) {
        const auto b = static_cast<unsigned char>(*at);
        if (kLiteralWidth[b] == 1) continue;
        out.insert(out.end(), run, at);
        put_escape(out, b);
        run = at + 1;
    }
    out.insert(out.end(), run, end);
    put(out, ')');
}

void write_hex(std::string_view bytes, base::ByteVec& out) {
    make_room(out, bytes.size() * 2 + 2);
    const std::size_t at = out.size();
    out.resize(at + bytes.size() * 2 + 2);
    std::uint8_t* to = out.data() + at;
    *to++ = '<';
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *to++ = static_cast<std::uint8_t>(kHexUpper[b >> 4]);
        *to++ = static_cast<std::uint8_t>(kHexUpper[b & 15]);
    }
    *to = '>';
}

}  // namespace

void write_string(const PdfString& string, base::ByteVec& out) {
    const std::string& bytes = string.bytes;
    std::size_t non_text = 0;
    std::size_t escaped_size = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        non_text += kNonText[b];
        escaped_size += kLiteralWidth[b];
    }
    const std::size_t length = bytes.empty() ? 1 : bytes.size();
    if (!string.hex && non_text * 4 <= length) return write_literal(bytes, escaped_size, out);
    write_hex(bytes, out);
}

void write_dictionary(const Dictionary& dict, base::ByteVec& out) {
    put(out, "<<");
    for (const auto& [key, value] : dict) {
        write_name(key, out);
        put(out, ' ');
        write_object(value, out);
    }
    put(out, ">>");
}

void write_object(const Object& object, base::ByteVec& out) {
    switch (object.kind()) {
        case ObjectKind::Null: put(out, "null"); return;
        case ObjectKind::Boolean: put(out, *object.as_bool() ? "true" : "false"); return;
        case ObjectKind::Integer: write_integer(std::get<std::int64_t>(object.value()), out); return;
        case ObjectKind::Real: write_real(std::get<double>(object.value()), out); return;
        case ObjectKind::String: write_string(*object.as_string(), out); return;
        case ObjectKind::Name: write_name(*object.as_name(), out); return;
        case ObjectKind::Array: {
            put(out, '[');
            bool first = true;
            for (const auto& e : *object.as_array()) {
                if (!first) put(out, ' ');
                first = false;
                write_object(e, out);
            }
            put(out, ']');
            return;
        }
        case ObjectKind::Dictionary: write_dictionary(*object.as_dictionary(), out); return;
        case ObjectKind::Stream: {
            const Stream& s = *object.as_stream();
            const base::ByteView data = s.raw_data();
            Dictionary dict = s.dict;
            dict.set("Length", Object::from_i64(static_cast<std::int64_t>(data.size())));
            write_dictionary(dict, out);
            put(out, "\nstream\n");
            out.insert(out.end(), data.begin(), data.end());
            put(out, "\nendstream");
            return;
        }
        case ObjectKind::Reference: {
            const ObjectId id = *object.as_reference();
            write_integer(id.number, out);
            put(out, ' ');
            write_integer(id.generation, out);
            put(out, " R");
            return;
        }
    }
}

base::ByteVec serialize_object(const Object& object) {
    base::ByteVec out;
    write_object(object, out);
    return out;
}

std::string serialize_object_text(const Object& object) {
    base::ByteVec bytes = serialize_object(object);
    return std::string(bytes.begin(), bytes.end());
}

namespace {

bool dict_equivalent(const Dictionary& a, const Dictionary& b) {
    if (a.size() != b.size()) return false;
    auto ib = b.begin();
    for (const auto& [key, value] : a) {
        if (key != ib->first || !equivalent_after_write(value, ib->second)) return false;
        ++ib;
    }
    return true;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Object& object) {
    std::string text;
    if (const Stream* s = object.as_stream()) {
        Dictionary dict = s->dict;
        dict.set("Length", Object::from_i64(static_cast<std::int64_t>(s->raw_data().size())));
        base::ByteVec out;
        write_dictionary(dict, out);
        text.assign(out.begin(), out.end());
        text += " stream (" + std::to_string(s->raw_data().size()) + " bytes)";
    } else {
        text = serialize_object_text(object);
    }
    constexpr std::size_t kMax = 2000;
    if (text.size() > kMax) text = text.substr(0, kMax) + "...";
    return os << text;
}

std::ostream& operator<<(std::ostream& os, const ObjectId& id) { return os << id.to_string(); }
std::ostream& operator<<(std::ostream& os, const CosError& error) { return os << error.message(); }

bool equivalent_after_write(const Object& original, const Object& reread) {
    switch (original.kind()) {
        case ObjectKind::Integer:
        case ObjectKind::Real: {
            if (reread.kind() != ObjectKind::Integer && reread.kind() != ObjectKind::Real) return false;
            double a = *original.as_f64();
            if (!std::isfinite(a)) a = 0.0;
            if (original.kind() == ObjectKind::Integer)
                return reread.kind() == ObjectKind::Integer && original.as_integer() == reread.as_integer();
            return *reread.as_f64() == a;
        }
        case ObjectKind::String:
            return reread.kind() == ObjectKind::String && original.as_string()->bytes == reread.as_string()->bytes;
        case ObjectKind::Array: {
            const Array* b = reread.as_array();
            const Array& a = *original.as_array();
            if (!b || a.size() != b->size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (!equivalent_after_write(a[i], (*b)[i])) return false;
            return true;
        }
        case ObjectKind::Dictionary:
            return reread.kind() == ObjectKind::Dictionary && dict_equivalent(*original.as_dictionary(), *reread.as_dictionary());
        case ObjectKind::Stream: {
            const Stream* b = reread.as_stream();
            if (!b) return false;
            const Stream& a = *original.as_stream();
            const auto ra = a.raw_data();
            const auto rb = b->raw_data();
            if (!std::equal(ra.begin(), ra.end(), rb.begin(), rb.end())) return false;
            Dictionary written = a.dict;
            written.set("Length", Object::from_i64(static_cast<std::int64_t>(ra.size())));
            return dict_equivalent(written, b->dict);
        }
        default: return original == reread;
    }
}

}  // namespace zantorel::cos
