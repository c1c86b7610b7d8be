// The neutral object model the document inspector reads: the same ten kinds of
// PDF objects whichever object reader produced them. Objects are shared and
// immutable; an object handed out twice for the same object number is the same
// pointer, so pointer identity stands for "the same stored object".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/render/types.hpp"

namespace zantorel::render {

class SObject;
using SObjectPtr = std::shared_ptr<const SObject>;

struct SName {
    std::string bytes;
};

struct SString {
    std::string bytes;
    bool hex = false;
};

using SArray = std::vector<SObjectPtr>;

// Entries in insertion order; a lookup answers with the first equal key.
class SDict {
public:
    std::vector<std::pair<std::string, SObjectPtr>> entries;

    // Nothing when the key is absent; entries are never resolved.
    const SObjectPtr* find(std::string_view key) const noexcept;
    SObjectPtr get(std::string_view key) const;
    bool has(std::string_view key) const noexcept { return find(key) != nullptr; }
};

struct SStream {
    SDict dict;
    // Length of the data as stored in the file (filters not undone). Held apart,
    // so that a stream is no larger than a string and every object stays small.
    std::shared_ptr<const std::function<std::uint64_t()>> stored_length;
};

enum class SKind : std::uint8_t { Null, Boolean, Integer, Real, Name, String, Array, Dictionary, Stream, Reference };

class SObject {
public:
    using Value = std::variant<std::monostate, bool, std::int64_t, float, SName, SString, SArray, SDict, SStream, ObjectId>;

    SObject() = default;
    explicit SObject(Value v) : value(std::move(v)) {}

    Value value;

    SKind kind() const noexcept { return static_cast<SKind>(value.index()); }
    bool is_null() const noexcept { return kind() == SKind::Null; }

    std::optional<bool> as_bool() const noexcept;
    std::optional<std::int64_t> as_integer() const noexcept;  // Integer only
    std::optional<float> as_number() const noexcept;         // Integer or Real, as a 32-bit float
    const std::string* as_name() const noexcept;              // a name's bytes
    const SString* as_string() const noexcept;
    const SArray* as_array() const noexcept;
    // A dictionary, or a stream's dictionary.
    const SDict* as_dict() const noexcept;
    const SStream* as_stream() const noexcept;
    std::optional<ObjectId> as_reference() const noexcept;
};

// A walk over a long document holds a million objects or more: an object and its
// shared count fit one 64-byte allocation.
static_assert(sizeof(SObject) <= 48);

SObjectPtr make_sobject(SObject::Value v);

}  // namespace zantorel::render
