// New digital IDs: a self-signed certificate for a freshly made key, and the
// password-protected PKCS #12 file that keeps the identity.
#pragma once

#include "zantorel/sign/identity.hpp"

namespace zantorel::sign {

// Issued by its own subject and signed by the key; digitalSignature and
// nonRepudiation (critical), a subject key identifier, and the e-mail protection and
// document-signing purposes. Valid from `start` for `years` years (29 February
// ending in a common year gives 28 February). `serial` is a big-endian magnitude.
SignResult<Certificate> create_self_signed_certificate(const DistinguishedName& name, const PrivateKey& key,
                                                       const DerTime& start, std::uint32_t years, ByteView serial);

// PBES2 (PBKDF2-HMAC-SHA-256, AES-256-CBC) for the certificates and the shrouded key,
// an HMAC-SHA-256 MAC, 2048 iterations each, fresh salts and IVs every time. Only a
// key held in memory can be written.
SignResult<ByteVec> write_pkcs12(const SigningIdentity& identity, std::string_view password);

}  // namespace zantorel::sign
