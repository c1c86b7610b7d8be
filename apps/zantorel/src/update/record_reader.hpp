// A strict reader of the update service's small JSON records (the envelope and the
// manifest): one JSON value and nothing but white space after it; an object with exactly
// the record's members in any order, or an array with the members' values in their
// declared order. Unknown, repeated and missing members, values of the wrong JSON type
// and numbers that don't fit their width are refused with a message that names the
// record, the member and the byte of the document where reading stopped.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zantorel::app::update {

enum class FieldType : std::uint8_t { String, Unsigned32, Unsigned64 };

struct FieldShape {
    std::string_view name;
    FieldType type;
};

struct RecordShape {
    std::string_view name;  // "Envelope", "Manifest"
    std::span<const FieldShape> fields;
};

// A string member's text, or an unsigned member's value.
using FieldValue = std::variant<std::string, std::uint64_t>;

// The record's values in declared order, or the reader's message.
std::expected<std::vector<FieldValue>, std::string> read_record(std::string_view document, const RecordShape& shape);

}  // namespace zantorel::app::update
