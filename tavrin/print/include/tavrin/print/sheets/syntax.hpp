// The print back end's own PDF values and their parser.
//
// `RawObject` keeps numbers and strings as the exact bytes of their tokens, so that a
// value read from the print-ready PDF and written again is byte-identical (encrypted
// strings included). `ObjectParser` reads values from a byte buffer under fixed
// per-parse limits; `ParseBudget` is the budget of one whole read, from which every
// parse takes its limits. Reading operations fail without a message: their users
// decide what a failure means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"

namespace tavrin::print {

namespace base = zantorel::base;

class RawObject;

// Number: the token's bytes as written (612, -0.5, 007), never converted when stored.
struct RawNumber {
    std::string text;
    friend bool operator==(const RawNumber&, const RawNumber&) = default;
};
// Name: the bytes after the slash, #XX escapes resolved.
struct RawName {
    std::string bytes;
    friend bool operator==(const RawName&, const RawName&) = default;
};
// String: the whole token with its delimiters, (literal) with its escapes as written or <hex>.
struct RawString {
    std::string token;
    friend bool operator==(const RawString&, const RawString&) = default;
};
struct RawReference {
    std::uint32_t number = 0;
    std::uint16_t generation = 0;
    friend bool operator==(const RawReference&, const RawReference&) = default;
};
struct RawNull {
    friend bool operator==(const RawNull&, const RawNull&) = default;
};

using RawArray = std::vector<RawObject>;
// Entries in order; after parsing, the keys of one dictionary are unique.
using RawEntry = std::pair<std::string, RawObject>;
struct RawDictionary {
    std::vector<RawEntry> entries;
};

// The value of the first entry whose key equals `key` byte for byte; nothing is resolved.
const RawObject* dictionary_get(const RawDictionary& dictionary, std::string_view key);

class RawObject {
public:
    enum class Kind : std::uint8_t { Null, Boolean, Number, Name, String, Array, Dictionary, Reference };
    using Value = std::variant<RawNull, bool, RawNumber, RawName, RawString, RawArray, RawDictionary, RawReference>;

    RawObject() = default;
    explicit RawObject(Value value) : value_(std::move(value)) {}

    static RawObject null() { return RawObject(); }
    static RawObject boolean(bool b) { return RawObject(Value(b)); }
    static RawObject number(std::string text) { return RawObject(Value(RawNumber{std::move(text)})); }
    static RawObject name(std::string bytes) { return RawObject(Value(RawName{std::move(bytes)})); }
    static RawObject string(std::string token) { return RawObject(Value(RawString{std::move(token)})); }
    static RawObject array(RawArray elements) { return RawObject(Value(std::move(elements))); }
    static RawObject dictionary(RawDictionary dictionary) { return RawObject(Value(std::move(dictionary))); }
    static RawObject reference(std::uint32_t number, std::uint16_t generation) {
        return RawObject(Value(RawReference{number, generation}));
    }

    Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }
    bool is_null() const noexcept { return kind() == Kind::Null; }
    bool is_reference() const noexcept { return kind() == Kind::Reference; }

    const bool* as_boolean() const noexcept { return std::get_if<bool>(&value_); }
    const RawNumber* as_number() const noexcept { return std::get_if<RawNumber>(&value_); }
    const RawName* as_name() const noexcept { return std::get_if<RawName>(&value_); }
    const RawString* as_string() const noexcept { return std::get_if<RawString>(&value_); }
    const RawArray* as_array() const noexcept { return std::get_if<RawArray>(&value_); }
    const RawDictionary* as_dictionary() const noexcept { return std::get_if<RawDictionary>(&value_); }
    RawDictionary* as_dictionary_mut() noexcept { return std::get_if<RawDictionary>(&value_); }
    const RawReference* as_reference() const noexcept { return std::get_if<RawReference>(&value_); }

    // Whether this is the name with these bytes.
    bool is_name(std::string_view bytes) const noexcept {
        const RawName* n = as_name();
        return n && n->bytes == bytes;
    }

    const Value& value() const noexcept { return value_; }

private:
    Value value_;
};

bool operator==(const RawObject& a, const RawObject& b);
bool operator==(const RawDictionary& a, const RawDictionary& b);

// The signed 64-bit integer a Number spells: an optional sign, then decimal digits
// only (1.0 does not qualify); nothing for any other value.
std::optional<std::int64_t> number_to_integer(const RawObject& value);
// The finite value a Number's text reads as in decimal (optional sign, digits with an
// optional point, optional exponent); nothing for any other value.
std::optional<double> number_to_real(const RawObject& value);

// Byte classes of the syntax.
constexpr bool is_blank(std::uint8_t c) noexcept {
    return c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}
constexpr bool is_delimiter(std::uint8_t c) noexcept {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}
constexpr bool is_regular(std::uint8_t c) noexcept { return !is_blank(c) && !is_delimiter(c); }

// Deepest nesting below the top value that a parse accepts.
inline constexpr unsigned kMaxNesting = 64;

// One parse over a byte buffer (the whole file, or the decoded data of an object
// stream), with its own counters and limits. Its user charges the counters to the
// ParseBudget afterwards; a parser never grows its limits. Every operation moves
// `pos`; a failure gives no value and leaves `pos` wherever it was met.
struct ObjectParser {
    base::ByteView data;
    std::size_t pos = 0;
    std::uint64_t objects = 0;  // values parsed so far
    std::uint64_t bytes = 0;    // bytes copied out of `data` so far
    std::uint64_t objects_limit = 0;
    std::uint64_t bytes_limit = 0;
    bool exceeded = false;  // a limit, not the syntax, stopped the parse

    ObjectParser(base::ByteView data, std::size_t pos, std::uint64_t objects_limit, std::uint64_t bytes_limit)
        : data(data), pos(pos), objects_limit(objects_limit), bytes_limit(bytes_limit) {}

    bool at_end() const noexcept { return pos >= data.size(); }

    // One value at the cursor; the top value has depth 0.
    std::optional<RawObject> parse_object(unsigned depth);
    // The entries of a dictionary whose "<<" has been consumed, up to and including ">>".
    std::optional<RawDictionary> parse_dictionary(unsigned depth);
    // The run of regular bytes at the cursor (possibly empty); nothing is skipped first.
    std::string_view read_token();
    // After blanks and comments: the keyword, followed by a blank, a delimiter or the end.
    bool match_keyword(std::string_view keyword);
    // After blanks and comments: a token of decimal digits only that fits 64 bits;
    // otherwise nothing, with the cursor back at the token's start.
    std::optional<std::uint64_t> read_unsigned();
    // With the cursor just after the slash: the name's bytes, escapes resolved.
    std::optional<std::string> read_name();
    // With the cursor at the opening byte: the raw token bytes.
    std::optional<std::string> read_literal_string();
    std::optional<std::string> read_hex_string();
    // A copy of data[start, end), charged to `bytes`.
    std::optional<std::string> take_bytes(std::size_t start, std::size_t end);
    void skip_blanks_and_comments();

private:
    bool charge_bytes(std::uint64_t count);
    std::optional<RawObject> parse_number();
    std::optional<RawObject> parse_array(unsigned depth);
};

// The budget of one read of the print-ready PDF. Once `exceeded` is set, every later
// operation that checks the budget fails at once.
struct ParseBudget {
    static constexpr std::uint64_t kMaxEntries = 500'000;            // cross-reference and object-stream entries
    static constexpr std::uint64_t kMaxDecodedBytes = 33'554'432;    // stream data decoded
    static constexpr std::uint64_t kMaxObjects = 250'000;            // values parsed
    static constexpr std::uint64_t kMaxBytes = 16'777'216;           // bytes copied by parsing
    static constexpr std::uint64_t kParseObjects = 32'000;           // values of one parse
    static constexpr std::uint64_t kParseBytes = 1'048'576;          // copied bytes of one parse

    std::uint64_t entries = 0;
    std::uint64_t decoded_bytes = 0;
    std::uint64_t objects = 0;
    std::uint64_t bytes = 0;
    bool exceeded = false;

    // A parser over `data` at `pos` with the per-parse limits what is left allows.
    ObjectParser parser(base::ByteView data, std::size_t pos) const;
    // Whether every total is within its limit.
    bool within_limits() const noexcept {
        return entries <= kMaxEntries && decoded_bytes <= kMaxDecodedBytes && objects <= kMaxObjects &&
               bytes <= kMaxBytes;
    }
    // Charges a finished parse: fails (setting `exceeded` where a limit is the cause)
    // when the parser hit its own limit, the budget is already spent, the entry or
    // decoded totals are past their limits, or the parse's counts would pass theirs.
    // The totals only grow when every check passes.
    bool charge(const ObjectParser& parser);
};

// One entry of the back end's cross-reference index, keyed by object number.
struct PrintXrefEntry {
    enum class Kind : std::uint8_t { Free, InFile, InStream };
    Kind kind = Kind::Free;
    std::uint64_t offset = 0;  // InFile: byte offset of the object's header
    std::uint32_t stream = 0;  // InStream: object number of the object stream
    std::uint32_t index = 0;   // InStream: position in the stream

    static PrintXrefEntry free() { return {}; }
    static PrintXrefEntry in_file(std::uint64_t offset) { return {Kind::InFile, offset, 0, 0}; }
    static PrintXrefEntry in_stream(std::uint32_t stream, std::uint32_t index) {
        return {Kind::InStream, 0, stream, index};
    }
    friend bool operator==(const PrintXrefEntry&, const PrintXrefEntry&) = default;
};

}  // namespace tavrin::print
