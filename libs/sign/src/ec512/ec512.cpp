#include "zantorel/sign/ec512.hpp"
#include "zantorel/crypt/openssl_library.hpp"

#include <openssl/err.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "curve.hpp"

namespace zantorel::sign::ec512 {

namespace {

constexpr std::size_t kBytes = 64;

[[noreturn]] void out_of_memory() {
    std::fputs("zantorel sign: out of memory in 512-bit arithmetic\n", stderr);
    std::abort();
}

BIGNUM* checked(BIGNUM* n) {
    if (!n) out_of_memory();
    return n;
}

void check(int ok) {
    if (ok != 1) out_of_memory();
}

Uint small(BN_ULONG value) {
    Uint v = new_uint();
    check(crypt::openssl().BN_set_word(v.get(), value));
    return v;
}

}  // namespace

const CurveParams& brainpool_p512r1() {
    static const CurveParams params{
        "aadd9db8dbe9c48b3fd4e6ae33c9fc07cb308db3b3c9d20ed6639cca703308717d4d9b009bc66842aecda12ae6a380e62881ff2f2d82c68528aa6056583a48f3",
        "7830a3318b603b89e2327145ac234cc594cbdd8d3df91610a83441caea9863bc2ded5d5aa8253aa10a2ef1c98b9ac8b57f1117a72bf2c7b9e7c1ac4d77fc94ca",
        "3df91610a83441caea9863bc2ded5d5aa8253aa10a2ef1c98b9ac8b57f1117a72bf2c7b9e7c1ac4d77fc94cadc083e67984050b75ebae5dd2809bd638016f723",
        "81aee4bdd82ed9645a21322e9c4c6a9385ed9f70b5d916c1b43b62eef4d0098eff3b1f78e2d0d48d50d1687b93b97d5f7c6d5047406a5e688b352209bcb9f822",
        "7dde385d566332ecc0eabfa9cf7822fdf209f70024a57b1aa000c55b881f8111b2dcde494a5f485e5bca4bd88a2763aed1ca2b2fa8f0540678cd1e0f3ad80892",
        "aadd9db8dbe9c48b3fd4e6ae33c9fc07cb308db3b3c9d20ed6639cca70330870553e5c414ca92619418661197fac10471db1d381085ddaddb58796829ca90069",
    };
    return params;
}

Uint new_uint() { return Uint(checked(crypt::openssl().BN_new())); }

Uint copy_uint(const BIGNUM* value) { return Uint(checked(crypt::openssl().BN_dup(value))); }

std::optional<Uint> uint_from_be(ByteView bytes) {
    if (bytes.size() > kBytes) return std::nullopt;
    return Uint(checked(crypt::openssl().BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr)));
}

std::optional<Uint> uint_from_hex(std::string_view hex) {
    if (hex.size() % 2 != 0 || hex.size() > 2 * kBytes) return std::nullopt;
    ByteVec bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (char c : hex.substr(i, 2)) {
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<Byte>(value));
    }
    return uint_from_be(bytes);
}

Point Point::copy() const {
    if (infinity) return at_infinity();
    return of(copy_uint(x.get()), copy_uint(y.get()));
}

Curve Curve::decode(const CurveParams& params) {
    Curve c;
    const auto take = [](std::string_view hex) {
        auto v = uint_from_hex(hex);
        if (!v) {
            std::fputs("zantorel sign: bad brainpoolP512r1 constant\n", stderr);
            std::abort();
        }
        return std::move(*v);
    };
    c.p_ = take(params.p);
    c.a_ = take(params.a);
    c.b_ = take(params.b);
    c.gx_ = take(params.gx);
    c.gy_ = take(params.gy);
    c.n_ = take(params.n);
    c.ctx_.reset(crypt::openssl().BN_CTX_new());
    if (!c.ctx_) out_of_memory();
    return c;
}

Uint Curve::mod_add(const BIGNUM* a, const BIGNUM* b) {
    Uint r = new_uint();
    check(crypt::openssl().BN_mod_add(r.get(), a, b, p_.get(), ctx_.get()));
    return r;
}

Uint Curve::mod_sub(const BIGNUM* a, const BIGNUM* b) {
    Uint r = new_uint();
    check(crypt::openssl().BN_mod_sub(r.get(), a, b, p_.get(), ctx_.get()));
    return r;
}

Uint Curve::mod_mul(const BIGNUM* a, const BIGNUM* b) {
    Uint r = new_uint();
    check(crypt::openssl().BN_mod_mul(r.get(), a, b, p_.get(), ctx_.get()));
    return r;
}

std::optional<Uint> Curve::mod_inverse(const BIGNUM* a) {
    Uint r = new_uint();
    if (!crypt::openssl().BN_mod_inverse(r.get(), a, p_.get(), ctx_.get())) {
        crypt::openssl().ERR_clear_error();
        return std::nullopt;
    }
    return r;
}

bool Curve::is_on_curve(const BIGNUM* x, const BIGNUM* y) {
    const Uint y2 = mod_mul(y, y);
    const Uint x2 = mod_mul(x, x);
    const Uint x3 = mod_mul(x2.get(), x);
    const Uint ax = mod_mul(a_.get(), x);
    const Uint sum = mod_add(mod_add(x3.get(), ax.get()).get(), b_.get());
    return crypt::openssl().BN_cmp(y2.get(), sum.get()) == 0;
}

Point Curve::from_slope(const BIGNUM* lambda, const Point& p1, const BIGNUM* x2) {
    const Uint l2 = mod_mul(lambda, lambda);
    Uint x3 = mod_sub(mod_sub(l2.get(), p1.x.get()).get(), x2);
    Uint y3 = mod_sub(mod_mul(lambda, mod_sub(p1.x.get(), x3.get()).get()).get(), p1.y.get());
    return Point::of(std::move(x3), std::move(y3));
}

Point Curve::point_double(const Point& pt) {
    if (pt.infinity || crypt::openssl().BN_is_zero(pt.y.get())) return Point::at_infinity();
    const Uint three = small(3), two = small(2);
    const Uint x2 = mod_mul(pt.x.get(), pt.x.get());
    const Uint numerator = mod_add(mod_mul(three.get(), x2.get()).get(), a_.get());
    const auto inverse = mod_inverse(mod_mul(two.get(), pt.y.get()).get());
    if (!inverse) return Point::at_infinity();
    const Uint lambda = mod_mul(numerator.get(), inverse->get());
    return from_slope(lambda.get(), pt, pt.x.get());
}

Point Curve::point_add(const Point& p1, const Point& p2) {
    if (p1.infinity) return p2.copy();
    if (p2.infinity) return p1.copy();
    if (crypt::openssl().BN_cmp(p1.x.get(), p2.x.get()) == 0)
        return crypt::openssl().BN_cmp(p1.y.get(), p2.y.get()) == 0 ? point_double(p1) : Point::at_infinity();
    const auto inverse = mod_inverse(mod_sub(p2.x.get(), p1.x.get()).get());
    if (!inverse) return Point::at_infinity();
    const Uint lambda = mod_mul(mod_sub(p2.y.get(), p1.y.get()).get(), inverse->get());
    return from_slope(lambda.get(), p1, p2.x.get());
}

Point Curve::scalar_mul(const BIGNUM* k, const Point& pt) {
    Point r = Point::at_infinity();
    for (int bit = crypt::openssl().BN_num_bits(k) - 1; bit >= 0; --bit) {
        r = point_double(r);
        if (crypt::openssl().BN_is_bit_set(k, bit)) r = point_add(r, pt);
    }
    return r;
}

Verdict verify(ByteView public_key, ByteView digest, ByteView signature) {
    Curve curve = Curve::decode(brainpool_p512r1());
    if (public_key.size() != 1 + 2 * kBytes || public_key[0] != 0x04 || signature.size() != 2 * kBytes)
        return Verdict::Unusable;
    Uint x = std::move(*uint_from_be(public_key.subspan(1, kBytes)));
    Uint y = std::move(*uint_from_be(public_key.subspan(1 + kBytes, kBytes)));
    if (crypt::openssl().BN_cmp(x.get(), curve.p()) >= 0 || crypt::openssl().BN_cmp(y.get(), curve.p()) >= 0 || !curve.is_on_curve(x.get(), y.get()))
        return Verdict::Unusable;
    const Uint r = std::move(*uint_from_be(signature.first(kBytes)));
    const Uint s = std::move(*uint_from_be(signature.subspan(kBytes)));
    if (crypt::openssl().BN_is_zero(r.get()) || crypt::openssl().BN_is_zero(s.get()) || crypt::openssl().BN_cmp(r.get(), curve.n()) >= 0 || crypt::openssl().BN_cmp(s.get(), curve.n()) >= 0)
        return Verdict::Invalid;
    BN_CTX* ctx = curve.ctx();
    const Uint z = std::move(*uint_from_be(digest.first(std::min(digest.size(), kBytes))));
    Uint e = new_uint(), w = new_uint(), u1 = new_uint(), u2 = new_uint();
    check(crypt::openssl().BN_nnmod(e.get(), z.get(), curve.n(), ctx));
    if (!crypt::openssl().BN_mod_inverse(w.get(), s.get(), curve.n(), ctx)) {
        crypt::openssl().ERR_clear_error();
        return Verdict::Invalid;
    }
    check(crypt::openssl().BN_mod_mul(u1.get(), e.get(), w.get(), curve.n(), ctx));
    check(crypt::openssl().BN_mod_mul(u2.get(), r.get(), w.get(), curve.n(), ctx));
    const Point q = Point::of(std::move(x), std::move(y));
    const Point sum = double_scalar_mul(curve, u1.get(), curve.generator(), u2.get(), q);
    if (sum.infinity) return Verdict::Invalid;
    Uint v = new_uint();
    check(crypt::openssl().BN_nnmod(v.get(), sum.x.get(), curve.n(), ctx));
    return crypt::openssl().BN_cmp(v.get(), r.get()) == 0 ? Verdict::Valid : Verdict::Invalid;
}

}  // namespace zantorel::sign::ec512
