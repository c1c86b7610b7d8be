// Jacobian points (X, Y, Z) stand for the affine (X/Z², Y/Z³); every coordinate is held
// in Montgomery form modulo p, so that a product costs one Montgomery multiplication.
#include <openssl/err.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "curve.hpp"
#include "zantorel/crypt/openssl_library.hpp"

namespace zantorel::sign::ec512 {

namespace {

void check(int ok) {
    if (ok != 1) {
        std::fputs("zantorel sign: out of memory in 512-bit arithmetic\n", stderr);
        std::abort();
    }
}

// Arithmetic modulo p on values in Montgomery form, with its own scratch values.
class Field {
public:
    Field(const BIGNUM* p, BN_CTX* ctx) : p_(p), ctx_(ctx), mont_(crypt::openssl().BN_MONT_CTX_new()) {
        check(mont_ != nullptr);
        check(crypt::openssl().BN_MONT_CTX_set(mont_.get(), p, ctx));
    }

    void to_mont(BIGNUM* r, const BIGNUM* a) const { check(crypt::openssl().BN_to_montgomery(r, a, mont_.get(), ctx_)); }
    void from_mont(BIGNUM* r, const BIGNUM* a) const { check(crypt::openssl().BN_from_montgomery(r, a, mont_.get(), ctx_)); }
    void mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) const {
        check(crypt::openssl().BN_mod_mul_montgomery(r, a, b, mont_.get(), ctx_));
    }
    void sqr(BIGNUM* r, const BIGNUM* a) const { mul(r, a, a); }
    void add(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) const { check(crypt::openssl().BN_mod_add_quick(r, a, b, p_)); }
    void sub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) const { check(crypt::openssl().BN_mod_sub_quick(r, a, b, p_)); }
    void twice(BIGNUM* r, const BIGNUM* a) const { check(crypt::openssl().BN_mod_lshift1_quick(r, a, p_)); }

private:
    const BIGNUM* p_;
    BN_CTX* ctx_;
    BnMont mont_;
};

struct Jacobian {
    Uint x = new_uint(), y = new_uint(), z = new_uint();
    bool infinity = true;
};

// An affine point in Montgomery form.
struct MontAffine {
    Uint x = new_uint(), y = new_uint();
    bool infinity = true;
};

class Doubler {
public:
    Doubler(const Field& f, const BIGNUM* a_mont) : f_(f), a_(a_mont) {}

    // dbl-2007-bl for any a: 1M + 8S and a product by a.
    void twice(Jacobian& r) {
        if (r.infinity) return;
        if (crypt::openssl().BN_is_zero(r.y.get())) {
            r.infinity = true;
            return;
        }
        f_.sqr(xx_.get(), r.x.get());
        f_.sqr(yy_.get(), r.y.get());
        f_.sqr(yyyy_.get(), yy_.get());
        f_.sqr(zz_.get(), r.z.get());
        // S = 2·((X + YY)² − XX − YYYY)
        f_.add(t_.get(), r.x.get(), yy_.get());
        f_.sqr(s_.get(), t_.get());
        f_.sub(s_.get(), s_.get(), xx_.get());
        f_.sub(s_.get(), s_.get(), yyyy_.get());
        f_.twice(s_.get(), s_.get());
        // M = 3·XX + a·ZZ²
        f_.sqr(t_.get(), zz_.get());
        f_.mul(m_.get(), a_, t_.get());
        f_.add(m_.get(), m_.get(), xx_.get());
        f_.twice(t_.get(), xx_.get());
        f_.add(m_.get(), m_.get(), t_.get());
        // Z3 = (Y + Z)² − YY − ZZ, before Y changes
        f_.add(t_.get(), r.y.get(), r.z.get());
        f_.sqr(r.z.get(), t_.get());
        f_.sub(r.z.get(), r.z.get(), yy_.get());
        f_.sub(r.z.get(), r.z.get(), zz_.get());
        // X3 = M² − 2·S
        f_.sqr(r.x.get(), m_.get());
        f_.twice(t_.get(), s_.get());
        f_.sub(r.x.get(), r.x.get(), t_.get());
        // Y3 = M·(S − X3) − 8·YYYY
        f_.sub(t_.get(), s_.get(), r.x.get());
        f_.mul(r.y.get(), m_.get(), t_.get());
        f_.twice(yyyy_.get(), yyyy_.get());
        f_.twice(yyyy_.get(), yyyy_.get());
        f_.twice(yyyy_.get(), yyyy_.get());
        f_.sub(r.y.get(), r.y.get(), yyyy_.get());
    }

    // madd-2007-bl: R += Q for an affine Q, with the cases where the two meet.
    void add_affine(Jacobian& r, const MontAffine& q, const BIGNUM* one_mont) {
        if (q.infinity) return;
        if (r.infinity) {
            check(crypt::openssl().BN_copy(r.x.get(), q.x.get()) != nullptr);
            check(crypt::openssl().BN_copy(r.y.get(), q.y.get()) != nullptr);
            check(crypt::openssl().BN_copy(r.z.get(), one_mont) != nullptr);
            r.infinity = false;
            return;
        }
        f_.sqr(zz_.get(), r.z.get());                // Z1Z1
        f_.mul(u2_.get(), q.x.get(), zz_.get());     // U2
        f_.mul(t_.get(), r.z.get(), zz_.get());
        f_.mul(s2_.get(), q.y.get(), t_.get());      // S2
        f_.sub(h_.get(), u2_.get(), r.x.get());      // H
        f_.sub(rr_.get(), s2_.get(), r.y.get());     // S2 − Y1
        if (crypt::openssl().BN_is_zero(h_.get())) {
            if (crypt::openssl().BN_is_zero(rr_.get())) twice(r);  // the same point
            else r.infinity = true;              // the point and its negation
            return;
        }
        f_.twice(rr_.get(), rr_.get());              // r
        f_.sqr(hh_.get(), h_.get());                 // HH
        f_.twice(i_.get(), hh_.get());
        f_.twice(i_.get(), i_.get());                // I = 4·HH
        f_.mul(j_.get(), h_.get(), i_.get());        // J
        f_.mul(v_.get(), r.x.get(), i_.get());       // V
        // Z3 = (Z1 + H)² − Z1Z1 − HH, before Z changes
        f_.add(t_.get(), r.z.get(), h_.get());
        f_.sqr(r.z.get(), t_.get());
        f_.sub(r.z.get(), r.z.get(), zz_.get());
        f_.sub(r.z.get(), r.z.get(), hh_.get());
        // Y1·J kept before Y changes
        f_.mul(s2_.get(), r.y.get(), j_.get());
        // X3 = r² − J − 2·V
        f_.sqr(r.x.get(), rr_.get());
        f_.sub(r.x.get(), r.x.get(), j_.get());
        f_.twice(t_.get(), v_.get());
        f_.sub(r.x.get(), r.x.get(), t_.get());
        // Y3 = r·(V − X3) − 2·Y1·J
        f_.sub(t_.get(), v_.get(), r.x.get());
        f_.mul(r.y.get(), rr_.get(), t_.get());
        f_.twice(s2_.get(), s2_.get());
        f_.sub(r.y.get(), r.y.get(), s2_.get());
    }

private:
    const Field& f_;
    const BIGNUM* a_;
    Uint xx_ = new_uint(), yy_ = new_uint(), yyyy_ = new_uint(), zz_ = new_uint(), s_ = new_uint(), m_ = new_uint(),
         t_ = new_uint(), u2_ = new_uint(), s2_ = new_uint(), h_ = new_uint(), rr_ = new_uint(), hh_ = new_uint(),
         i_ = new_uint(), j_ = new_uint(), v_ = new_uint();
};

MontAffine to_mont(const Field& f, const Point& p) {
    MontAffine m;
    m.infinity = p.infinity;
    if (!p.infinity) {
        f.to_mont(m.x.get(), p.x.get());
        f.to_mont(m.y.get(), p.y.get());
    }
    return m;
}

}  // namespace

Point double_scalar_mul(Curve& curve, const BIGNUM* u1, const Point& g, const BIGNUM* u2, const Point& q) {
    BN_CTX* ctx = curve.ctx();
    const Field f(curve.p(), ctx);
    Uint a_mont = new_uint(), one_mont = new_uint();
    f.to_mont(a_mont.get(), curve.a());
    f.to_mont(one_mont.get(), crypt::openssl().BN_value_one());
    // G, Q and G + Q; the sum is the one affine addition.
    const MontAffine table[3] = {to_mont(f, g), to_mont(f, q), to_mont(f, curve.point_add(g, q))};
    Doubler d(f, a_mont.get());
    Jacobian r;
    for (int bit = std::max(crypt::openssl().BN_num_bits(u1), crypt::openssl().BN_num_bits(u2)) - 1; bit >= 0; --bit) {
        d.twice(r);
        const bool b1 = crypt::openssl().BN_is_bit_set(u1, bit), b2 = crypt::openssl().BN_is_bit_set(u2, bit);
        if (b1 && b2) d.add_affine(r, table[2], one_mont.get());
        else if (b1) d.add_affine(r, table[0], one_mont.get());
        else if (b2) d.add_affine(r, table[1], one_mont.get());
    }
    if (r.infinity || crypt::openssl().BN_is_zero(r.z.get())) return Point::at_infinity();
    // x = X / Z², y = Y / Z³ back in normal form.
    Uint z = new_uint(), zinv = new_uint(), zinv2 = new_uint(), zinv3 = new_uint(), x = new_uint(), y = new_uint();
    f.from_mont(z.get(), r.z.get());
    if (!crypt::openssl().BN_mod_inverse(zinv.get(), z.get(), curve.p(), ctx)) {
        crypt::openssl().ERR_clear_error();
        return Point::at_infinity();
    }
    Uint xn = new_uint(), yn = new_uint();
    f.from_mont(xn.get(), r.x.get());
    f.from_mont(yn.get(), r.y.get());
    check(crypt::openssl().BN_mod_sqr(zinv2.get(), zinv.get(), curve.p(), ctx));
    check(crypt::openssl().BN_mod_mul(zinv3.get(), zinv2.get(), zinv.get(), curve.p(), ctx));
    check(crypt::openssl().BN_mod_mul(x.get(), xn.get(), zinv2.get(), curve.p(), ctx));
    check(crypt::openssl().BN_mod_mul(y.get(), yn.get(), zinv3.get(), curve.p(), ctx));
    return Point::of(std::move(x), std::move(y));
}

}  // namespace zantorel::sign::ec512
