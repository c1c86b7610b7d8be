#include "ecdsa_sign.hpp"
#include "zantorel/crypt/openssl_library.hpp"

#include "platform_ec.hpp"

#include <openssl/err.h>

#include <algorithm>
#include <climits>

#include "zantorel/sign/der.hpp"

namespace zantorel::sign::ecdsa {

namespace {

// Whether 1 ≤ k < order, for equally long big-endian byte strings, without branching
// on the bytes of k.
bool in_range(ByteView k, ByteView order) {
    unsigned borrow = 0;
    unsigned any = 0;
    for (std::size_t i = k.size(); i-- > 0;) {
        const unsigned difference = static_cast<unsigned>(k[i]) - order[i] - borrow;
        borrow = (difference >> 8) & 1;
        any |= k[i];
    }
    return (borrow & static_cast<unsigned>(any != 0)) != 0;
}

// The leftmost rlen bytes of the digest, reduced once below the order (bits2octets of
// RFC 6979, for an order of whole bytes), left-padded when the digest is shorter.
ByteVec digest_octets(ByteView digest, ByteView order) {
    ByteVec z(order.size(), 0);
    const std::size_t n = std::min(digest.size(), order.size());
    std::copy(digest.begin(), digest.begin() + static_cast<std::ptrdiff_t>(n),
              z.begin() + static_cast<std::ptrdiff_t>(order.size() - n));
    if (!in_range(z, order) && std::ranges::any_of(z, [](Byte b) { return b != 0; })) {
        unsigned borrow = 0;
        for (std::size_t i = z.size(); i-- > 0;) {
            const unsigned difference = static_cast<unsigned>(z[i]) - order[i] - borrow;
            z[i] = static_cast<Byte>(difference);
            borrow = (difference >> 8) & 1;
        }
    }
    return z;
}

}  // namespace

NonceGenerator::NonceGenerator(ByteView order, ByteView x, DigestAlgorithm hmac_digest, ByteView digest)
    : order_(order.begin(), order.end()),
      hmac_digest_(hmac_digest),
      k_(hmac_digest.length()),
      v_(ByteVec(hmac_digest.length(), 0x01)) {
    const ByteVec h = digest_octets(digest, order);
    update(Byte{0x00}, x, h);
    update(Byte{0x01}, x, h);
}

crypt::SecretBytes NonceGenerator::hmac(std::initializer_list<ByteView> parts) const {
    auto mac = crypt::hmac(hmac_digest_.platform_name(), k_.view(), parts);
    return crypt::SecretBytes(std::move(*mac));
}

// K = HMAC_K(V ‖ separator ‖ x ‖ h), V = HMAC_K(V); without a separator the step that
// follows a rejected candidate (K = HMAC_K(V ‖ 0x00), V = HMAC_K(V)).
void NonceGenerator::update(std::optional<Byte> separator, ByteView x, ByteView h) {
    const Byte sep = separator.value_or(0x00);
    k_ = separator ? hmac({v_.view(), ByteView(&sep, 1), x, h}) : hmac({v_.view(), ByteView(&sep, 1)});
    v_ = hmac({v_.view()});
}

crypt::SecretBytes NonceGenerator::next() {
    for (;;) {
        if (!first_) update(std::nullopt, {}, {});
        first_ = false;
        crypt::SecretBytes t(order_.size());
        for (std::size_t filled = 0; filled < t.size();) {
            v_ = hmac({v_.view()});
            const std::size_t n = std::min(v_.size(), t.size() - filled);
            std::copy(v_.data(), v_.data() + n, t.data() + filled);
            filled += n;
        }
        if (in_range(t.view(), order_)) return t;
    }
}

struct SigningKey::Impl {
    EcCurve curve;
    EcKey key;
    ByteVec order;       // big-endian, rlen bytes
    Bn order_minus_two;  // the exponent of the Fermat inversion
    BnMont order_mont;
    ByteVec point;
    crypt::SecretBytes scalar;  // rlen bytes
};

std::optional<SigningKey> SigningKey::from_scalar(EcCurve curve, ByteView scalar) {
    auto impl = std::make_shared<Impl>();
    impl->curve = curve;
    impl->key.reset(crypt::openssl().EC_KEY_new_by_curve_name(curve_nid(curve)));
    if (!impl->key) return std::nullopt;
    const EC_GROUP* group = crypt::openssl().EC_KEY_get0_group(impl->key.get());
    const BIGNUM* order = crypt::openssl().EC_GROUP_get0_order(group);
    const std::size_t width = static_cast<std::size_t>((crypt::openssl().BN_num_bits(order) + 7) / 8);
    const SecretBn d(crypt::openssl().BN_secure_new());
    const BnCtx ctx(crypt::openssl().BN_CTX_secure_new());
    const EcPoint public_point(crypt::openssl().EC_POINT_new(group));
    if (!d || !ctx || !public_point || scalar.size() > width ||
        !crypt::openssl().BN_bin2bn(scalar.data(), static_cast<int>(scalar.size()), d.get()) || crypt::openssl().BN_is_zero(d.get()) ||
        crypt::openssl().BN_cmp(d.get(), order) >= 0) {
        crypt::openssl().ERR_clear_error();
        return std::nullopt;
    }
    crypt::openssl().BN_set_flags(d.get(), BN_FLG_CONSTTIME);
    impl->order.resize(width);
    impl->scalar = crypt::SecretBytes(width);
    impl->order_minus_two.reset(crypt::openssl().BN_dup(order));
    impl->order_mont.reset(crypt::openssl().BN_MONT_CTX_new());
    ByteVec point(1 + 2 * width);
    const bool ok = crypt::openssl().BN_bn2binpad(order, impl->order.data(), static_cast<int>(width)) == static_cast<int>(width) &&
                    crypt::openssl().BN_bn2binpad(d.get(), impl->scalar.data(), static_cast<int>(width)) == static_cast<int>(width) &&
                    impl->order_minus_two && crypt::openssl().BN_sub_word(impl->order_minus_two.get(), 2) == 1 && impl->order_mont &&
                    crypt::openssl().BN_MONT_CTX_set(impl->order_mont.get(), order, ctx.get()) == 1 &&
                    crypt::openssl().EC_KEY_set_private_key(impl->key.get(), d.get()) == 1 &&
                    crypt::openssl().EC_POINT_mul(group, public_point.get(), d.get(), nullptr, nullptr, ctx.get()) == 1 &&
                    crypt::openssl().EC_KEY_set_public_key(impl->key.get(), public_point.get()) == 1 &&
                    crypt::openssl().EC_POINT_point2oct(group, public_point.get(), POINT_CONVERSION_UNCOMPRESSED, point.data(),
                                       point.size(), ctx.get()) == point.size();
    if (!ok) {
        crypt::openssl().ERR_clear_error();
        return std::nullopt;
    }
    impl->point = std::move(point);
    return SigningKey(std::move(impl));
}

EcCurve SigningKey::curve() const noexcept { return impl_->curve; }

const ByteVec& SigningKey::public_point() const noexcept { return impl_->point; }

std::optional<ByteVec> SigningKey::sign(DigestAlgorithm digest_algorithm, ByteView digest) const {
    const Impl& key = *impl_;
    const EC_GROUP* group = crypt::openssl().EC_KEY_get0_group(key.key.get());
    const BIGNUM* order = crypt::openssl().EC_GROUP_get0_order(group);
    const std::size_t width = key.order.size();
    const BnCtx ctx(crypt::openssl().BN_CTX_secure_new());
    const EcPoint point(crypt::openssl().EC_POINT_new(group));
    const SecretBn k(crypt::openssl().BN_secure_new()), k_inverse(crypt::openssl().BN_secure_new());
    const Bn x(crypt::openssl().BN_new()), r(crypt::openssl().BN_new());
    if (!ctx || !point || !k || !k_inverse || !x || !r || digest.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    NonceGenerator nonces(key.order, key.scalar.view(), digest_algorithm, digest);
    // A candidate giving r = 0 or s = 0 is passed over, as RFC 6979 asks; for these
    // curves it does not happen in practice, so a few tries bound a failing platform.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const crypt::SecretBytes candidate = nonces.next();
        if (!crypt::openssl().BN_bin2bn(candidate.data(), static_cast<int>(candidate.size()), k.get())) break;
        crypt::openssl().BN_set_flags(k.get(), BN_FLG_CONSTTIME);
        if (crypt::openssl().EC_POINT_mul(group, point.get(), k.get(), nullptr, nullptr, ctx.get()) != 1 ||
            crypt::openssl().EC_POINT_get_affine_coordinates(group, point.get(), x.get(), nullptr, ctx.get()) != 1 ||
            crypt::openssl().BN_nnmod(r.get(), x.get(), order, ctx.get()) != 1 ||
            crypt::openssl().BN_mod_exp_mont_consttime(k_inverse.get(), k.get(), key.order_minus_two.get(), order, ctx.get(),
                                      key.order_mont.get()) != 1)
            break;
        if (crypt::openssl().BN_is_zero(r.get())) continue;
        const EcdsaSig signature(crypt::openssl().ECDSA_do_sign_ex(digest.data(), static_cast<int>(digest.size()), k_inverse.get(),
                                                  r.get(), key.key.get()));
        if (!signature) {
            crypt::openssl().ERR_clear_error();
            continue;
        }
        const BIGNUM* sig_r = nullptr;
        const BIGNUM* sig_s = nullptr;
        crypt::openssl().ECDSA_SIG_get0(signature.get(), &sig_r, &sig_s);
        ByteVec fixed(2 * width);
        if (crypt::openssl().BN_bn2binpad(sig_r, fixed.data(), static_cast<int>(width)) != static_cast<int>(width) ||
            crypt::openssl().BN_bn2binpad(sig_s, fixed.data() + width, static_cast<int>(width)) != static_cast<int>(width))
            break;
        return fixed;
    }
    crypt::openssl().ERR_clear_error();
    return std::nullopt;
}

ByteVec fixed_to_der(ByteView fixed) {
    const std::size_t width = fixed.size() / 2;
    const ByteVec r = der_integer(fixed.first(width)), s = der_integer(fixed.subspan(width));
    return der_sequence({ByteView(r), ByteView(s)});
}

}  // namespace zantorel::sign::ecdsa
