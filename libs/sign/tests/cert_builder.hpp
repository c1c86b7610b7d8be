// Certificates put together by hand from their parts, for the reader's edge cases.
// The signature is not a real one unless the caller signs the to-be-signed bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sign_test_util.hpp"
#include "zantorel/sign/der.hpp"

namespace zt_sign_test {

using namespace zantorel::sign;

inline ByteVec name_of(std::initializer_list<std::pair<std::string_view, ByteVec>> attributes) {
    std::vector<ByteVec> rdns;
    for (const auto& [oid, value] : attributes) {
        const ByteVec pair = der_sequence({ByteView(der_oid(oid)), ByteView(value)});
        rdns.push_back(der_set(std::span<const ByteVec>(&pair, 1)));
    }
    return der_sequence(std::span<const ByteVec>(rdns));
}

inline ByteVec utf8(std::string_view text) { return der_tlv(der_tag::kUtf8String, zantorel::base::as_bytes(text)); }
inline ByteVec printable(std::string_view text) {
    return der_tlv(der_tag::kPrintableString, zantorel::base::as_bytes(text));
}
inline ByteVec cn(std::string_view text) { return name_of({{"2.5.4.3", utf8(text)}}); }

inline ByteVec extension(std::string_view oid, std::optional<ByteVec> critical, const ByteVec& value) {
    const ByteVec id = der_oid(oid);
    const ByteVec octets = der_tlv(der_tag::kOctetString, value);
    if (!critical) return der_sequence({ByteView(id), ByteView(octets)});
    return der_sequence({ByteView(id), ByteView(*critical), ByteView(octets)});
}

// n definite-length SEQUENCEs inside one another, written without copying each level.
inline ByteVec nested_sequences(std::size_t n) {
    std::vector<std::size_t> lengths(n + 1, 0);  // size of the element at each depth, 0 below the last
    const auto header = [](std::size_t length) -> std::size_t {
        std::size_t octets = 0;
        for (std::size_t v = length; v != 0; v >>= 8) ++octets;
        return length < 0x80 ? 2 : 2 + octets;
    };
    for (std::size_t i = n; i-- > 0;) lengths[i] = header(lengths[i + 1]) + lengths[i + 1];
    ByteVec out;
    out.reserve(header(lengths[0]) + lengths[0]);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t length = lengths[i + 1];
        out.push_back(der_tag::kSequence);
        if (length < 0x80) {
            out.push_back(static_cast<Byte>(length));
        } else {
            std::vector<Byte> octets;
            for (std::size_t v = length; v != 0; v >>= 8) octets.insert(octets.begin(), static_cast<Byte>(v));
            out.push_back(static_cast<Byte>(0x80 | octets.size()));
            out.insert(out.end(), octets.begin(), octets.end());
        }
    }
    return out;
}

inline const ByteVec kTrue = {0x01, 0x01, 0xFF};

struct CertParts {
    std::optional<ByteVec> version = der_tlv(der_tag::context_constructed(0), der_integer(ByteVec{2}));
    ByteVec serial = der_integer(ByteVec{0x01});
    ByteVec inner_algorithm = der_algorithm_identifier("1.2.840.10045.4.3.2");
    ByteVec issuer = cn("Test CA");
    ByteVec validity = der_sequence({ByteView(der_time({2024, 1, 1, 0, 0, 0})), ByteView(der_time({2034, 1, 1, 0, 0, 0}))});
    ByteVec subject = cn("Test");
    ByteVec spki = der_sequence(
        {ByteView(der_algorithm_identifier("1.2.840.10045.2.1", ByteView(der_oid("1.2.840.10045.3.1.7")))),
         ByteView(der_bit_string(ByteVec(65, 0x04)))});
    std::vector<ByteVec> extensions;  // each an Extension; none: no [3] field
    std::vector<ByteVec> extra_fields;  // after the extensions
    ByteVec outer_algorithm = der_algorithm_identifier("1.2.840.10045.4.3.2");
    ByteVec signature = ByteVec(8, 0x5A);

    ByteVec tbs() const {
        std::vector<ByteVec> fields;
        if (version) fields.push_back(*version);
        fields.insert(fields.end(), {serial, inner_algorithm, issuer, validity, subject, spki});
        if (!extensions.empty())
            fields.push_back(der_tlv(der_tag::context_constructed(3), der_sequence(std::span<const ByteVec>(extensions))));
        fields.insert(fields.end(), extra_fields.begin(), extra_fields.end());
        return der_sequence(std::span<const ByteVec>(fields));
    }

    ByteVec build() const {
        const ByteVec t = tbs();
        return der_sequence({ByteView(t), ByteView(outer_algorithm), ByteView(der_bit_string(signature))});
    }
};

}  // namespace zt_sign_test
