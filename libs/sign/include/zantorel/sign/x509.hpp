// X.509 certificates and names.
//
// Every certificate the program meets is held as one `Certificate`, read by
// `Certificate::from_der` in strict DER (RFC 5280 profile). The reader is lenient inside
// extensions: a damaged extension value is ignored rather than failing the
// certificate. Names are compared by their encodings only, never by their attributes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/sign/algorithms.hpp"
#include "zantorel/sign/der.hpp"

namespace zantorel::sign {

inline constexpr std::string_view kCommonNameOid = "2.5.4.3";
inline constexpr std::string_view kCountryOid = "2.5.4.6";
inline constexpr std::string_view kOrganizationOid = "2.5.4.10";
inline constexpr std::string_view kOrganizationalUnitOid = "2.5.4.11";
inline constexpr std::string_view kEmailOid = "1.2.840.113549.1.9.1";

// An X.509 Name.
struct DistinguishedName {
    // (OID, value) in encoding order, RDN by RDN; repeated OIDs are all kept.
    std::vector<std::pair<std::string, std::string>> attributes;
    // The whole Name element as read.
    ByteVec der;

    static SignResult<DistinguishedName> from_der(const DerElement& element);

    // Every value in order, joined by ", ".
    std::string full_text() const;
    std::optional<std::string> email() const;
    std::optional<std::string> common_name() const;
    std::optional<std::string> organization() const;
    // The short name: the first common name, else the first organisation, else every
    // value joined by ", ".
    std::string display_name() const;

    // The subject of a new self-signed identity from what the user typed: C (two ASCII
    // letters, upper-cased, else left out), O, OU, CN, e-mail, each trimmed and left out
    // when empty; one attribute per RDN in that order.
    static DistinguishedName for_new_identity(std::string_view common_name, std::string_view organization,
                                              std::string_view organizational_unit, std::string_view country,
                                              std::string_view email);

    friend bool operator==(const DistinguishedName&, const DistinguishedName&) = default;
};

// A Name under construction: its RDNs and attributes so far.
struct NameBuilder {
    std::vector<ByteVec> rdns;
    std::vector<std::pair<std::string, std::string>> attributes;

    // RDNs inside one SEQUENCE.
    DistinguishedName finish() const;
};

// Adds one RDN holding SEQUENCE { OID, value element }, and the pair (OID, text). The
// OID must be one of the program's constants.
void add_name_attribute(NameBuilder& name, std::string_view oid, ByteView value_element, std::string value_text);

// Key usage bits of RFC 5280 (bit n of the set is KeyUsage bit n).
namespace key_usage {
inline constexpr std::uint16_t kDigitalSignature = 1u << 0;
inline constexpr std::uint16_t kNonRepudiation = 1u << 1;
inline constexpr std::uint16_t kKeyEncipherment = 1u << 2;
inline constexpr std::uint16_t kDataEncipherment = 1u << 3;
inline constexpr std::uint16_t kKeyAgreement = 1u << 4;
inline constexpr std::uint16_t kKeyCertSign = 1u << 5;
inline constexpr std::uint16_t kCrlSign = 1u << 6;
inline constexpr std::uint16_t kEncipherOnly = 1u << 7;
inline constexpr std::uint16_t kDecipherOnly = 1u << 8;
}  // namespace key_usage

// A parsed certificate. It owns all its bytes and is copied freely; two records are
// equal exactly when their encodings are.
struct Certificate {
    ByteVec der;                  // the whole certificate
    ByteVec tbs;                  // tbsCertificate as encoded (what the issuer signed)
    ByteVec signature_algorithm;  // the outer signatureAlgorithm element as encoded
    ByteVec signature;            // signatureValue without its unused-bits octet
    ByteVec serial;               // the serialNumber's content octets as encoded
    // 0 for v1 (no version field), the value read otherwise, 2 when unreadable.
    std::uint64_t version = 0;
    DistinguishedName issuer;
    DistinguishedName subject;
    KeyAlgorithm public_key = KeyAlgorithm::unsupported({}, {});
    DerTime not_before;
    DerTime not_after;
    std::optional<std::uint16_t> key_usage;  // present when the extension was seen
    bool has_basic_constraints = false;
    bool is_ca = false;
    std::optional<std::uint32_t> path_len;
    // Present when the extension could be read; may be empty.
    std::optional<std::vector<std::string>> extended_key_usage;
    std::optional<ByteVec> subject_key_id;
    // Critical extensions outside the recognised set, in encoding order.
    std::vector<std::string> unrecognized_critical_extensions;

    static SignResult<Certificate> from_der(ByteView bytes);

    // Base64 in lines of 64 between the CERTIFICATE marker lines, line feeds only.
    std::string to_pem() const;
    // Upper-case hexadecimal, two digits per octet ("001FA0").
    std::string serial_hex() const;
    // The subject's display name.
    std::string subject_name() const;
    // Whether the signature verifies with the issuer's public key.
    bool is_signed_by(const Certificate& issuer) const;
    // Issuer and subject encodings equal, and the signature verifies with its own key.
    bool is_self_signed() const;
    // Issuer and subject encodings equal.
    bool is_self_issued() const { return issuer.der == subject.der; }
    // not_before ≤ time ≤ not_after.
    bool valid_at(const DerTime& time) const;

    friend bool operator==(const Certificate& a, const Certificate& b) { return a.der == b.der; }
};

// The subject of a certificate encoding without reading the rest; none on any failure.
std::optional<DistinguishedName> certificate_subject(ByteView bytes);

// Every certificate of a file: one DER certificate (when the first byte is 0x30), or
// the CERTIFICATE blocks of a PEM text in file order; other text and other blocks are
// passed over. At least one certificate, or the error.
SignResult<std::vector<Certificate>> read_certificates(ByteView bytes);

}  // namespace zantorel::sign
