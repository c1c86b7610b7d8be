#include "zantorel/cos/object.hpp"
#include "zantorel/cos/object_copy.hpp"

#include <cmath>
#include <limits>
#include <unordered_map>

#include "zantorel/base/util.hpp"

namespace zantorel::cos {

// ---------------------------------------------------------------------------
// ObjectId

std::string ObjectId::to_string() const {
    return std::to_string(number) + " " + std::to_string(generation) + " R";
}

// ---------------------------------------------------------------------------
// CosError

std::string CosError::message() const {
    switch (kind) {
        case Kind::NotPdf: return "not a PDF file (no %PDF- header)";
        case Kind::Syntax: return "syntax error at byte " + std::to_string(offset) + ": " + detail;
        case Kind::MissingObject: return "object " + std::to_string(object_number) + " is missing";
        case Kind::NotDictionary: return "object " + id.to_string() + " is not a dictionary";
        case Kind::Decode: return "stream data could not be decoded: " + detail;
        case Kind::PasswordRequired: return "the document is protected by a password";
        case Kind::WrongPassword: return "the password is incorrect";
        case Kind::UnsupportedSecurity: return "unsupported security: " + description;
        case Kind::LockPoisoned: return "internal lock poisoned";
        case Kind::ReadOnly: return "this document was opened read-only with a decode limit and cannot be saved";
    }
    return {};
}

namespace {
CosError make_error(CosError::Kind kind) {
    CosError e;
    e.kind = kind;
    return e;
}
}  // namespace

CosError CosError::not_pdf() { return make_error(Kind::NotPdf); }
CosError CosError::syntax(std::string message, std::uint64_t offset) {
    CosError e = make_error(Kind::Syntax);
    e.detail = std::move(message);
    e.offset = offset;
    return e;
}
CosError CosError::missing_object(std::uint32_t number) {
    CosError e = make_error(Kind::MissingObject);
    e.object_number = number;
    return e;
}
CosError CosError::not_dictionary(ObjectId id) {
    CosError e = make_error(Kind::NotDictionary);
    e.id = id;
    return e;
}
CosError CosError::decode(std::string message) {
    CosError e = make_error(Kind::Decode);
    e.detail = std::move(message);
    return e;
}
CosError CosError::password_required() { return make_error(Kind::PasswordRequired); }
CosError CosError::wrong_password() { return make_error(Kind::WrongPassword); }
CosError CosError::unsupported_security(std::string description) {
    CosError e = make_error(Kind::UnsupportedSecurity);
    e.description = std::move(description);
    return e;
}
CosError CosError::lock_poisoned() { return make_error(Kind::LockPoisoned); }
CosError CosError::read_only() { return make_error(Kind::ReadOnly); }

// ---------------------------------------------------------------------------
// Dictionary

namespace {
// For the short entry lists of nearly every dictionary: comparing each pair costs
// less than building an index.
bool has_repeated_key(const Dictionary::Entries& entries) {
    for (std::size_t i = 1; i < entries.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (entries[i].first == entries[j].first) return true;
    return false;
}
}  // namespace

Dictionary Dictionary::from_entries(Entries entries) {
    Dictionary d;
    if (entries.size() <= 16) {
        if (!has_repeated_key(entries)) {
            d.entries_ = std::move(entries);
            return d;
        }
        d.entries_.reserve(entries.size());
        for (auto& [k, v] : entries) d.set(std::move(k), std::move(v));
        return d;
    }
    d.entries_.reserve(entries.size());
    // Large inputs: index the keys so that building stays linear.
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(entries.size());
    for (auto& [k, v] : entries) {
        auto [it, inserted] = index.try_emplace(k, d.entries_.size());
        if (inserted)
            d.entries_.emplace_back(std::move(k), std::move(v));
        else
            d.entries_[it->second].second = std::move(v);
    }
    return d;
}

void Dictionary::append_unchecked(std::string key, Object value) {
    entries_.emplace_back(std::move(key), std::move(value));
}

const Object* Dictionary::get(std::string_view key) const {
    for (const auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

Object* Dictionary::get_mut(std::string_view key) {
    for (auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

void Dictionary::set(std::string key, Object value) {
    if (Object* existing = get_mut(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

std::optional<Object> Dictionary::remove(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            Object v = std::move(it->second);
            entries_.erase(it);
            return v;
        }
    }
    return std::nullopt;
}

bool Dictionary::contains_key(std::string_view key) const { return get(key) != nullptr; }

std::optional<std::int64_t> Dictionary::get_integer(std::string_view key) const {
    const Object* v = get(key);
    return v ? v->as_integer() : std::nullopt;
}

std::optional<std::string_view> Dictionary::get_name(std::string_view key) const {
    const Object* v = get(key);
    return v ? v->as_name() : std::nullopt;
}

std::optional<ObjectId> Dictionary::get_reference(std::string_view key) const {
    const Object* v = get(key);
    return v ? v->as_reference() : std::nullopt;
}

const Dictionary* Dictionary::get_dictionary(std::string_view key) const {
    const Object* v = get(key);
    return v ? v->as_dictionary() : nullptr;
}

const Array* Dictionary::get_array(std::string_view key) const {
    const Object* v = get(key);
    return v ? v->as_array() : nullptr;
}

bool operator==(const Dictionary& a, const Dictionary& b) { return a.entries_ == b.entries_; }

// ---------------------------------------------------------------------------
// Stream (construction; decoding lives in stream.cpp)

Stream Stream::make(Dictionary dict, base::ByteVec bytes) {
    Stream s;
    s.dict = std::move(dict);
    s.end = bytes.size();
    s.data = base::SharedBytes(std::move(bytes));
    return s;
}

Stream Stream::make(Dictionary dict, base::ByteView bytes) {
    return make(std::move(dict), base::ByteVec(bytes.begin(), bytes.end()));
}

Stream Stream::make(Dictionary dict, std::string_view bytes) {
    return make(std::move(dict), base::as_bytes(bytes));
}

Stream Stream::windowed(Dictionary dict, base::SharedBytes data, std::size_t start, std::size_t end) {
    Stream s;
    s.dict = std::move(dict);
    s.data = std::move(data);
    s.start = start;
    s.end = end;
    return s;
}

bool operator==(const Stream& a, const Stream& b) {
    if (!(a.dict == b.dict)) return false;
    auto ra = a.raw_data();
    auto rb = b.raw_data();
    return ra.size() == rb.size() && std::equal(ra.begin(), ra.end(), rb.begin());
}

// ---------------------------------------------------------------------------
// Object

std::string_view kind_name(ObjectKind kind) noexcept {
    switch (kind) {
        case ObjectKind::Null: return "null";
        case ObjectKind::Boolean: return "boolean";
        case ObjectKind::Integer: return "integer";
        case ObjectKind::Real: return "real";
        case ObjectKind::String: return "string";
        case ObjectKind::Name: return "name";
        case ObjectKind::Array: return "array";
        case ObjectKind::Dictionary: return "dictionary";
        case ObjectKind::Stream: return "stream";
        case ObjectKind::Reference: return "reference";
    }
    return "unknown";
}

std::optional<bool> Object::as_bool() const noexcept {
    if (auto* b = std::get_if<bool>(&value_)) return *b;
    return std::nullopt;
}

std::optional<std::int64_t> Object::as_integer() const noexcept {
    if (auto* i = std::get_if<std::int64_t>(&value_)) return *i;
    if (auto* d = std::get_if<double>(&value_)) {
        double v = *d;
        if (!std::isfinite(v) || std::trunc(v) != v) return std::nullopt;
        // 2^63 is exactly representable; anything at or above it saturates.
        if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
        if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(v);
    }
    return std::nullopt;
}

std::optional<double> Object::as_f64() const noexcept {
    if (auto* d = std::get_if<double>(&value_)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<std::string_view> Object::as_name() const noexcept {
    if (auto* n = std::get_if<Name>(&value_)) return std::string_view(n->bytes);
    return std::nullopt;
}

const PdfString* Object::as_string() const noexcept { return std::get_if<PdfString>(&value_); }
const Array* Object::as_array() const noexcept { return std::get_if<Array>(&value_); }

const Dictionary* Object::as_dictionary() const noexcept {
    if (auto* d = std::get_if<Dictionary>(&value_)) return d;
    if (auto* s = std::get_if<Stream>(&value_)) return &s->dict;
    return nullptr;
}

const Stream* Object::as_stream() const noexcept { return std::get_if<Stream>(&value_); }

std::optional<ObjectId> Object::as_reference() const noexcept {
    if (auto* r = std::get_if<ObjectId>(&value_)) return *r;
    return std::nullopt;
}

PdfString* Object::as_string_mut() noexcept { return std::get_if<PdfString>(&value_); }
Array* Object::as_array_mut() noexcept { return std::get_if<Array>(&value_); }
Dictionary* Object::as_dictionary_mut() noexcept {
    if (auto* d = std::get_if<Dictionary>(&value_)) return d;
    if (auto* s = std::get_if<Stream>(&value_)) return &s->dict;
    return nullptr;
}
Stream* Object::as_stream_mut() noexcept { return std::get_if<Stream>(&value_); }

namespace {

constexpr int kOwnedSizeDepth = 5;

std::uint64_t owned_size_at(const Object& o, const base::SharedBytes& file, int depth) noexcept;

std::uint64_t dict_values_size(const Dictionary& d, const base::SharedBytes& file, int depth) noexcept {
    std::uint64_t total = 0;
    for (const auto& [k, v] : d) total = base::saturating_add(total, owned_size_at(v, file, depth + 1));
    return total;
}

std::uint64_t owned_size_at(const Object& o, const base::SharedBytes& file, int depth) noexcept {
    if (depth >= kOwnedSizeDepth) return 0;
    switch (o.kind()) {
        case ObjectKind::String: return o.as_string()->bytes.size();
        case ObjectKind::Array: {
            std::uint64_t total = 0;
            for (const auto& e : *o.as_array()) total = base::saturating_add(total, owned_size_at(e, file, depth + 1));
            return total;
        }
        case ObjectKind::Dictionary: return dict_values_size(*o.as_dictionary(), file, depth);
        case ObjectKind::Stream: {
            const Stream& s = *o.as_stream();
            std::uint64_t total = 0;
            if (!s.data.same_buffer(file)) total = s.raw_data().size();
            return base::saturating_add(total, dict_values_size(s.dict, file, depth));
        }
        default: return 0;
    }
}

}  // namespace

std::uint64_t Object::owned_size(const base::SharedBytes& file_buffer) const noexcept {
    return owned_size_at(*this, file_buffer, 0);
}

bool operator==(const Object& a, const Object& b) { return a.value_ == b.value_; }

// ---------------------------------------------------------------------------
// Array readers

std::vector<std::string> array_names(const Array& array) {
    std::vector<std::string> out;
    for (const auto& e : array)
        if (auto n = e.as_name()) out.emplace_back(*n);
    return out;
}

std::vector<std::int64_t> array_integers(const Array& array) {
    std::vector<std::int64_t> out;
    for (const auto& e : array)
        if (auto i = e.as_integer()) out.push_back(*i);
    return out;
}

std::optional<Array> resolved_array_items(const Object* object) {
    if (!object) return std::nullopt;
    const Array* array = object->as_array();
    if (!array) return std::nullopt;
    return *array;
}

std::optional<Dictionary> clone_object_dictionary(const Object* object) {
    const Dictionary* dict = object ? object->as_dictionary() : nullptr;
    if (!dict) return std::nullopt;
    return *dict;
}

// ---------------------------------------------------------------------------
// Page-label numbers

namespace {
constexpr std::size_t kLabelBudget = 1024;
}

std::optional<std::string> page_label_letters(std::uint64_t n, std::size_t cap) {
    const std::size_t budget = std::min(cap, kLabelBudget);
    const std::uint64_t k = n == 0 ? 0 : n - 1;
    const std::uint64_t repeat = k / 26 + 1;
    if (repeat > budget) return std::nullopt;
    return std::string(static_cast<std::size_t>(repeat), static_cast<char>('a' + k % 26));
}

std::optional<std::string> to_roman(std::uint64_t n, std::size_t cap) {
    static constexpr std::pair<std::uint64_t, std::string_view> kNumerals[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},   {4, "iv"},  {1, "i"},
    };
    const std::size_t budget = std::min(cap, kLabelBudget);
    std::string out;
    for (const auto& [value, numeral] : kNumerals) {
        const std::uint64_t count = n / value;
        n %= value;
        if (count == 0) continue;
        const std::uint64_t needed = base::saturating_mul(count, numeral.size());
        if (needed > budget - out.size()) return std::nullopt;
        for (std::uint64_t i = 0; i < count; ++i) out += numeral;
    }
    return out;
}

}  // namespace zantorel::cos
