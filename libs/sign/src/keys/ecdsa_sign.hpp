// ECDSA signing on P-256 and P-384 with the deterministic nonce of RFC 6979. The nonce
// is ours; the arithmetic on secrets (k·G, k⁻¹, s) goes through the platform's
// constant-time paths: its ladder or fixed-window multiplication, Fermat inversion with
// constant-time exponentiation, and its signing step given k⁻¹ and r.
#pragma once

#include <memory>
#include <optional>

#include "zantorel/crypt/secret.hpp"
#include "zantorel/sign/algorithms.hpp"

namespace zantorel::sign::ecdsa {

// The candidates for k of RFC 6979, section 3.2 (HMAC-DRBG with the message digest's
// HMAC), for a group order whose bit length is a multiple of 8.
class NonceGenerator {
public:
    // x: the private scalar as rlen bytes; digest: H(m), made with `hmac_digest`.
    NonceGenerator(ByteView order, ByteView x, DigestAlgorithm hmac_digest, ByteView digest);
    // The next k with 1 ≤ k < order, as rlen bytes.
    crypt::SecretBytes next();

private:
    void update(std::optional<Byte> separator, ByteView x, ByteView h);
    crypt::SecretBytes hmac(std::initializer_list<ByteView> parts) const;

    ByteVec order_;
    DigestAlgorithm hmac_digest_;
    crypt::SecretBytes k_, v_;
    bool first_ = true;
};

class SigningKey {
public:
    // None when the big-endian scalar is 0 or not below the curve's order.
    static std::optional<SigningKey> from_scalar(EcCurve curve, ByteView scalar);

    EcCurve curve() const noexcept;
    // 0x04 ‖ X ‖ Y.
    const ByteVec& public_point() const noexcept;
    // r ‖ s, each as wide as the order, over the digest (the nonce's HMAC uses
    // `digest_algorithm`); none when the platform fails.
    std::optional<ByteVec> sign(DigestAlgorithm digest_algorithm, ByteView digest) const;

    struct Impl;

private:
    explicit SigningKey(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

// SEQUENCE { INTEGER r, INTEGER s } of r ‖ s in minimal form.
ByteVec fixed_to_der(ByteView fixed);

}  // namespace zantorel::sign::ecdsa
