// The private key of a signing identity and the signatures it makes for CMS SignedData
// and new certificates: RSA PKCS #1 v1.5 through the platform, ECDSA on P-256 and P-384
// with deterministic nonces (RFC 6979) over the platform's constant-time arithmetic, or a
// key kept outside the program (a certificate store) that signs on its own.
//
// Only SHA-256, SHA-384 and SHA-512 make new signatures. A key is immutable once made;
// copies share it, and its secrets are overwritten with zeros when the last copy goes.
#pragma once

#include <memory>

#include "zantorel/sign/algorithms.hpp"

namespace zantorel::sign {

// A key that stays outside the program and signs on request.
class ExternalSigner {
public:
    virtual ~ExternalSigner() = default;
    // The signature over the message in its final form (RSA bytes, ECDSA as DER).
    virtual SignResult<ByteVec> sign(DigestAlgorithm digest, ByteView message) const = 0;
};

class PrivateKey {
public:
    enum class Kind : std::uint8_t { Rsa, EcP256, EcP384, External };

    // A PKCS #8 PrivateKeyInfo of an RSA (2048 to 8192 bits), P-256 or P-384 key.
    static SignResult<PrivateKey> from_pkcs8(ByteView der);
    // A new RSA key of 2048, 3072 or 4096 bits.
    static SignResult<PrivateKey> generate_rsa(unsigned bits);
    // A new P-256 key from the system's random source.
    static SignResult<PrivateKey> generate_ec();
    // A key held elsewhere, with the public key of its certificate.
    static PrivateKey external(std::shared_ptr<const ExternalSigner> signer, KeyAlgorithm public_key);

    Kind kind() const noexcept;
    // Rsa with the modulus and exponent as stored; EC with the uncompressed point
    // computed from the scalar; for an external key its certificate's key.
    const KeyAlgorithm& public_key() const noexcept;
    // The DER the key was read from; empty for an external key.
    ByteView pkcs8() const noexcept;

    // The signature over the message with the digest (computed here, or by the
    // external signer): RSA bytes as long as the modulus, ECDSA as DER SEQUENCE {r, s}.
    SignResult<ByteVec> sign(DigestAlgorithm digest, ByteView message) const;
    // The AlgorithmIdentifier that names sign's signature.
    ByteVec signature_algorithm(DigestAlgorithm digest) const { return signature_algorithm_der(public_key(), digest); }

    struct State;

private:
    explicit PrivateKey(std::shared_ptr<const State> state) : state_(std::move(state)) {}
    friend SignResult<ByteVec> sign_prehashed(const PrivateKey& key, DigestAlgorithm digest, ByteView hash);

    std::shared_ptr<const State> state_;
};

// A key store's signature in CMS form: RSA unchanged; P-256 and P-384 from raw r and s
// (64 or 96 bytes) to DER.
SignResult<ByteVec> store_signature_to_der(const KeyAlgorithm& key, ByteView signature);

// The signature over a digest the caller computed with `digest`: RSA PKCS #1 v1.5 with
// that algorithm's DigestInfo, ECDSA as DER. A key store signs hashes this way; the
// external kind answers not supported.
SignResult<ByteVec> sign_prehashed(const PrivateKey& key, DigestAlgorithm digest, ByteView hash);

}  // namespace zantorel::sign
