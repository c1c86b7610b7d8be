#include <array>
#include <cstdio>
#include <cstdlib>

#include "zantorel/crypt/primitives.hpp"
#include "zantorel/sign/algorithms.hpp"

namespace zantorel::sign {

namespace {

struct DigestInfoRow {
    std::string_view name;
    std::string_view oid;
    std::string_view platform_name;
    std::size_t length;
};

constexpr std::array<DigestInfoRow, DigestAlgorithm::kCount> kDigests = {{
    {"SHA-1", "1.3.14.3.2.26", "SHA1", 20},
    {"SHA-224", "2.16.840.1.101.3.4.2.4", "SHA224", 28},
    {"SHA-256", "2.16.840.1.101.3.4.2.1", "SHA256", 32},
    {"SHA-384", "2.16.840.1.101.3.4.2.2", "SHA384", 48},
    {"SHA-512", "2.16.840.1.101.3.4.2.3", "SHA512", 64},
    {"SHA-512/224", "2.16.840.1.101.3.4.2.5", "SHA512-224", 28},
    {"SHA-512/256", "2.16.840.1.101.3.4.2.6", "SHA512-256", 32},
    {"SHA3-224", "2.16.840.1.101.3.4.2.7", "SHA3-224", 28},
    {"SHA3-256", "2.16.840.1.101.3.4.2.8", "SHA3-256", 32},
    {"SHA3-384", "2.16.840.1.101.3.4.2.9", "SHA3-384", 48},
    {"SHA3-512", "2.16.840.1.101.3.4.2.10", "SHA3-512", 64},
    {"RIPEMD-160", "1.3.36.3.2.1", "RIPEMD160", 20},
}};

struct CurveRow {
    std::string_view name;
    std::string_view oid;
    std::size_t width;
};

constexpr std::array<CurveRow, 6> kCurves = {{
    {"P-256", "1.2.840.10045.3.1.7", 32},
    {"P-384", "1.3.132.0.34", 48},
    {"P-521", "1.3.132.0.35", 66},
    {"brainpoolP256r1", "1.3.36.3.3.2.8.1.1.7", 32},
    {"brainpoolP384r1", "1.3.36.3.3.2.8.1.1.11", 48},
    {"brainpoolP512r1", "1.3.36.3.3.2.8.1.1.13", 64},
}};

using Scheme = SignatureAlgorithm::Scheme;
using D = DigestAlgorithm;

struct SignatureRow {
    std::string_view oid;
    Scheme scheme;
    DigestAlgorithm digest;
};

// Searched in this order, for reading and for writing.
constexpr SignatureRow kSignatureRows[] = {
    {"1.2.840.113549.1.1.5", Scheme::RsaPkcs1v15, D::Sha1},
    {"1.2.840.113549.1.1.14", Scheme::RsaPkcs1v15, D::Sha224},
    {"1.2.840.113549.1.1.11", Scheme::RsaPkcs1v15, D::Sha256},
    {"1.2.840.113549.1.1.12", Scheme::RsaPkcs1v15, D::Sha384},
    {"1.2.840.113549.1.1.13", Scheme::RsaPkcs1v15, D::Sha512},
    {"1.2.840.113549.1.1.15", Scheme::RsaPkcs1v15, D::Sha512_224},
    {"1.2.840.113549.1.1.16", Scheme::RsaPkcs1v15, D::Sha512_256},
    {"2.16.840.1.101.3.4.3.13", Scheme::RsaPkcs1v15, D::Sha3_224},
    {"2.16.840.1.101.3.4.3.14", Scheme::RsaPkcs1v15, D::Sha3_256},
    {"2.16.840.1.101.3.4.3.15", Scheme::RsaPkcs1v15, D::Sha3_384},
    {"2.16.840.1.101.3.4.3.16", Scheme::RsaPkcs1v15, D::Sha3_512},
    {"1.3.36.3.3.1.2", Scheme::RsaPkcs1v15, D::Ripemd160},
    {"1.2.840.10045.4.1", Scheme::Ecdsa, D::Sha1},
    {"1.2.840.10045.4.3.1", Scheme::Ecdsa, D::Sha224},
    {"1.2.840.10045.4.3.2", Scheme::Ecdsa, D::Sha256},
    {"1.2.840.10045.4.3.3", Scheme::Ecdsa, D::Sha384},
    {"1.2.840.10045.4.3.4", Scheme::Ecdsa, D::Sha512},
    {"2.16.840.1.101.3.4.3.9", Scheme::Ecdsa, D::Sha3_224},
    {"2.16.840.1.101.3.4.3.10", Scheme::Ecdsa, D::Sha3_256},
    {"2.16.840.1.101.3.4.3.11", Scheme::Ecdsa, D::Sha3_384},
    {"2.16.840.1.101.3.4.3.12", Scheme::Ecdsa, D::Sha3_512},
    // Plain ECDSA (raw r and s) of BSI TR-03111.
    {"0.4.0.127.0.7.1.1.4.1.1", Scheme::Ecdsa, D::Sha1},
    {"0.4.0.127.0.7.1.1.4.1.2", Scheme::Ecdsa, D::Sha224},
    {"0.4.0.127.0.7.1.1.4.1.3", Scheme::Ecdsa, D::Sha256},
    {"0.4.0.127.0.7.1.1.4.1.4", Scheme::Ecdsa, D::Sha384},
    {"0.4.0.127.0.7.1.1.4.1.5", Scheme::Ecdsa, D::Sha512},
    {"0.4.0.127.0.7.1.1.4.1.6", Scheme::Ecdsa, D::Ripemd160},
};

constexpr std::string_view kRsaSha256Oid = "1.2.840.113549.1.1.11";
constexpr std::string_view kEcdsaSha256Oid = "1.2.840.10045.4.3.2";

SignatureAlgorithm plain(Scheme scheme, std::optional<DigestAlgorithm> digest) {
    SignatureAlgorithm a;
    a.scheme = scheme;
    a.digest = digest;
    return a;
}

}  // namespace

std::optional<DigestAlgorithm> DigestAlgorithm::from_oid(std::string_view oid) {
    for (std::size_t i = 0; i < kDigests.size(); ++i)
        if (kDigests[i].oid == oid) return DigestAlgorithm(static_cast<Id>(i));
    return std::nullopt;
}

std::string_view DigestAlgorithm::name() const noexcept { return kDigests[id_].name; }
std::string_view DigestAlgorithm::oid() const noexcept { return kDigests[id_].oid; }
std::size_t DigestAlgorithm::length() const noexcept { return kDigests[id_].length; }

ByteVec DigestAlgorithm::digest(std::span<const ByteView> parts) const {
    // The twelve are all in the platform's default provider; a missing one would mean
    // a broken installation, and no digest at all must not pass for a match.
    auto d = crypt::digest(kDigests[id_].platform_name, parts);
    if (!d) {
        std::fprintf(stderr, "zantorel sign: the platform has no %s\n", kDigests[id_].platform_name.data());
        std::abort();
    }
    return std::move(*d);
}

std::string_view curve_name(EcCurve curve) noexcept { return kCurves[static_cast<std::size_t>(curve)].name; }
std::string_view curve_oid(EcCurve curve) noexcept { return kCurves[static_cast<std::size_t>(curve)].oid; }
std::size_t curve_component_width(EcCurve curve) noexcept { return kCurves[static_cast<std::size_t>(curve)].width; }

std::optional<EcCurve> curve_from_oid(std::string_view oid) {
    for (std::size_t i = 0; i < kCurves.size(); ++i)
        if (kCurves[i].oid == oid) return static_cast<EcCurve>(i);
    return std::nullopt;
}

SignResult<SignatureAlgorithm> SignatureAlgorithm::from_der(const DerElement& element) {
    auto children = read_children(element);
    if (!children) return std::unexpected(children.error());
    if (children->empty()) return std::unexpected(der_error("empty algorithm"));
    auto oid = read_der_oid((*children)[0]);
    if (!oid) return std::unexpected(oid.error());
    for (const SignatureRow& row : kSignatureRows)
        if (row.oid == *oid) return plain(row.scheme, row.digest);
    if (*oid == kEd25519Oid) return plain(Scheme::Ed25519, std::nullopt);
    if (*oid == kEcPublicKeyOid) return plain(Scheme::Ecdsa, std::nullopt);
    if (*oid == kRsaEncryptionOid) return plain(Scheme::RsaPkcs1v15, std::nullopt);
    if (*oid == kRsaPssOid) return read_pss_params(children->size() > 1 ? &(*children)[1] : nullptr);
    return std::unexpected(SignError::not_supported("signature algorithm " + *oid));
}

SignResult<DigestAlgorithm> read_pss_digest(const DerElement& element) {
    auto children = read_children(element);
    if (!children) return std::unexpected(children.error());
    if (children->empty()) return std::unexpected(der_error("PSS hash"));
    auto oid = read_der_oid((*children)[0]);
    if (!oid) return std::unexpected(oid.error());
    if (auto digest = DigestAlgorithm::from_oid(*oid)) return *digest;
    return std::unexpected(SignError::not_supported("digest " + *oid));
}

SignResult<SignatureAlgorithm> read_pss_params(const DerElement* params) {
    SignatureAlgorithm pss = plain(Scheme::RsaPss, DigestAlgorithm::Sha1);
    pss.salt_length = 20;
    pss.mgf1_digest = DigestAlgorithm::Sha1;
    if (!params || params->tag != der_tag::kSequence) return pss;
    auto fields = read_children(*params);
    if (!fields) return std::unexpected(fields.error());
    for (const DerElement& field : *fields) {
        if (field.tag == der_tag::context_constructed(0)) {
            auto inner = read_inner_element(field);
            if (!inner) return std::unexpected(inner.error());
            auto digest = read_pss_digest(*inner);
            if (!digest) return std::unexpected(digest.error());
            pss.digest = *digest;
        } else if (field.tag == der_tag::context_constructed(1)) {
            auto inner = read_inner_element(field);
            if (!inner) return std::unexpected(inner.error());
            auto mgf = read_children(*inner);
            if (!mgf) return std::unexpected(mgf.error());
            if (mgf->empty()) return std::unexpected(SignError::not_supported("PSS mask generation function other than MGF1"));
            auto oid = read_der_oid((*mgf)[0]);
            if (!oid) return std::unexpected(oid.error());
            if (*oid != kMgf1Oid)
                return std::unexpected(SignError::not_supported("PSS mask generation function other than MGF1"));
            if (mgf->size() < 2) return std::unexpected(der_error("MGF1 hash"));
            auto digest = read_pss_digest((*mgf)[1]);
            if (!digest) return std::unexpected(digest.error());
            pss.mgf1_digest = *digest;
        } else if (field.tag == der_tag::context_constructed(2)) {
            auto inner = read_inner_element(field);
            if (!inner) return std::unexpected(inner.error());
            auto salt = read_small_integer(*inner);
            if (!salt) return std::unexpected(salt.error());
            pss.salt_length = *salt;
        }
    }
    return pss;
}

ByteVec signature_algorithm_der(const KeyAlgorithm& key, DigestAlgorithm digest) {
    const bool rsa = key.kind() == KeyAlgorithm::Kind::Rsa;
    const Scheme scheme = rsa ? Scheme::RsaPkcs1v15 : Scheme::Ecdsa;
    std::string_view oid = rsa ? kRsaSha256Oid : kEcdsaSha256Oid;
    for (const SignatureRow& row : kSignatureRows) {
        if (row.scheme == scheme && row.digest == digest) {
            oid = row.oid;
            break;
        }
    }
    static constexpr Byte kNull[] = {der_tag::kNull, 0x00};
    return rsa ? der_algorithm_identifier(oid, ByteView(kNull)) : der_algorithm_identifier(oid);
}

}  // namespace zantorel::sign
