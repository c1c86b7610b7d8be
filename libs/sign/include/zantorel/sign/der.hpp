// DER reading and writing, and the UTC times of certificates and signatures.
//
// The reader splits bytes into elements without copying: an element is a set of views
// into the caller's input and lives no longer than it. Each format walks its elements
// by hand and checks their tags itself; there is no schema layer. Object identifiers
// travel as dotted decimal text ("1.2.840.113549.1.1.11").
//
// Two modes: DER accepts definite lengths only; BER also accepts indefinite lengths on
// constructed elements and segmented OCTET STRINGs. Reading inside an element keeps
// the element's mode, so the mode chosen at the top governs a whole structure.
//
// Limits of the reader: length fields of at most four octets, 48 levels of indefinite
// lengths inside one another, 16 levels of OCTET STRING segments.
#pragma once

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/sign/error.hpp"

namespace zantorel::sign {

using base::Byte;
using base::ByteVec;
using base::ByteView;

// Identifier octets the toolkit meets.
namespace der_tag {
inline constexpr Byte kBoolean = 0x01;
inline constexpr Byte kInteger = 0x02;
inline constexpr Byte kBitString = 0x03;
inline constexpr Byte kOctetString = 0x04;
inline constexpr Byte kNull = 0x05;
inline constexpr Byte kOid = 0x06;
inline constexpr Byte kEnumerated = 0x0A;
inline constexpr Byte kUtf8String = 0x0C;
inline constexpr Byte kPrintableString = 0x13;
inline constexpr Byte kT61String = 0x14;
inline constexpr Byte kIa5String = 0x16;
inline constexpr Byte kUtcTime = 0x17;
inline constexpr Byte kGeneralizedTime = 0x18;
inline constexpr Byte kBmpString = 0x1E;
inline constexpr Byte kConstructedOctetString = 0x24;
inline constexpr Byte kSequence = 0x30;
inline constexpr Byte kSet = 0x31;
// [n] IMPLICIT primitive and [n] constructed (EXPLICIT or IMPLICIT SEQUENCE).
constexpr Byte context(unsigned n) { return static_cast<Byte>(0x80 | n); }
constexpr Byte context_constructed(unsigned n) { return static_cast<Byte>(0xA0 | n); }
}  // namespace der_tag

// One element as views into the input.
struct DerElement {
    Byte tag = 0;        // the identifier octet as read
    ByteView contents;   // the content octets (for an indefinite length: without the end mark)
    ByteView raw;        // identifier to last content octet (and the end mark)
    bool ber = false;    // read in BER mode; reading inside keeps the mode
};

struct DerRead {
    DerElement element;
    ByteView rest;  // the input after the element
};

// A UTC date and time; compared field by field in declaration order. Fields are kept
// as read (a month of 13 stays).
struct DerTime {
    std::uint32_t year = 0;
    std::uint32_t month = 0;
    std::uint32_t day = 0;
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
    std::uint32_t second = 0;

    friend auto operator<=>(const DerTime&, const DerTime&) = default;
};

// The octets of an OCTET STRING: a view of a primitive one, a joined copy of a
// segmented one.
class DerOctets {
public:
    explicit DerOctets(ByteView view) : view_(view) {}
    explicit DerOctets(ByteVec joined) : joined_(std::move(joined)) {}

    ByteView view() const noexcept { return joined_ ? ByteView(*joined_) : view_; }
    ByteVec to_vec() const { return ByteVec(view().begin(), view().end()); }

private:
    ByteView view_;
    std::optional<ByteVec> joined_;
};

// --- reading -------------------------------------------------------------------------

// A malformed-data error with the message; shared by every format of the toolkit.
SignError der_error(std::string message);

SignResult<DerRead> read_der_element(ByteView input, bool ber);
// One element that fills the input exactly, in DER or in BER mode.
SignResult<DerElement> parse_der_element(ByteView input);
SignResult<DerElement> parse_ber_element(ByteView input);
// The single element inside an element's contents (explicitly tagged fields).
SignResult<DerElement> read_inner_element(const DerElement& element);
// The elements of the contents, in order; the element's own tag is not checked.
SignResult<std::vector<DerElement>> read_children(const DerElement& element);
// The element when its tag is `tag`, else "{label}: expected tag 0x.., found 0x..".
SignResult<DerElement> expect_tag(const DerElement& element, Byte tag, std::string_view label);

SignResult<std::string> read_der_oid(const DerElement& element);
// A non-negative INTEGER of 1 to 9 octets; a nine-octet one must start with 0x00, so
// that the value fits in 64 bits.
SignResult<std::uint64_t> read_small_integer(const DerElement& element);
// The same rules for an ENUMERATED.
SignResult<std::uint64_t> read_small_enumerated(const DerElement& element);
// A BIT STRING without unused bits: the octets after the unused-bits octet.
SignResult<ByteView> read_bit_string(const DerElement& element);
SignResult<DerOctets> read_octet_string(const DerElement& element, std::string_view label);
// Text of a string type (UTF8, Printable, IA5, T61, BMP); none for any other tag.
std::optional<std::string> read_der_string(const DerElement& element);
SignResult<DerTime> read_der_time(const DerElement& element);
// None for none; otherwise the inner element of an explicit tag, read as a time.
SignResult<std::optional<DerTime>> read_explicit_time(const DerElement* element);

// --- writing -------------------------------------------------------------------------

ByteVec der_tlv(Byte tag, ByteView contents);
ByteVec der_sequence(std::initializer_list<ByteView> parts);
ByteVec der_sequence(std::span<const ByteVec> parts);
// SET OF: the encodings sorted bytewise, a prefix first.
ByteVec der_set(std::span<const ByteVec> parts);
// INTEGER from an unsigned big-endian magnitude.
ByteVec der_integer(ByteView magnitude);
ByteVec der_bit_string(ByteView bytes);
// OBJECT IDENTIFIER of a constant dotted text of the program; a malformed text is a
// programming error and stops the program. Texts from outside go through
// der_oid_checked.
ByteVec der_oid(std::string_view text);
SignResult<ByteVec> der_oid_checked(std::string_view text);
// SEQUENCE { OID, parameters } (the OID alone without parameters; no NULL is added).
ByteVec der_algorithm_identifier(std::string_view oid, std::optional<ByteView> parameters = std::nullopt);
// UTCTime for the years 1950 to 2049, GeneralizedTime otherwise.
ByteVec der_time(const DerTime& time);

// --- times ---------------------------------------------------------------------------

DerTime time_from_unix_seconds(std::int64_t seconds);
// Month and day are taken as they are, so out-of-range fields roll over.
DerTime time_add_seconds(const DerTime& time, std::int64_t seconds);
// A PDF date (D:YYYYMMDDHHmmSSOHH'mm') in UTC; none when the year is missing or 0 or
// a present field is not a number.
std::optional<DerTime> pdf_date_to_der_time(std::string_view text);

}  // namespace zantorel::sign
