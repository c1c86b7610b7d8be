// Signature checks by key: RSA through our padding checks, ECDSA on five curves and
// Ed25519 through the platform's arithmetic, brainpoolP512r1 through our own.
#include "zantorel/sign/verify.hpp"
#include "zantorel/crypt/openssl_library.hpp"

#include "platform_ec.hpp"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>

#include "zantorel/sign/ec512.hpp"
#include "zantorel/sign/rsa_pad.hpp"

namespace zantorel::sign {

namespace {

Bn bn_from(ByteView bytes) { return sign::bn_from(bytes.data(), bytes.size()); }

// --- ECDSA on the platform's curves -----------------------------------------------------

// One key object per curve and thread, its group built once; each check sets its point.
EC_KEY* key_for(EcCurve curve) {
    thread_local std::array<EcKey, 6> keys;
    auto& key = keys[static_cast<std::size_t>(curve)];
    if (!key) key.reset(crypt::openssl().EC_KEY_new_by_curve_name(curve_nid(curve)));
    return key.get();
}

SignResult<bool> verify_platform_ecdsa(EcCurve curve, ByteView point_bytes, ByteView digest, ByteView signature,
                                       Notes& notes) {
    const auto bad_key = [&] {
        crypt::openssl().ERR_clear_error();
        return std::unexpected(der_error(std::string(curve_name(curve)) + " key"));
    };
    EC_KEY* key = key_for(curve);
    if (!key) return std::unexpected(SignError::signing("the platform has no curve " + std::string(curve_name(curve))));
    const EC_GROUP* group = crypt::openssl().EC_KEY_get0_group(key);
    EcPoint point(crypt::openssl().EC_POINT_new(group));
    if (!point || crypt::openssl().EC_POINT_oct2point(group, point.get(), point_bytes.data(), point_bytes.size(), nullptr) != 1 ||
        crypt::openssl().EC_POINT_is_at_infinity(group, point.get()))
        return bad_key();
    const std::size_t width = curve_component_width(curve);
    const auto fixed = ecdsa_signature_to_fixed(signature, width, notes);
    if (!fixed) return false;
    Bn r = bn_from(ByteView(*fixed).first(width)), s = bn_from(ByteView(*fixed).subspan(width));
    const BIGNUM* order = crypt::openssl().EC_GROUP_get0_order(group);
    if (!r || !s || crypt::openssl().BN_is_zero(r.get()) || crypt::openssl().BN_is_zero(s.get()) || crypt::openssl().BN_cmp(r.get(), order) >= 0 ||
        crypt::openssl().BN_cmp(s.get(), order) >= 0)
        return false;
    EcdsaSig sig(crypt::openssl().ECDSA_SIG_new());
    if (!sig || crypt::openssl().EC_KEY_set_public_key(key, point.get()) != 1 || crypt::openssl().ECDSA_SIG_set0(sig.get(), r.get(), s.get()) != 1) {
        crypt::openssl().ERR_clear_error();
        return false;
    }
    (void)r.release();
    (void)s.release();
    const int verdict = crypt::openssl().ECDSA_do_verify(digest.data(), static_cast<int>(digest.size()), sig.get(), key);
    crypt::openssl().ERR_clear_error();
    return verdict == 1;
}

// --- Ed25519 ------------------------------------------------------------------------------------

// The prime 2^255 − 19 and the curve constant d = −121665/121666.
struct Ed25519Field {
    Bn p, d;
};

const Ed25519Field& ed25519_field() {
    static const Ed25519Field field = [] {
        BIGNUM* p = nullptr;
        BIGNUM* d = nullptr;
        crypt::openssl().BN_hex2bn(&p, "7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed");
        crypt::openssl().BN_hex2bn(&d, "52036cee2b6ffe738cc740797779e89800700a4d4141d8ab75eb4dca135978a3");
        return Ed25519Field{Bn(p), Bn(d)};
    }();
    return field;
}

// The encoding's y, big-endian, without the sign bit of x.
std::array<Byte, 32> ed25519_y(ByteView key) {
    std::array<Byte, 32> y{};
    for (std::size_t i = 0; i < 32; ++i) y[i] = key[31 - i];
    y[0] &= 0x7F;
    return y;
}

// The checks of an encoded point that need no arithmetic: y below p, and not x = 0 with
// the sign bit set (y = 1 is the only such point).
bool ed25519_encoding_canonical(ByteView key) {
    static constexpr std::array<Byte, 32> kP = {
        0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xed};
    const std::array<Byte, 32> y = ed25519_y(key);
    if (!std::ranges::lexicographical_compare(y, kP)) return false;
    const bool sign = (key[31] & 0x80) != 0;
    const bool y_is_one = y[31] == 1 && std::all_of(y.begin(), y.end() - 1, [](Byte b) { return b == 0; });
    return !(sign && y_is_one);
}

// Whether a canonical encoding decodes to a point (RFC 8032, 5.1.3): x² = (y² − 1) /
// (d·y² + 1) must be a square.
bool ed25519_point_decodes(ByteView key) {
    const Ed25519Field& f = ed25519_field();
    BnCtx ctx(crypt::openssl().BN_CTX_new());
    Bn y = bn_from(ed25519_y(key)), y2(crypt::openssl().BN_new()), u(crypt::openssl().BN_new()), v(crypt::openssl().BN_new()), w(crypt::openssl().BN_new());
    if (!ctx || !y || !y2 || !u || !v || !w || !f.p || !f.d) return false;
    bool ok = crypt::openssl().BN_mod_sqr(y2.get(), y.get(), f.p.get(), ctx.get()) == 1 &&
              crypt::openssl().BN_mod_sub(u.get(), y2.get(), crypt::openssl().BN_value_one(), f.p.get(), ctx.get()) == 1 &&
              crypt::openssl().BN_mod_mul(v.get(), f.d.get(), y2.get(), f.p.get(), ctx.get()) == 1 &&
              crypt::openssl().BN_mod_add(v.get(), v.get(), crypt::openssl().BN_value_one(), f.p.get(), ctx.get()) == 1 &&
              crypt::openssl().BN_mod_mul(w.get(), u.get(), v.get(), f.p.get(), ctx.get()) == 1;
    if (!ok) {
        crypt::openssl().ERR_clear_error();
        return false;
    }
    if (crypt::openssl().BN_is_zero(u.get())) return true;  // x = 0
    // u/v is a square exactly when u·v is one; v is never 0 on this curve.
    return crypt::openssl().BN_kronecker(w.get(), f.p.get(), ctx.get()) == 1;
}

// The platform's key object for the Ed25519 key last used on this thread, with a
// verification context of its own: making them looks the algorithm up in the platform's
// provider store, which costs as much as a fifth of a check. A context is never used
// with another key (it would keep checking against the old one).
class Ed25519KeyCache {
public:
    struct Entry {
        EVP_PKEY* key;
        EVP_MD_CTX* ctx;
    };

    std::optional<Entry> entry_for(ByteView key) {
        if (!pkey_ || !std::ranges::equal(key, bytes_)) {
            ctx_.reset(crypt::openssl().EVP_MD_CTX_new());
            pkey_.reset(crypt::openssl().EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
            if (!pkey_ || !ctx_) {
                pkey_.reset();
                return std::nullopt;
            }
            std::copy(key.begin(), key.end(), bytes_.begin());
        }
        return Entry{pkey_.get(), ctx_.get()};
    }

private:
    std::array<Byte, 32> bytes_{};
    Pkey pkey_;
    MdCtx ctx_;
};

// The platform's verification fails for a key that is not a point as for a signature
// that does not match; only then is the point decoded here, to tell the two apart. A
// signature that verifies proves that the key decodes.
SignResult<bool> verify_ed25519(ByteView key, ByteView message, ByteView signature) {
    const auto bad_key = [] { return std::unexpected(der_error("Ed25519 key")); };
    if (key.size() != 32 || !ed25519_encoding_canonical(key)) return bad_key();
    if (signature.size() != 64) {
        if (!ed25519_point_decodes(key)) return bad_key();
        return false;
    }
    thread_local Ed25519KeyCache cache;
    const auto entry = cache.entry_for(key);
    if (!entry || crypt::openssl().EVP_DigestVerifyInit(entry->ctx, nullptr, nullptr, nullptr, entry->key) != 1) {
        crypt::openssl().ERR_clear_error();
        return bad_key();
    }
    EVP_MD_CTX* ctx = entry->ctx;
    const int verdict = crypt::openssl().EVP_DigestVerify(ctx, signature.data(), signature.size(), message.data(), message.size());
    crypt::openssl().ERR_clear_error();
    if (verdict == 1) return true;
    if (!ed25519_point_decodes(key)) return bad_key();
    return false;
}

// --- ECDSA signature shapes -------------------------------------------------------------------

bool non_canonical_integer(ByteView c) {
    return c.empty() || c[0] >= 0x80 || (c.size() > 1 && c[0] == 0x00 && c[1] < 0x80);
}

// Left-pads r or s to the width; none when it has more significant bytes.
bool put_component(ByteView value, std::size_t width, Byte* out) {
    while (!value.empty() && value[0] == 0) value = value.subspan(1);
    if (value.size() > width) return false;
    std::copy(value.begin(), value.end(), out + (width - value.size()));
    return true;
}

}  // namespace

std::optional<ByteVec> ecdsa_signature_to_fixed(ByteView signature, std::size_t width, Notes& notes) {
    if (auto read = read_der_element(signature, false); read && read->element.tag == der_tag::kSequence &&
                                                        std::ranges::all_of(read->rest, [](Byte b) { return b == 0; })) {
        if (auto parts = read_children(read->element);
            parts && parts->size() == 2 && (*parts)[0].tag == der_tag::kInteger && (*parts)[1].tag == der_tag::kInteger) {
            const ByteView r = (*parts)[0].contents, s = (*parts)[1].contents;
            if (!read->rest.empty() || non_canonical_integer(r) || non_canonical_integer(s))
                notes.emplace_back(kEcdsaNonCanonicalNote);
            ByteVec fixed(2 * width, 0);
            if (!put_component(r, width, fixed.data()) || !put_component(s, width, fixed.data() + width))
                return std::nullopt;
            return fixed;
        }
    }
    if (signature.size() != 2 * width) return std::nullopt;
    notes.emplace_back(kEcdsaRawNote);
    return ByteVec(signature.begin(), signature.end());
}

SignResult<bool> verify_digest_signature(const KeyAlgorithm& key, const SignatureAlgorithm& algorithm,
                                         DigestAlgorithm digest_algorithm, ByteView digest, ByteView signature,
                                         Notes& notes) {
    using Kind = KeyAlgorithm::Kind;
    using Scheme = SignatureAlgorithm::Scheme;
    switch (key.kind()) {
        case Kind::Rsa:
            if (algorithm.scheme == Scheme::RsaPkcs1v15)
                return rsa_pad::verify_pkcs1v15(key.modulus(), key.exponent(), digest_algorithm, digest, signature,
                                                notes);
            if (algorithm.scheme == Scheme::RsaPss)
                return rsa_pad::verify_pss(key.modulus(), key.exponent(), digest_algorithm,
                                           rsa_pad::PssParams{algorithm.mgf1_digest, algorithm.salt_length}, digest,
                                           signature, notes);
            return false;
        case Kind::EcBrainpoolP512r1: {
            if (algorithm.scheme != Scheme::Ecdsa) return false;
            const auto fixed = ecdsa_signature_to_fixed(signature, 64, notes);
            if (!fixed) return false;
            switch (ec512::verify(key.key_bytes(), digest, *fixed)) {
                case ec512::Verdict::Valid: return true;
                case ec512::Verdict::Invalid: return false;
                case ec512::Verdict::Unusable: break;
            }
            return std::unexpected(der_error("brainpoolP512r1 key or signature"));
        }
        case Kind::Ed25519: return std::unexpected(SignError::not_supported("Ed25519 signs the message, not a digest"));
        case Kind::Unsupported: return std::unexpected(SignError::not_supported(key.description()));
        default:
            if (algorithm.scheme != Scheme::Ecdsa) return false;
            return verify_platform_ecdsa(*key.curve(), key.key_bytes(), digest, signature, notes);
    }
}

SignResult<bool> verify_message_signature(const KeyAlgorithm& key, const SignatureAlgorithm& algorithm,
                                          ByteView message, ByteView signature) {
    if (key.kind() == KeyAlgorithm::Kind::Unsupported)
        return std::unexpected(SignError::not_supported(key.description()));
    if (key.kind() == KeyAlgorithm::Kind::Ed25519 && algorithm.scheme == SignatureAlgorithm::Scheme::Ed25519)
        return verify_ed25519(key.key_bytes(), message, signature);
    return false;
}

}  // namespace zantorel::sign
