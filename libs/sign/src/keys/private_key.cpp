#include "zantorel/sign/private_key.hpp"
#include "zantorel/crypt/openssl_library.hpp"

#include "platform_ec.hpp"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <array>
#include <climits>

#include "ecdsa_sign.hpp"
#include "platform_ptr.hpp"
#include "zantorel/crypt/secret.hpp"

namespace zantorel::sign {

using Kind = PrivateKey::Kind;

struct PrivateKey::State {
    Kind kind = Kind::Rsa;
    KeyAlgorithm public_key = KeyAlgorithm::unsupported({}, {});
    crypt::SecretBytes pkcs8;
    Pkey rsa;
    std::optional<ecdsa::SigningKey> ec;
    std::shared_ptr<const ExternalSigner> external;
};

namespace {

constexpr std::string_view kP256Oid = "1.2.840.10045.3.1.7";
constexpr std::string_view kP384Oid = "1.3.132.0.34";
constexpr std::size_t kMinRsaBits = 2048;
constexpr std::size_t kMaxRsaBits = 8192;

ByteVec without_sign_byte(ByteView bytes) {
    if (bytes.size() > 1 && bytes[0] == 0) bytes = bytes.subspan(1);
    return ByteVec(bytes.begin(), bytes.end());
}

bool signs_new_signatures(DigestAlgorithm digest) {
    return digest == DigestAlgorithm::Sha256 || digest == DigestAlgorithm::Sha384 || digest == DigestAlgorithm::Sha512;
}

SignError unsupported_digest(DigestAlgorithm digest) {
    return SignError::not_supported(std::string(digest.name()) + " for new signatures");
}

// The platform's digest objects of the three signing digests, fetched once.
const EVP_MD* signing_md(DigestAlgorithm digest) {
    static const std::array<EVP_MD*, 3> fetched = [] {
        crypt::openssl().OPENSSL_init_crypto(0, nullptr);
        return std::array<EVP_MD*, 3>{crypt::openssl().EVP_MD_fetch(nullptr, "SHA256", nullptr), crypt::openssl().EVP_MD_fetch(nullptr, "SHA384", nullptr),
                                      crypt::openssl().EVP_MD_fetch(nullptr, "SHA512", nullptr)};
    }();
    switch (digest.id()) {
        case DigestAlgorithm::Sha256: return fetched[0];
        case DigestAlgorithm::Sha384: return fetched[1];
        case DigestAlgorithm::Sha512: return fetched[2];
        default: return nullptr;
    }
}

// --- RSA key pairs ---------------------------------------------------------------------

// An RSA parameter of the key, or null.
SecretBn rsa_param(const EVP_PKEY* key, const char* name) {
    BIGNUM* value = nullptr;
    if (crypt::openssl().EVP_PKEY_get_bn_param(key, name, &value) != 1) return SecretBn();
    return SecretBn(value);
}

// The pair's own consistency: two primes whose product is the modulus, the private
// exponent inverse to the public one modulo p − 1 and q − 1, and the CRT values.
bool rsa_pair_consistent(const EVP_PKEY* key) {
    const SecretBn n = rsa_param(key, OSSL_PKEY_PARAM_RSA_N), e = rsa_param(key, OSSL_PKEY_PARAM_RSA_E),
                   d = rsa_param(key, OSSL_PKEY_PARAM_RSA_D), p = rsa_param(key, OSSL_PKEY_PARAM_RSA_FACTOR1),
                   q = rsa_param(key, OSSL_PKEY_PARAM_RSA_FACTOR2), dp = rsa_param(key, OSSL_PKEY_PARAM_RSA_EXPONENT1),
                   dq = rsa_param(key, OSSL_PKEY_PARAM_RSA_EXPONENT2),
                   qinv = rsa_param(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
    if (rsa_param(key, OSSL_PKEY_PARAM_RSA_FACTOR3)) return false;  // more than two primes
    if (!n || !e || !d || !p || !q || !dp || !dq || !qinv) return false;
    const BnCtx ctx(crypt::openssl().BN_CTX_secure_new());
    const SecretBn t(crypt::openssl().BN_secure_new()), pm1(crypt::openssl().BN_secure_new()), qm1(crypt::openssl().BN_secure_new());
    if (!ctx || !t || !pm1 || !qm1) return false;
    const auto is_one = [&](const BIGNUM* v) { return crypt::openssl().BN_is_one(v) == 1; };
    bool ok = crypt::openssl().BN_is_odd(e.get()) && !crypt::openssl().BN_is_one(e.get()) && crypt::openssl().BN_mul(t.get(), p.get(), q.get(), ctx.get()) == 1 &&
              crypt::openssl().BN_cmp(t.get(), n.get()) == 0 && crypt::openssl().BN_sub(pm1.get(), p.get(), crypt::openssl().BN_value_one()) == 1 &&
              crypt::openssl().BN_sub(qm1.get(), q.get(), crypt::openssl().BN_value_one()) == 1 && !crypt::openssl().BN_is_zero(pm1.get()) && !crypt::openssl().BN_is_zero(qm1.get());
    ok = ok && crypt::openssl().BN_mod_mul(t.get(), d.get(), e.get(), pm1.get(), ctx.get()) == 1 && is_one(t.get());
    ok = ok && crypt::openssl().BN_mod_mul(t.get(), d.get(), e.get(), qm1.get(), ctx.get()) == 1 && is_one(t.get());
    ok = ok && crypt::openssl().BN_nnmod(t.get(), d.get(), pm1.get(), ctx.get()) == 1 && crypt::openssl().BN_cmp(t.get(), dp.get()) == 0;
    ok = ok && crypt::openssl().BN_nnmod(t.get(), d.get(), qm1.get(), ctx.get()) == 1 && crypt::openssl().BN_cmp(t.get(), dq.get()) == 0;
    ok = ok && crypt::openssl().BN_mod_mul(t.get(), qinv.get(), q.get(), p.get(), ctx.get()) == 1 && is_one(t.get());
    return ok;
}

// The reason the pair is refused, or none.
std::optional<std::string_view> rsa_refusal(const EVP_PKEY* key) {
    const int bits = crypt::openssl().EVP_PKEY_get_bits(key);
    if (bits < static_cast<int>(kMinRsaBits)) return "TooSmall";
    if (bits > static_cast<int>(kMaxRsaBits)) return "TooLarge";
    if (!rsa_pair_consistent(key)) return "Unspecified";
    return std::nullopt;
}

struct RsaLoad {
    Pkey key;
    std::string_view refusal;  // when there is no key
};

RsaLoad rsa_checked(Pkey key) {
    if (!key || crypt::openssl().EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return {Pkey(), "UnexpectedError"};
    if (auto refusal = rsa_refusal(key.get())) return {Pkey(), *refusal};
    return {std::move(key), {}};
}

RsaLoad rsa_from_pkcs8(ByteView der) {
    const unsigned char* p = der.data();
    PKCS8_PRIV_KEY_INFO* info = crypt::openssl().d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()));
    Pkey key;
    if (info) {
        key.reset(crypt::openssl().EVP_PKCS82PKEY(info));
        crypt::openssl().PKCS8_PRIV_KEY_INFO_free(info);
    }
    return rsa_checked(std::move(key));
}

RsaLoad rsa_from_rsa_private_key(ByteView der) {
    const unsigned char* p = der.data();
    return rsa_checked(Pkey(crypt::openssl().d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size()))));
}

// The key pair from the whole PKCS #8 input, else from the RSAPrivateKey alone; the
// second attempt's reason when both refuse.
SignResult<Pkey> load_rsa_pair(ByteView pkcs8, ByteView rsa_private_key) {
    if (pkcs8.size() <= static_cast<std::size_t>(LONG_MAX)) {
        RsaLoad whole = rsa_from_pkcs8(pkcs8);
        if (whole.key) return std::move(whole.key);
    }
    RsaLoad inner = rsa_from_rsa_private_key(rsa_private_key);
    crypt::openssl().ERR_clear_error();
    if (!inner.key) return std::unexpected(der_error("RSA private key: " + std::string(inner.refusal)));
    return std::move(inner.key);
}

// --- reading PKCS #8 -------------------------------------------------------------------

SignResult<std::shared_ptr<PrivateKey::State>> rsa_state(ByteView pkcs8, ByteView contents) {
    auto element = parse_der_element(contents);
    if (!element) return std::unexpected(element.error());
    auto parts = read_children(*element);
    if (!parts) return std::unexpected(parts.error());
    if (parts->size() < 3) return std::unexpected(der_error("RSAPrivateKey"));
    auto pair = load_rsa_pair(pkcs8, contents);
    if (!pair) return std::unexpected(pair.error());
    auto state = std::make_shared<PrivateKey::State>();
    state->kind = Kind::Rsa;
    state->public_key = KeyAlgorithm::rsa(without_sign_byte((*parts)[1].contents), without_sign_byte((*parts)[2].contents));
    state->rsa = std::move(*pair);
    return state;
}

// The curve from the AlgorithmIdentifier's parameters, else from the ECPrivateKey's
// [0] parameters.
SignResult<std::optional<std::string>> ec_curve_oid(const std::vector<DerElement>& algorithm,
                                                    const std::vector<DerElement>& ec_key) {
    if (algorithm.size() >= 2) {
        auto oid = read_der_oid(algorithm[1]);
        if (!oid) return std::unexpected(oid.error());
        return std::optional<std::string>(std::move(*oid));
    }
    for (const DerElement& child : ec_key) {
        if (child.tag != der_tag::context_constructed(0)) continue;
        auto inner = read_inner_element(child);
        if (!inner) return std::optional<std::string>();
        auto oid = read_der_oid(*inner);
        if (!oid) return std::optional<std::string>();
        return std::optional<std::string>(std::move(*oid));
    }
    return std::optional<std::string>();
}

SignResult<std::shared_ptr<PrivateKey::State>> ec_state(const std::vector<DerElement>& algorithm, ByteView contents) {
    auto element = parse_der_element(contents);
    if (!element) return std::unexpected(element.error());
    auto parts = read_children(*element);
    if (!parts) return std::unexpected(parts.error());
    if (parts->size() < 2) return std::unexpected(der_error("ECPrivateKey"));
    auto scalar = expect_tag((*parts)[1], der_tag::kOctetString, "EC private key");
    if (!scalar) return std::unexpected(scalar.error());
    auto curve_oid = ec_curve_oid(algorithm, *parts);
    if (!curve_oid) return std::unexpected(curve_oid.error());
    if (!*curve_oid) return std::unexpected(der_error("EC curve"));
    EcCurve curve;
    Kind kind;
    if (**curve_oid == kP256Oid) {
        curve = EcCurve::P256;
        kind = Kind::EcP256;
    } else if (**curve_oid == kP384Oid) {
        curve = EcCurve::P384;
        kind = Kind::EcP384;
    } else {
        return std::unexpected(SignError::not_supported("elliptic curve " + **curve_oid));
    }
    auto key = ecdsa::SigningKey::from_scalar(curve, scalar->contents);
    if (!key) return std::unexpected(der_error(std::string(curve_name(curve)) + " key"));
    auto state = std::make_shared<PrivateKey::State>();
    state->kind = kind;
    state->public_key = KeyAlgorithm::ec(curve, key->public_point());
    state->ec = std::move(*key);
    return state;
}

SignResult<ByteVec> rsa_sign(EVP_PKEY* key, DigestAlgorithm digest, ByteView message) {
    const MdCtx ctx(crypt::openssl().EVP_MD_CTX_new());
    std::size_t length = 0;
    const bool ok = ctx && crypt::openssl().EVP_DigestSignInit(ctx.get(), nullptr, signing_md(digest), nullptr, key) == 1 &&
                    crypt::openssl().EVP_DigestSign(ctx.get(), nullptr, &length, message.data(), message.size()) == 1;
    ByteVec signature(ok ? length : 0);
    if (!ok || crypt::openssl().EVP_DigestSign(ctx.get(), signature.data(), &length, message.data(), message.size()) != 1) {
        crypt::openssl().ERR_clear_error();
        return std::unexpected(SignError::signing("RSA signing failed"));
    }
    signature.resize(length);
    return signature;
}

SignResult<ByteVec> rsa_sign_hash(EVP_PKEY* key, DigestAlgorithm digest, ByteView hash) {
    const PkeyCtx ctx(crypt::openssl().EVP_PKEY_CTX_new(key, nullptr));
    std::size_t length = 0;
    const bool ok = ctx && crypt::openssl().EVP_PKEY_sign_init(ctx.get()) == 1 &&
                    crypt::openssl().EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1 &&
                    crypt::openssl().EVP_PKEY_CTX_set_signature_md(ctx.get(), signing_md(digest)) == 1 &&
                    crypt::openssl().EVP_PKEY_sign(ctx.get(), nullptr, &length, hash.data(), hash.size()) == 1;
    ByteVec signature(ok ? length : 0);
    if (!ok || crypt::openssl().EVP_PKEY_sign(ctx.get(), signature.data(), &length, hash.data(), hash.size()) != 1) {
        crypt::openssl().ERR_clear_error();
        return std::unexpected(SignError::signing("RSA signing failed"));
    }
    signature.resize(length);
    return signature;
}

SignResult<ByteVec> ec_sign_hash(const ecdsa::SigningKey& key, DigestAlgorithm digest, ByteView hash) {
    auto fixed = key.sign(digest, hash);
    if (!fixed) return std::unexpected(SignError::signing("ECDSA signing failed"));
    return ecdsa::fixed_to_der(*fixed);
}

// The ECPrivateKey and PrivateKeyInfo of a new P-256 key, each buffer cleansed as soon
// as the next one is made.
crypt::SecretBytes p256_pkcs8(ByteView scalar, ByteView point) {
    const crypt::SecretBytes version(der_integer(ByteVec{1}));
    const crypt::SecretBytes octets(der_tlv(der_tag::kOctetString, scalar));
    const crypt::SecretBytes bits(der_bit_string(point));
    const crypt::SecretBytes tagged(der_tlv(der_tag::context_constructed(1), bits.view()));
    const crypt::SecretBytes ec_private_key(der_sequence({version.view(), octets.view(), tagged.view()}));
    const ByteVec zero = der_integer(ByteVec{0});
    const ByteVec algorithm = der_sequence({ByteView(der_oid(kEcPublicKeyOid)), ByteView(der_oid(kP256Oid))});
    const crypt::SecretBytes wrapped(der_tlv(der_tag::kOctetString, ec_private_key.view()));
    return crypt::SecretBytes(der_sequence({ByteView(zero), ByteView(algorithm), wrapped.view()}));
}

}  // namespace

SignResult<PrivateKey> PrivateKey::from_pkcs8(ByteView der) {
    auto element = parse_der_element(der);
    if (!element) return std::unexpected(element.error());
    auto parts = read_children(*element);
    if (!parts) return std::unexpected(parts.error());
    if (parts->size() < 3) return std::unexpected(der_error("PrivateKeyInfo"));
    auto algorithm = read_children((*parts)[1]);
    if (!algorithm) return std::unexpected(algorithm.error());
    if (algorithm->empty()) return std::unexpected(der_error("key algorithm"));
    auto oid = read_der_oid((*algorithm)[0]);
    if (!oid) return std::unexpected(oid.error());
    auto key = expect_tag((*parts)[2], der_tag::kOctetString, "private key");
    if (!key) return std::unexpected(key.error());
    SignResult<std::shared_ptr<State>> state = std::unexpected(SignError::not_supported("private key algorithm " + *oid));
    if (*oid == kEcPublicKeyOid) state = ec_state(*algorithm, key->contents);
    else if (*oid == kRsaEncryptionOid) state = rsa_state(der, key->contents);
    if (!state) return std::unexpected(state.error());
    (*state)->pkcs8 = crypt::SecretBytes(der);
    return PrivateKey(std::move(*state));
}

SignResult<PrivateKey> PrivateKey::generate_rsa(unsigned bits) {
    if (bits != 2048 && bits != 3072 && bits != 4096)
        return std::unexpected(SignError::not_supported(std::to_string(bits) + "-bit RSA keys"));
    const Pkey pair(crypt::openssl().EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(bits)));
    if (!pair) {
        crypt::openssl().ERR_clear_error();
        return std::unexpected(SignError::signing("RSA key generation failed"));
    }
    PKCS8_PRIV_KEY_INFO* info = crypt::openssl().EVP_PKEY2PKCS8(pair.get());
    unsigned char* encoded = nullptr;
    const int length = info ? crypt::openssl().i2d_PKCS8_PRIV_KEY_INFO(info, &encoded) : -1;
    crypt::openssl().PKCS8_PRIV_KEY_INFO_free(info);
    if (length <= 0) {
        crypt::openssl().ERR_clear_error();
        return std::unexpected(SignError::signing("RSA key encoding failed"));
    }
    const crypt::SecretBytes pkcs8(ByteView(encoded, static_cast<std::size_t>(length)));
    crypt::openssl().CRYPTO_clear_free(encoded, static_cast<std::size_t>(length), __FILE__, __LINE__);
    return from_pkcs8(pkcs8.view());
}

SignResult<PrivateKey> PrivateKey::generate_ec() {
    for (;;) {
        auto drawn = crypt::try_random_bytes(32);
        if (!drawn) return std::unexpected(SignError::signing("no randomness: unexpected situation"));
        const crypt::SecretBytes scalar(std::move(*drawn));
        const auto key = ecdsa::SigningKey::from_scalar(EcCurve::P256, scalar.view());
        if (!key) continue;
        const crypt::SecretBytes pkcs8 = p256_pkcs8(scalar.view(), key->public_point());
        return from_pkcs8(pkcs8.view());
    }
}

PrivateKey PrivateKey::external(std::shared_ptr<const ExternalSigner> signer, KeyAlgorithm public_key) {
    auto state = std::make_shared<State>();
    state->kind = Kind::External;
    state->public_key = std::move(public_key);
    state->external = std::move(signer);
    return PrivateKey(std::move(state));
}

PrivateKey::Kind PrivateKey::kind() const noexcept { return state_->kind; }

const KeyAlgorithm& PrivateKey::public_key() const noexcept { return state_->public_key; }

ByteView PrivateKey::pkcs8() const noexcept { return state_->pkcs8.view(); }

SignResult<ByteVec> PrivateKey::sign(DigestAlgorithm digest, ByteView message) const {
    if (!signs_new_signatures(digest)) return std::unexpected(unsupported_digest(digest));
    switch (state_->kind) {
        case Kind::Rsa: return rsa_sign(state_->rsa.get(), digest, message);
        case Kind::EcP256:
        case Kind::EcP384: return ec_sign_hash(*state_->ec, digest, digest.digest({message}));
        case Kind::External: return state_->external->sign(digest, message);
    }
    return std::unexpected(SignError::signing("unknown key"));
}

SignResult<ByteVec> sign_prehashed(const PrivateKey& key, DigestAlgorithm digest, ByteView hash) {
    if (!signs_new_signatures(digest)) return std::unexpected(unsupported_digest(digest));
    const PrivateKey::State& state = *key.state_;
    switch (state.kind) {
        case Kind::Rsa: return rsa_sign_hash(state.rsa.get(), digest, hash);
        case Kind::EcP256:
        case Kind::EcP384: return ec_sign_hash(*state.ec, digest, hash);
        case Kind::External: break;
    }
    return std::unexpected(SignError::not_supported("signing a hash with an external key"));
}

SignResult<ByteVec> store_signature_to_der(const KeyAlgorithm& key, ByteView signature) {
    const auto ec_signature = [&](EcCurve curve) -> SignResult<ByteVec> {
        const std::size_t width = curve_component_width(curve);
        const auto invalid = [&] {
            return std::unexpected(SignError::signing("the key store returned an invalid " + std::string(curve_name(curve)) +
                                                      " signature: signature error"));
        };
        if (signature.size() != 2 * width) return invalid();
        const EcKey platform(crypt::openssl().EC_KEY_new_by_curve_name(curve_nid(curve)));
        if (!platform) return invalid();
        const BIGNUM* order = crypt::openssl().EC_GROUP_get0_order(crypt::openssl().EC_KEY_get0_group(platform.get()));
        const Bn r = bn_from(signature.data(), width), s = bn_from(signature.data() + width, width);
        if (!r || !s || crypt::openssl().BN_is_zero(r.get()) || crypt::openssl().BN_is_zero(s.get()) || crypt::openssl().BN_cmp(r.get(), order) >= 0 ||
            crypt::openssl().BN_cmp(s.get(), order) >= 0)
            return invalid();
        return ecdsa::fixed_to_der(signature);
    };
    switch (key.kind()) {
        case KeyAlgorithm::Kind::Rsa: return ByteVec(signature.begin(), signature.end());
        case KeyAlgorithm::Kind::EcP256: return ec_signature(EcCurve::P256);
        case KeyAlgorithm::Kind::EcP384: return ec_signature(EcCurve::P384);
        default: return std::unexpected(SignError::not_supported("signing with " + key.name() + " keys"));
    }
}

}  // namespace zantorel::sign
