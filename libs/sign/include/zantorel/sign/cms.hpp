// CMS SignedData (RFC 5652) as PDF signatures, document timestamps and timestamp tokens
// carry it: read into records, the signer's signature checked with a certificate's key,
// and the signer's certificate found among those that travel with it; and the
// SignedData of a new signature, written in DER.
//
// The reader is lenient where other signers write BER (indefinite lengths, segmented
// OCTET STRINGs) and says so in fixed English notes. It reads only what validation
// needs; the caller compares the content digest and judges certificates.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/sign/private_key.hpp"
#include "zantorel/sign/verify.hpp"
#include "zantorel/sign/x509.hpp"

namespace zantorel::sign {

inline constexpr std::string_view kSignedDataOid = "1.2.840.113549.1.7.2";
inline constexpr std::string_view kDataOid = "1.2.840.113549.1.7.1";
inline constexpr std::string_view kTimestampTokenAttributeOid = "1.2.840.113549.1.9.16.2.14";
inline constexpr std::string_view kContentTypeAttributeOid = "1.2.840.113549.1.9.3";
inline constexpr std::string_view kMessageDigestAttributeOid = "1.2.840.113549.1.9.4";
inline constexpr std::string_view kSigningCertificateV2AttributeOid = "1.2.840.113549.1.9.16.2.47";

inline constexpr std::string_view kBerNote =
    "The signature is BER-encoded (indefinite lengths) rather than DER; it was read leniently.";
inline constexpr std::string_view kSegmentedContentNote =
    "The signed content is a constructed (segmented) OCTET STRING, as BER allows; it was read anyway.";
inline constexpr std::string_view kSha1Note =
    "This signature uses SHA-1, a weak hash algorithm: collisions in it have been demonstrated. It still validates "
    "because many documents signed years ago use it, but it should not be relied on.";
inline constexpr std::string_view kRipemd160Note =
    "This signature uses RIPEMD-160, a legacy 160-bit hash algorithm that is no longer recommended for signatures. It "
    "still validates, but it should not be relied on.";
inline constexpr std::string_view kDifferentHashesNote =
    "The signature algorithm and the SignerInfo's digest algorithm name different hashes; the signature was made with "
    "the SignerInfo's.";

struct IssuerAndSerialNumber {
    ByteVec issuer;  // the whole issuer Name encoding
    ByteVec serial;  // the serialNumber's contents, a leading 00 kept

    friend bool operator==(const IssuerAndSerialNumber&, const IssuerAndSerialNumber&) = default;
};

struct SubjectKeyIdentifier {
    ByteVec key_id;  // the contents of the sid element

    friend bool operator==(const SubjectKeyIdentifier&, const SubjectKeyIdentifier&) = default;
};

using SignerIdentifier = std::variant<IssuerAndSerialNumber, SubjectKeyIdentifier>;

struct SignerInfo {
    SignatureAlgorithm signature_algorithm;
    ByteVec signature;
    SignerIdentifier sid;
    DigestAlgorithm digest_algorithm = DigestAlgorithm::Sha256;
    // The signed attributes as the SET the signature covers (identifier 0x31).
    std::optional<ByteVec> signed_attributes;
    std::optional<ByteVec> message_digest;
    std::optional<std::string> content_type;
    std::optional<DerTime> signing_time;
    // The whole encoding of the first id-aa-timeStampToken value.
    std::optional<ByteVec> timestamp_token;
    bool has_timestamp_attribute = false;
    // The eContentType of the SignedData the signer belongs to, which a contentType
    // attribute must name; none when it could not be read.
    std::optional<std::string> encapsulated_content_type;
};

struct SignedData {
    SignerInfo signer;                      // the first SignerInfo
    std::vector<Certificate> certificates;  // those that read, in their order
    Notes notes;                            // the BER and segmented-content notes
    std::optional<ByteVec> content;         // eContent; none for a detached signature
};

// A ContentInfo holding SignedData; bytes after the first element are ignored.
SignResult<SignedData> parse_signed_data(ByteView bytes);

// Whether the signer's signature verifies with the certificate's key. The content
// digest (made with the SignerInfo's digest algorithm) counts only without signed
// attributes; signed attributes must carry a messageDigest and, when they carry a
// contentType, name the eContentType. Notes are appended only on success.
SignResult<bool> verify_signer(const SignerInfo& signer, const Certificate& certificate, ByteView content_digest,
                               Notes& notes);
SignResult<bool> verify_signer_quiet(const SignerInfo& signer, const Certificate& certificate, ByteView content_digest);

// The first certificate of the SignedData that the sid names.
const Certificate* find_signer_certificate(const SignedData& signed_data);
// The same from the bytes; none when they can't be read or nothing matches.
std::optional<Certificate> cms_signer_certificate(ByteView bytes);
// The certificates carried; empty when the bytes can't be read.
std::vector<Certificate> cms_certificates(ByteView bytes);

// --- building ------------------------------------------------------------------------

// Attribute ::= SEQUENCE { type, SET { value } } with the one value given in DER.
ByteVec der_attribute(std::string_view type_oid, ByteView value);

// The DER ContentInfo of a new SignedData: one signer identified by issuer and serial,
// signed attributes contentType, messageDigest (the caller's digest of the content,
// made with `digest_algorithm`) and signingCertificateV2 (no signingTime), signed by
// the key; the signer's certificate then each chain certificate that differs from it,
// in order. `content`, when given, is encapsulated; a PDF signature is detached.
// `content_type` is a dotted OID constant of the program. Fails only when the key
// can't sign with the digest algorithm (SHA-256, SHA-384 and SHA-512 can).
SignResult<ByteVec> build_signed_data(const PrivateKey& key, const Certificate& certificate,
                                      std::span<const Certificate> chain, DigestAlgorithm digest_algorithm,
                                      std::string_view content_type, std::optional<ByteView> content,
                                      ByteView digest);

// The ContentInfo again, its first signer given the timestamp token as an unsigned
// attribute (id-aa-timeStampToken); signed attributes and signature stay byte for
// byte. The input must be DER, with a signer that has signed attributes.
SignResult<ByteVec> add_timestamp_token(ByteView content_info, ByteView token);

}  // namespace zantorel::sign
