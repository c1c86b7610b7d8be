// The PDF value model: objects of ten kinds, object ids, strings, insertion-ordered
// dictionaries, streams whose data is a window into a shared byte buffer, and the
// object layer's error type.
//
// Objects have value semantics: copying an Object copies strings, names, arrays and
// dictionaries in depth; a copied Stream copies its dictionary and shares its data
// buffer. Objects handed out by a document are shared and immutable (ObjectRef).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/filters/filters.hpp"

namespace zantorel::cos {

class Object;

// Highest output limit of any stream decode: 1 GiB.
inline constexpr std::uint64_t kMaxDecodeLimit = 1073741824ULL;

// ---------------------------------------------------------------------------
// ObjectId

struct ObjectId {
    std::uint32_t number = 0;
    std::uint16_t generation = 0;

    friend bool operator==(const ObjectId&, const ObjectId&) = default;
    // "12 0 R"
    std::string to_string() const;
};

// ---------------------------------------------------------------------------
// Strings and names

// A string's bytes (std::string used as a byte container) and the form it is written in.
struct PdfString {
    std::string bytes;
    bool hex = false;

    PdfString() = default;
    explicit PdfString(std::string b, bool is_hex = false) : bytes(std::move(b)), hex(is_hex) {}

    // A literal string (hex false) holding a copy of the bytes.
    static PdfString literal(std::string_view b) { return PdfString(std::string(b), false); }
    static PdfString literal(base::ByteView b) { return PdfString(std::string(base::as_chars(b)), false); }
    // A string to be written in hexadecimal form.
    static PdfString hex_string(std::string_view b) { return PdfString(std::string(b), true); }

    base::ByteView view() const noexcept { return base::as_bytes(bytes); }

    friend bool operator==(const PdfString&, const PdfString&) = default;
};

// A name's bytes, without the slash, with #xx escapes already decoded.
struct Name {
    std::string bytes;

    Name() = default;
    explicit Name(std::string b) : bytes(std::move(b)) {}

    friend bool operator==(const Name&, const Name&) = default;
};

struct Null {
    friend bool operator==(const Null&, const Null&) = default;
};

using Array = std::vector<Object>;
using DictEntry = std::pair<std::string, Object>;

// ---------------------------------------------------------------------------
// CosError

struct CosError {
    enum class Kind {
        NotPdf,
        Syntax,
        MissingObject,
        NotDictionary,
        Decode,
        PasswordRequired,
        WrongPassword,
        UnsupportedSecurity,
        LockPoisoned,
        ReadOnly,
    };

    Kind kind = Kind::NotPdf;
    std::string detail;              // Syntax and Decode: the message
    std::uint64_t offset = 0;        // Syntax: byte offset
    std::uint32_t object_number = 0; // MissingObject
    ObjectId id;                     // NotDictionary
    std::string description;         // UnsupportedSecurity

    // The display text, e.g. "syntax error at byte 12: unterminated array".
    std::string message() const;

    static CosError not_pdf();
    static CosError syntax(std::string message, std::uint64_t offset);
    static CosError missing_object(std::uint32_t number);
    static CosError not_dictionary(ObjectId id);
    static CosError decode(std::string message);
    static CosError password_required();
    static CosError wrong_password();
    static CosError unsupported_security(std::string description);
    static CosError lock_poisoned();
    static CosError read_only();

    friend bool operator==(const CosError&, const CosError&) = default;
};

template <class T>
using CosResult = std::expected<T, CosError>;

// ---------------------------------------------------------------------------
// Dictionary

// Entries in insertion order; lookups scan from the front and the first equal key answers.
class Dictionary {
public:
    using Entries = std::vector<DictEntry>;
    using const_iterator = Entries::const_iterator;
    using iterator = Entries::iterator;

    Dictionary() = default;
    // Starts empty and applies set() to each entry in order: a repeated key keeps
    // the position of its first occurrence and the value of its last.
    static Dictionary from_entries(Entries entries);

    const Object* get(std::string_view key) const;
    Object* get_mut(std::string_view key);
    // Replaces the value in place when the key exists, else appends the entry.
    void set(std::string key, Object value);
    // Appends without looking for the key: the caller guarantees it is absent.
    void append_unchecked(std::string key, Object value);
    // Removes the first entry with the key, keeping the order of the others.
    std::optional<Object> remove(std::string_view key);
    bool contains_key(std::string_view key) const;

    std::optional<std::int64_t> get_integer(std::string_view key) const;
    std::optional<std::string_view> get_name(std::string_view key) const;
    std::optional<ObjectId> get_reference(std::string_view key) const;
    // Conveniences: the direct Dictionary (or a Stream's dictionary) / Array under a key.
    const Dictionary* get_dictionary(std::string_view key) const;
    const Array* get_array(std::string_view key) const;

    // (Defined below, once Object is complete.)
    const Entries& iter() const noexcept;
    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;
    iterator begin() noexcept;
    iterator end() noexcept;
    std::size_t size() const noexcept;
    bool empty() const noexcept;

    friend bool operator==(const Dictionary& a, const Dictionary& b);

private:
    Entries entries_;
};

// ---------------------------------------------------------------------------
// Stream

struct Stream {
    Dictionary dict;
    base::SharedBytes data;
    std::size_t start = 0;
    std::size_t end = 0;

    // The window's bytes; a window that does not fit its buffer reads as empty.
    base::ByteView raw_data() const noexcept { return data.window(start, end); }

    // A stream owning the bytes in a new buffer (window 0 to the length); the
    // dictionary is used unchanged (no /Length is set).
    static Stream make(Dictionary dict, base::ByteVec bytes);
    static Stream make(Dictionary dict, base::ByteView bytes);
    static Stream make(Dictionary dict, std::string_view bytes);
    // A stream sharing a buffer, with the given window.
    static Stream windowed(Dictionary dict, base::SharedBytes data, std::size_t start, std::size_t end);
    // Compresses the bytes with zlib, sets /Filter /FlateDecode in place and drops /DecodeParms.
    static Stream new_flate(Dictionary dict, base::ByteView bytes);

    // The filter steps named by /Filter and /DecodeParms (direct values only; Crypt dropped).
    std::vector<filters::FilterSpec> filter_chain() const;

    // Whole chain, lenient, limit 1 GiB.
    CosResult<base::ByteVec> decoded_data() const;
    // Whole chain, lenient, limit min(limit, 1 GiB).
    CosResult<base::ByteVec> decoded_data_limited(std::uint64_t limit) const;
    // Whole chain, strict, limit 1 GiB.
    CosResult<base::ByteVec> decoded_data_strict() const;
    // Whole chain, strict, limit min(limit, 1 GiB). Code that stores decoded data
    // again must decode this way: the lenient chain hands back truncated data as if
    // it were complete.
    CosResult<base::ByteVec> decoded_data_strict_limited(std::uint64_t limit) const;
    // Only the FIRST filter of the chain, strict, limit min(limit, 1 GiB); the
    // remaining filters are left for the caller.
    CosResult<base::ByteVec> decode_first_filter_strict(std::uint64_t limit) const;

    friend bool operator==(const Stream& a, const Stream& b);  // dictionaries and raw bytes equal
};

// ---------------------------------------------------------------------------
// Object

enum class ObjectKind : std::uint8_t {
    Null = 0,
    Boolean = 1,
    Integer = 2,
    Real = 3,
    String = 4,
    Name = 5,
    Array = 6,
    Dictionary = 7,
    Stream = 8,
    Reference = 9,
};

// Display name of a kind ("null", "boolean", "integer", ...).
std::string_view kind_name(ObjectKind kind) noexcept;

class Object {
public:
    using Value = std::variant<Null, bool, std::int64_t, double, PdfString, Name, Array, Dictionary, Stream, ObjectId>;

    Object() = default;  // Null
    explicit Object(Value v) : value_(std::move(v)) {}
    // Constructs the payload of kind index I in place.
    template <std::size_t I, class... Args>
    explicit Object(std::in_place_index_t<I> tag, Args&&... args) : value_(tag, std::forward<Args>(args)...) {}

    // Factories
    static Object null() { return Object(); }
    static Object boolean(bool b) { return Object(std::in_place_index<1>, b); }
    static Object from_i64(std::int64_t v) { return Object(std::in_place_index<2>, v); }
    static Object from_i32(std::int32_t v) { return from_i64(static_cast<std::int64_t>(v)); }
    static Object real(double v) { return Object(std::in_place_index<3>, v); }
    static Object string(PdfString s) { return Object(std::in_place_index<4>, std::move(s)); }
    static Object name(std::string_view bytes) { return Object(std::in_place_index<5>, Name(std::string(bytes))); }
    static Object array(Array a) { return Object(std::in_place_index<6>, std::move(a)); }
    static Object from_dictionary(Dictionary d) { return Object(std::in_place_index<7>, std::move(d)); }
    static Object stream(Stream s) { return Object(std::in_place_index<8>, std::move(s)); }
    static Object reference(ObjectId id) { return Object(std::in_place_index<9>, id); }
    static Object reference(std::uint32_t number, std::uint16_t generation) {
        return reference(ObjectId{number, generation});
    }

    ObjectKind kind() const noexcept { return static_cast<ObjectKind>(value_.index()); }
    bool is_null() const noexcept { return kind() == ObjectKind::Null; }
    bool is_reference() const noexcept { return kind() == ObjectKind::Reference; }

    // A deep copy (streams share their data buffer); same as copying.
    Object clone() const { return *this; }

    // Readers: nothing when the object is of another kind. References are never followed.
    std::optional<bool> as_bool() const noexcept;
    // An Integer; a finite integral Real, converted with saturation.
    std::optional<std::int64_t> as_integer() const noexcept;
    // A Real; an Integer converted to the nearest double.
    std::optional<double> as_f64() const noexcept;
    std::optional<std::string_view> as_name() const noexcept;
    const PdfString* as_string() const noexcept;
    const Array* as_array() const noexcept;
    // The dictionary of a Dictionary, and also of a Stream.
    const Dictionary* as_dictionary() const noexcept;
    const Stream* as_stream() const noexcept;
    std::optional<ObjectId> as_reference() const noexcept;

    // Mutable access for building and editing values.
    PdfString* as_string_mut() noexcept;
    Array* as_array_mut() noexcept;
    Dictionary* as_dictionary_mut() noexcept;  // also a Stream's dictionary
    Stream* as_stream_mut() noexcept;

    // Bytes this object holds outside the given file buffer (for cache budgets).
    std::uint64_t owned_size(const base::SharedBytes& file_buffer) const noexcept;

    const Value& value() const noexcept { return value_; }
    Value& value() noexcept { return value_; }

    // Structural equality (same kinds, equal payloads; streams compare dictionaries and raw bytes).
    friend bool operator==(const Object& a, const Object& b);

private:
    Value value_;
};

inline const Dictionary::Entries& Dictionary::iter() const noexcept { return entries_; }
inline Dictionary::const_iterator Dictionary::begin() const noexcept { return entries_.begin(); }
inline Dictionary::const_iterator Dictionary::end() const noexcept { return entries_.end(); }
inline Dictionary::iterator Dictionary::begin() noexcept { return entries_.begin(); }
inline Dictionary::iterator Dictionary::end() noexcept { return entries_.end(); }
inline std::size_t Dictionary::size() const noexcept { return entries_.size(); }
inline bool Dictionary::empty() const noexcept { return entries_.empty(); }

// Printing for diagnostics and test output: an object as its compact PDF text
// (stream data and very long text shortened), an id as "12 0 R", an error as its message.
std::ostream& operator<<(std::ostream& os, const Object& object);
std::ostream& operator<<(std::ostream& os, const ObjectId& id);
std::ostream& operator<<(std::ostream& os, const CosError& error);

// Shared immutable objects handed out by documents.
using ObjectRef = std::shared_ptr<const Object>;

inline ObjectRef make_ref(Object o) { return std::make_shared<const Object>(std::move(o)); }

// ---------------------------------------------------------------------------
// Free helpers

// The bytes of the array's Name elements in order; other elements are skipped.
std::vector<std::string> array_names(const Array& array);
// as_integer() of the elements in order; elements that do not read as integers are skipped.
std::vector<std::int64_t> array_integers(const Array& array);
// The items of an array object, each copied as stored (references are not followed);
// nothing when there is no object or it is not an array. The object itself is
// expected already resolved.
std::optional<Array> resolved_array_items(const Object* object);

// The PDF text string for a UTF-8 text: the bytes themselves when all are printable
// ASCII, TAB, LF or CR, else FE FF and UTF-16BE. Invalid UTF-8 input reads as U+FFFD.
PdfString encode_text_string(std::string_view utf8_text);
// The UTF-8 text a PDF text string's bytes stand for (UTF-16BE with BOM, UTF-8 with
// BOM, bare UTF-8, or PDFDocEncoding).
std::string decode_text_string(base::ByteView bytes);
std::string decode_text_string(std::string_view bytes);

// Page numbers as letters (a..z, aa..zz, ...) and lowercase roman numerals, or
// nothing when the result would exceed min(cap, 1024) bytes.
std::optional<std::string> page_label_letters(std::uint64_t n, std::size_t cap);
std::optional<std::string> to_roman(std::uint64_t n, std::size_t cap);

}  // namespace zantorel::cos

template <>
struct std::hash<zantorel::cos::ObjectId> {
    std::size_t operator()(const zantorel::cos::ObjectId& id) const noexcept {
        return std::hash<std::uint64_t>()((std::uint64_t(id.number) << 16) | id.generation);
    }
};
