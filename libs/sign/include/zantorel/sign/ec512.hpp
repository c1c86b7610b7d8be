// ECDSA verification on brainpoolP512r1 (RFC 5639) with curve arithmetic of our own
// over general 512-bit modular operations. Verification only; every value that passes
// through is public.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zantorel/base/bytes.hpp"

namespace zantorel::sign::ec512 {

using base::Byte;
using base::ByteVec;
using base::ByteView;

enum class Verdict : std::uint8_t {
    Valid,
    Invalid,
    Unusable,  // the key or the signature can't be used at all
};

// The public key is the uncompressed SEC 1 point (129 bytes: 0x04, X, Y), the signature
// r then s (64 bytes each); only the first 64 bytes of the digest count.
Verdict verify(ByteView public_key, ByteView digest, ByteView signature);

// The domain parameters as RFC 5639 prints them, 128 lower-case hexadecimal digits each.
struct CurveParams {
    std::string_view p, a, b, gx, gy, n;
};
const CurveParams& brainpool_p512r1();

}  // namespace zantorel::sign::ec512
