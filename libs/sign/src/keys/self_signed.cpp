#include "zantorel/sign/new_identity.hpp"

#include "zantorel/sign/calendar.hpp"

namespace zantorel::sign {

namespace {

constexpr std::string_view kKeyUsageOid = "2.5.29.15";
constexpr std::string_view kSubjectKeyIdOid = "2.5.29.14";
constexpr std::string_view kExtendedKeyUsageOid = "2.5.29.37";
constexpr std::string_view kEmailProtectionOid = "1.3.6.1.5.5.7.3.4";
constexpr std::string_view kAuthenticDocumentsOid = "1.2.840.113583.1.1.5";

DerTime years_later(const DerTime& start, std::uint32_t years) {
    DerTime end = start;
    end.year += years;
    if (end.month == 2 && end.day > days_in_month(end.year, 2)) end.day = days_in_month(end.year, 2);
    return end;
}

ByteVec extension(std::string_view oid, bool critical, const ByteVec& value) {
    if (critical)
        return der_sequence({der_oid(oid), ByteVec{der_tag::kBoolean, 0x01, 0xFF}, der_tlv(der_tag::kOctetString, value)});
    return der_sequence({der_oid(oid), der_tlv(der_tag::kOctetString, value)});
}

}  // namespace

SignResult<Certificate> create_self_signed_certificate(const DistinguishedName& name, const PrivateKey& key,
                                                       const DerTime& start, std::uint32_t years, ByteView serial) {
    const DigestAlgorithm digest = key.public_key().kind() == KeyAlgorithm::Kind::EcP384 ? DigestAlgorithm::Sha384
                                                                                        : DigestAlgorithm::Sha256;
    const ByteVec algorithm = key.signature_algorithm(digest);
    const ByteVec spki = key.public_key().to_spki();
    const ByteVec key_id = DigestAlgorithm(DigestAlgorithm::Sha1).digest({ByteView(spki)});
    const ByteVec extensions = der_sequence({
        extension(kKeyUsageOid, true, ByteVec{der_tag::kBitString, 0x02, 0x06, 0xC0}),
        extension(kSubjectKeyIdOid, false, der_tlv(der_tag::kOctetString, key_id)),
        extension(kExtendedKeyUsageOid, false, der_sequence({der_oid(kEmailProtectionOid), der_oid(kAuthenticDocumentsOid)})),
    });
    const ByteVec tbs = der_sequence({
        der_tlv(der_tag::context_constructed(0), der_integer(ByteVec{2})),
        der_integer(serial),
        algorithm,
        name.der,
        der_sequence({der_time(start), der_time(years_later(start, years))}),
        name.der,
        spki,
        der_tlv(der_tag::context_constructed(3), extensions),
    });
    auto signature = key.sign(digest, tbs);
    if (!signature) return std::unexpected(signature.error());
    return Certificate::from_der(der_sequence({tbs, algorithm, der_bit_string(*signature)}));
}

}  // namespace zantorel::sign
