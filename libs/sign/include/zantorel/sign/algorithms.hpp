// The vocabulary of digests, public keys and signature algorithms shared by the whole
// signing library, and the AlgorithmIdentifier written for a new signature.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "zantorel/sign/der.hpp"

namespace zantorel::sign {

// One of the twelve digests.
class DigestAlgorithm {
public:
    enum Id : std::uint8_t {
        Sha1,
        Sha224,
        Sha256,
        Sha384,
        Sha512,
        Sha512_224,
        Sha512_256,
        Sha3_224,
        Sha3_256,
        Sha3_384,
        Sha3_512,
        Ripemd160,
    };
    static constexpr std::size_t kCount = 12;

    constexpr DigestAlgorithm(Id id) noexcept : id_(id) {}  // NOLINT: implicit on purpose

    // Exact comparison with the twelve dotted OIDs.
    static std::optional<DigestAlgorithm> from_oid(std::string_view oid);

    constexpr Id id() const noexcept { return id_; }
    // "SHA-1", "SHA-256", "SHA-512/224", "SHA3-256", "RIPEMD-160", ...
    std::string_view name() const noexcept;
    std::string_view oid() const noexcept;
    // The digest length in bytes.
    std::size_t length() const noexcept;

    ByteVec digest(std::span<const ByteView> parts) const;
    ByteVec digest(std::initializer_list<ByteView> parts) const {
        return digest(std::span<const ByteView>(parts.begin(), parts.size()));
    }

    friend constexpr bool operator==(DigestAlgorithm, DigestAlgorithm) = default;

private:
    Id id_;
};

// The six curves of ECDSA keys.
enum class EcCurve : std::uint8_t { P256, P384, P521, BrainpoolP256r1, BrainpoolP384r1, BrainpoolP512r1 };

std::string_view curve_name(EcCurve curve) noexcept;  // "P-256", "brainpoolP512r1", ...
std::string_view curve_oid(EcCurve curve) noexcept;
// The width of r or s in bytes.
std::size_t curve_component_width(EcCurve curve) noexcept;
std::optional<EcCurve> curve_from_oid(std::string_view oid);

inline constexpr std::string_view kRsaEncryptionOid = "1.2.840.113549.1.1.1";
inline constexpr std::string_view kEcPublicKeyOid = "1.2.840.10045.2.1";
inline constexpr std::string_view kEd25519Oid = "1.3.101.112";
inline constexpr std::string_view kRsaPssOid = "1.2.840.113549.1.1.10";
inline constexpr std::string_view kMgf1Oid = "1.2.840.113549.1.1.8";

// The public key of a certificate or of a signing key, by algorithm, with its key
// material. Point and Ed25519 bytes are checked when the key is first used.
class KeyAlgorithm {
public:
    enum class Kind : std::uint8_t {
        Rsa,
        EcP256,
        EcP384,
        EcP521,
        EcBrainpoolP256r1,
        EcBrainpoolP384r1,
        EcBrainpoolP512r1,
        Ed25519,
        Unsupported,
    };

    // Modulus and exponent big-endian, each with at most one leading zero byte removed.
    static KeyAlgorithm rsa(ByteVec modulus, ByteVec exponent);
    // The SEC1 point bytes exactly as stored.
    static KeyAlgorithm ec(EcCurve curve, ByteVec point);
    static KeyAlgorithm ed25519(ByteVec key);
    // A key the toolkit cannot use: its description ("public key algorithm {oid}",
    // "elliptic curve {oid}", "elliptic curve ?") and the whole SubjectPublicKeyInfo.
    static KeyAlgorithm unsupported(std::string description, ByteVec spki);

    // Reads a SubjectPublicKeyInfo element.
    static SignResult<KeyAlgorithm> from_spki(const DerElement& element);
    // The SubjectPublicKeyInfo encoding.
    ByteVec to_spki() const;
    // The contents of the subjectPublicKey BIT STRING; empty when it can't be had.
    ByteVec subject_public_key() const;

    Kind kind() const noexcept;
    // "RSA {bits}-bit", "ECDSA P-256", "Ed25519", "unsupported ({description})".
    std::string name() const;

    // Rsa only.
    const ByteVec& modulus() const noexcept { return bytes_; }
    const ByteVec& exponent() const noexcept { return exponent_; }
    // EC variants: the point bytes; Ed25519: the key bytes.
    const ByteVec& key_bytes() const noexcept { return bytes_; }
    std::optional<EcCurve> curve() const noexcept { return curve_; }
    // Unsupported only.
    const std::string& description() const noexcept { return description_; }
    const ByteVec& spki() const noexcept { return bytes_; }

    friend bool operator==(const KeyAlgorithm&, const KeyAlgorithm&) = default;

private:
    KeyAlgorithm() = default;

    Kind kind_ = Kind::Unsupported;
    std::optional<EcCurve> curve_;
    ByteVec bytes_;     // modulus, point, Ed25519 key or SubjectPublicKeyInfo
    ByteVec exponent_;  // Rsa
    std::string description_;
};

// A parsed signature AlgorithmIdentifier.
struct SignatureAlgorithm {
    enum class Scheme : std::uint8_t { RsaPss, RsaPkcs1v15, Ecdsa, Ed25519 };

    Scheme scheme = Scheme::RsaPkcs1v15;
    // The named digest; for RsaPss the hash of its parameters. None leaves the digest
    // to the surrounding structure.
    std::optional<DigestAlgorithm> digest;
    // RsaPss only: the salt length (always present when read from a file; none accepts
    // any length) and the digest of the MGF1 mask.
    std::optional<std::uint64_t> salt_length;
    DigestAlgorithm mgf1_digest = DigestAlgorithm::Sha1;

    // Reads an AlgorithmIdentifier element (SEQUENCE { OID, parameters optional }).
    static SignResult<SignatureAlgorithm> from_der(const DerElement& element);

    friend bool operator==(const SignatureAlgorithm&, const SignatureAlgorithm&) = default;
};

// RSASSA-PSS-params, or their defaults (SHA-1, MGF1 with SHA-1, salt 20) when absent
// or not a SEQUENCE.
SignResult<SignatureAlgorithm> read_pss_params(const DerElement* params);
// A digest AlgorithmIdentifier inside PSS parameters.
SignResult<DigestAlgorithm> read_pss_digest(const DerElement& element);

// The AlgorithmIdentifier of a new signature by the key with the digest: PKCS #1 v1.5
// for an RSA key (with NULL parameters), ECDSA for every other key (without).
ByteVec signature_algorithm_der(const KeyAlgorithm& key, DigestAlgorithm digest);

}  // namespace zantorel::sign
