#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "decimal.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/sign/der.hpp"

namespace zantorel::sign {

namespace {

void append_base128(ByteVec& out, std::uint64_t value) {
    Byte groups[10];
    int n = 0;
    do {
        groups[n++] = static_cast<Byte>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) out.push_back(static_cast<Byte>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

void append_two_digits(std::string& out, std::uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u", static_cast<unsigned>(value % 100));
    out += buf;
}

}  // namespace

ByteVec der_tlv(Byte tag, ByteView contents) {
    ByteVec out;
    out.reserve(contents.size() + 6);
    out.push_back(tag);
    const std::size_t length = contents.size();
    if (length < 0x80) {
        out.push_back(static_cast<Byte>(length));
    } else {
        Byte octets[sizeof(std::size_t)];
        int n = 0;
        for (std::size_t v = length; v != 0; v >>= 8) octets[n++] = static_cast<Byte>(v & 0xFF);
        out.push_back(static_cast<Byte>(0x80 | n));
        while (n > 0) out.push_back(octets[--n]);
    }
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

ByteVec der_sequence(std::initializer_list<ByteView> parts) {
    ByteVec contents;
    for (ByteView p : parts) contents.insert(contents.end(), p.begin(), p.end());
    return der_tlv(der_tag::kSequence, contents);
}

ByteVec der_sequence(std::span<const ByteVec> parts) {
    ByteVec contents;
    for (const ByteVec& p : parts) contents.insert(contents.end(), p.begin(), p.end());
    return der_tlv(der_tag::kSequence, contents);
}

ByteVec der_set(std::span<const ByteVec> parts) {
    std::vector<const ByteVec*> sorted;
    for (const ByteVec& p : parts) sorted.push_back(&p);
    // Lexicographic order puts a prefix before the longer encoding.
    std::ranges::sort(sorted, [](const ByteVec* a, const ByteVec* b) {
        return std::ranges::lexicographical_compare(ByteView(*a), ByteView(*b));
    });
    ByteVec contents;
    for (const ByteVec* p : sorted) contents.insert(contents.end(), p->begin(), p->end());
    return der_tlv(der_tag::kSet, contents);
}

ByteVec der_integer(ByteView magnitude) {
    while (!magnitude.empty() && magnitude[0] == 0) magnitude = magnitude.subspan(1);
    ByteVec contents;
    if (magnitude.empty() || magnitude[0] >= 0x80) contents.push_back(0);
    contents.insert(contents.end(), magnitude.begin(), magnitude.end());
    return der_tlv(der_tag::kInteger, contents);
}

ByteVec der_bit_string(ByteView bytes) {
    ByteVec contents;
    contents.reserve(bytes.size() + 1);
    contents.push_back(0);
    contents.insert(contents.end(), bytes.begin(), bytes.end());
    return der_tlv(der_tag::kBitString, contents);
}

SignResult<ByteVec> der_oid_checked(std::string_view text) {
    const std::vector<std::string_view> pieces = base::split_at_any(text, ".");
    const auto first = unsigned_decimal(pieces[0]);
    if (!first) return std::unexpected(der_error("invalid OID arc"));
    if (pieces.size() < 2) return std::unexpected(der_error("OID needs two arcs"));
    const auto second = unsigned_decimal(pieces[1]);
    if (!second) return std::unexpected(der_error("invalid OID arc"));
    if (*first > 2 || (*first < 2 && *second >= 40) || *second > std::numeric_limits<std::uint64_t>::max() - 80)
        return std::unexpected(der_error("invalid OID prefix"));
    ByteVec contents;
    append_base128(contents, 40 * *first + *second);
    for (std::size_t i = 2; i < pieces.size(); ++i) {
        const auto arc = unsigned_decimal(pieces[i]);
        if (!arc) return std::unexpected(der_error("invalid OID arc"));
        append_base128(contents, *arc);
    }
    return der_tlv(der_tag::kOid, contents);
}

ByteVec der_oid(std::string_view text) {
    auto encoded = der_oid_checked(text);
    if (!encoded) {
        std::fprintf(stderr, "zantorel sign: valid OID constant: %.*s\n", static_cast<int>(text.size()),
                     text.data());
        std::abort();
    }
    return std::move(*encoded);
}

ByteVec der_algorithm_identifier(std::string_view oid, std::optional<ByteView> parameters) {
    const ByteVec id = der_oid(oid);
    if (!parameters) return der_sequence({ByteView(id)});
    return der_sequence({ByteView(id), *parameters});
}

ByteVec der_time(const DerTime& time) {
    std::string text;
    const bool utc = time.year >= 1950 && time.year <= 2049;
    if (utc) {
        append_two_digits(text, time.year % 100);
    } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04u", static_cast<unsigned>(time.year));
        text += buf;
    }
    for (std::uint32_t field : {time.month, time.day, time.hour, time.minute, time.second}) append_two_digits(text, field);
    text += 'Z';
    return der_tlv(utc ? der_tag::kUtcTime : der_tag::kGeneralizedTime, base::as_bytes(text));
}

}  // namespace zantorel::sign
