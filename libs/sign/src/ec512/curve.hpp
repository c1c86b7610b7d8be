// The inner steps of brainpoolP512r1 verification: 512-bit integers of the platform's
// big-number arithmetic and affine points over them.
#pragma once

#include <openssl/bn.h>

#include <memory>
#include <optional>
#include <string_view>

#include "platform_ptr.hpp"
#include "zantorel/sign/ec512.hpp"

namespace zantorel::sign::ec512 {

// A 512-bit unsigned integer.
using Uint = Bn;

Uint new_uint();
Uint copy_uint(const BIGNUM* value);
// At most 64 big-endian bytes; none for more.
std::optional<Uint> uint_from_be(ByteView bytes);
// Hexadecimal digits, two per byte, at most 128.
std::optional<Uint> uint_from_hex(std::string_view hex);

// An affine point, or the point at infinity.
struct Point {
    Uint x, y;
    bool infinity = true;

    static Point at_infinity() { return {}; }
    static Point of(Uint x, Uint y) { return {std::move(x), std::move(y), false}; }
    Point copy() const;
};

// The decoded domain parameters with the arithmetic over them.
class Curve {
public:
    static Curve decode(const CurveParams& params);

    bool is_on_curve(const BIGNUM* x, const BIGNUM* y);
    Point point_double(const Point& p);
    Point point_add(const Point& p1, const Point& p2);
    // Left-to-right double-and-add over the bits of k.
    Point scalar_mul(const BIGNUM* k, const Point& p);

    const BIGNUM* p() const noexcept { return p_.get(); }
    const BIGNUM* a() const noexcept { return a_.get(); }
    const BIGNUM* n() const noexcept { return n_.get(); }
    Point generator() const { return Point::of(copy_uint(gx_.get()), copy_uint(gy_.get())); }
    BN_CTX* ctx() const noexcept { return ctx_.get(); }

private:
    Uint mod_add(const BIGNUM* a, const BIGNUM* b);
    Uint mod_sub(const BIGNUM* a, const BIGNUM* b);
    Uint mod_mul(const BIGNUM* a, const BIGNUM* b);
    // None when there is no inverse.
    std::optional<Uint> mod_inverse(const BIGNUM* a);
    // x3 = λ² − x1 − x2, y3 = λ·(x1 − x3) − y1.
    Point from_slope(const BIGNUM* lambda, const Point& p1, const BIGNUM* x2);

    Uint p_, a_, b_, gx_, gy_, n_;
    BnCtx ctx_;
};

// u1·G + u2·Q by joint double-and-add in Jacobian coordinates over Montgomery field
// arithmetic, with one inversion at the end: the same point as the affine steps give,
// in a fraction of their time. Both points are affine and on the curve.
Point double_scalar_mul(Curve& curve, const BIGNUM* u1, const Point& g, const BIGNUM* u2, const Point& q);

}  // namespace zantorel::sign::ec512
