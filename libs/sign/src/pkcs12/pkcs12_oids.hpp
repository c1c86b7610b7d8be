// What the PKCS #12 reader, writer and password-based schemes share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/sign/algorithms.hpp"

namespace zantorel::sign::pkcs12 {

inline constexpr std::string_view kDataOid = "1.2.840.113549.1.7.1";
inline constexpr std::string_view kEncryptedDataOid = "1.2.840.113549.1.7.6";
inline constexpr std::string_view kKeyBagOid = "1.2.840.113549.1.12.10.1.1";
inline constexpr std::string_view kShroudedKeyBagOid = "1.2.840.113549.1.12.10.1.2";
inline constexpr std::string_view kCertBagOid = "1.2.840.113549.1.12.10.1.3";
inline constexpr std::string_view kX509CertificateOid = "1.2.840.113549.1.9.22.1";
inline constexpr std::string_view kFriendlyNameOid = "1.2.840.113549.1.9.20";
inline constexpr std::string_view kLocalKeyIdOid = "1.2.840.113549.1.9.21";

// SHA-1, SHA-224, SHA-256, SHA-384 and SHA-512: the digests of MACs and derivations.
inline bool derivation_digest(DigestAlgorithm digest) {
    switch (digest.id()) {
        case DigestAlgorithm::Sha1:
        case DigestAlgorithm::Sha224:
        case DigestAlgorithm::Sha256:
        case DigestAlgorithm::Sha384:
        case DigestAlgorithm::Sha512: return true;
        default: return false;
    }
}

// The OID of the first element, none when there is none; a first element that isn't an
// OID is the reader's error.
inline SignResult<std::optional<std::string>> first_oid(const std::vector<DerElement>& elements) {
    if (elements.empty()) return std::optional<std::string>();
    auto oid = read_der_oid(elements.front());
    if (!oid) return std::unexpected(oid.error());
    return std::optional<std::string>(std::move(*oid));
}

}  // namespace zantorel::sign::pkcs12
