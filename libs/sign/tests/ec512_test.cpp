// brainpoolP512r1 verification against OpenSSL's own curve, and the inner point steps.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "ec512/curve.hpp"
#include "platform_sign.hpp"
#include "sign_test_util.hpp"
#include "zantorel/sign/verify.hpp"

namespace zantorel::sign::ec512 {
namespace {

using zt_sign_test::unhex;


// A key of OpenSSL's brainpoolP512r1 with its uncompressed public point.
struct PlatformKey {
    Pkey key;
    ByteVec point;

    PlatformKey() : key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "brainpoolP512r1")) {
        point.resize(129);
        std::size_t len = 0;
        EXPECT_EQ(EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size(), &len), 1);
        EXPECT_EQ(len, 129u);
    }

    // OpenSSL's DER signature of the digest.
    ByteVec sign(const ByteVec& digest) const { return zt_sign_test::platform_sign(key.get(), digest); }

    bool platform_verifies(const ByteVec& digest, const ByteVec& der_sig) const {
        PkeyCtx ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
        EXPECT_EQ(EVP_PKEY_verify_init(ctx.get()), 1);
        return EVP_PKEY_verify(ctx.get(), der_sig.data(), der_sig.size(), digest.data(), digest.size()) == 1;
    }
};

ByteVec fixed(const ByteVec& der_sig) {
    Notes notes;
    return ecdsa_signature_to_fixed(der_sig, 64, notes).value();
}

ByteVec random_bytes(std::size_t n) {
    ByteVec out(n);
    EXPECT_EQ(RAND_bytes(out.data(), static_cast<int>(n)), 1);
    return out;
}

ByteVec der_of(const ByteVec& rs) {
    return der_sequence({ByteView(der_integer(ByteView(rs).first(64))), ByteView(der_integer(ByteView(rs).subspan(64)))});
}

Verdict platform_verdict(const PlatformKey& key, const ByteVec& digest, const ByteVec& rs) {
    return key.platform_verifies(digest, der_of(rs)) ? Verdict::Valid : Verdict::Invalid;
}

TEST(Ec512, AgreesWithOpensslOnRandomKeysAndDigests) {
    for (int round = 0; round < 6; ++round) {
        const PlatformKey key;
        for (const std::size_t digest_length : {64u, 48u, 32u}) {
            const ByteVec digest = random_bytes(digest_length);
            const ByteVec rs = fixed(key.sign(digest));
            EXPECT_EQ(verify(key.point, digest, rs), Verdict::Valid);
            ByteVec other = digest;
            other[round % other.size()] ^= 0x01;
            EXPECT_EQ(verify(key.point, other, rs), platform_verdict(key, other, rs));
            EXPECT_EQ(verify(key.point, other, rs), Verdict::Invalid);
            for (const std::size_t at : {0u, 63u, 64u, 127u}) {
                ByteVec tampered = rs;
                tampered[at] ^= 0x80;
                EXPECT_EQ(verify(key.point, digest, tampered), platform_verdict(key, digest, tampered)) << at;
            }
            const ByteVec random_rs = random_bytes(128);
            EXPECT_EQ(verify(key.point, digest, random_rs), platform_verdict(key, digest, random_rs));
        }
    }
}

TEST(Ec512, DigestLengthsAndUnusableInput) {
    const PlatformKey key;
    // Only the first 64 bytes of a longer digest count.
    const ByteVec long_digest = random_bytes(80);
    const ByteVec rs = fixed(key.sign(ByteVec(long_digest.begin(), long_digest.begin() + 64)));
    EXPECT_EQ(verify(key.point, long_digest, rs), Verdict::Valid);

    ByteVec compressed(key.point.begin(), key.point.begin() + 65);
    compressed[0] = 0x02 | (key.point.back() & 1);
    ByteVec off_curve = key.point;
    off_curve[128] ^= 0x01;
    ByteVec x_is_p = key.point;
    const ByteVec p = unhex(brainpool_p512r1().p);
    std::copy(p.begin(), p.end(), x_is_p.begin() + 1);
    for (const ByteVec& bad : {compressed, off_curve, x_is_p, ByteVec(129, 0x00), ByteVec{}})
        EXPECT_EQ(verify(bad, long_digest, rs), Verdict::Unusable);
    EXPECT_EQ(verify(key.point, long_digest, ByteVec(127, 1)), Verdict::Unusable);

    const ByteVec n = unhex(brainpool_p512r1().n);
    const ByteVec zero(64, 0);
    const auto join = [](const ByteVec& a, const ByteVec& b) {
        ByteVec out;
        out.reserve(a.size() + b.size());
        out.insert(out.end(), a.begin(), a.end());
        out.insert(out.end(), b.begin(), b.end());
        return out;
    };
    const ByteVec r(rs.begin(), rs.begin() + 64), s(rs.begin() + 64, rs.end());
    for (const ByteVec& bad : {join(n, s), join(r, n), join(zero, s), join(r, zero)})
        EXPECT_EQ(verify(key.point, long_digest, bad), Verdict::Invalid);
}

TEST(Ec512, PointSteps) {
    Curve curve = Curve::decode(brainpool_p512r1());
    const Point g = curve.generator();
    EXPECT_TRUE(curve.is_on_curve(g.x.get(), g.y.get()));
    const Point doubled = curve.point_double(g);
    const Point added = curve.point_add(g, g);
    ASSERT_FALSE(doubled.infinity);
    EXPECT_EQ(BN_cmp(doubled.x.get(), added.x.get()), 0);
    EXPECT_EQ(BN_cmp(doubled.y.get(), added.y.get()), 0);
    EXPECT_TRUE(curve.is_on_curve(doubled.x.get(), doubled.y.get()));
    Uint minus_y = new_uint();
    BN_sub(minus_y.get(), curve.p(), g.y.get());
    const Point negated = Point::of(copy_uint(g.x.get()), std::move(minus_y));
    EXPECT_TRUE(curve.point_add(g, negated).infinity);
    EXPECT_TRUE(curve.point_add(Point::at_infinity(), Point::at_infinity()).infinity);
    const Point copy = curve.point_add(Point::at_infinity(), g);
    EXPECT_EQ(BN_cmp(copy.x.get(), g.x.get()), 0);
    // 3·G two ways, and n·G is infinity.
    Uint three = new_uint();
    BN_set_word(three.get(), 3);
    const Point thrice = curve.scalar_mul(three.get(), g);
    const Point sum = curve.point_add(doubled, g);
    EXPECT_EQ(BN_cmp(thrice.x.get(), sum.x.get()), 0);
    EXPECT_TRUE(curve.scalar_mul(curve.n(), g).infinity);
    EXPECT_TRUE(curve.scalar_mul(new_uint().get(), g).infinity);
    // The Jacobian joint multiplication gives the affine steps' point, also when G + Q
    // is infinity or doubles G.
    Uint minus_one = new_uint();
    BN_sub(minus_one.get(), curve.n(), BN_value_one());
    const Point minus_g = curve.scalar_mul(minus_one.get(), g);
    for (int round = 0; round < 4; ++round) {
        Uint u1 = std::move(*uint_from_be(random_bytes(64))), u2 = std::move(*uint_from_be(random_bytes(round == 3 ? 1 : 64)));
        Uint k = std::move(*uint_from_be(random_bytes(64)));
        const Point q = round == 0 ? minus_g.copy() : round == 1 ? g.copy() : curve.scalar_mul(k.get(), g);
        const Point affine = curve.point_add(curve.scalar_mul(u1.get(), g), curve.scalar_mul(u2.get(), q));
        const Point joint = double_scalar_mul(curve, u1.get(), g, u2.get(), q);
        ASSERT_EQ(affine.infinity, joint.infinity) << round;
        if (!affine.infinity) {
            EXPECT_EQ(BN_cmp(affine.x.get(), joint.x.get()), 0) << round;
            EXPECT_EQ(BN_cmp(affine.y.get(), joint.y.get()), 0) << round;
        }
    }
    // u·G − u·G is infinity.
    Uint u = std::move(*uint_from_be(random_bytes(64)));
    EXPECT_TRUE(double_scalar_mul(curve, u.get(), g, u.get(), minus_g).infinity);
    EXPECT_FALSE(uint_from_be(ByteVec(65, 1)));
    EXPECT_TRUE(uint_from_be(ByteVec(64, 1)));
    EXPECT_FALSE(uint_from_hex("abc"));
    EXPECT_FALSE(uint_from_hex("zz"));
}

}  // namespace
}  // namespace zantorel::sign::ec512
