// The platform's elliptic-curve objects: owning pointers and the curves by identifier.
// The EC_KEY interface is the platform's one way to verify or sign a bare (r, s) pair
// over a digest; it is deprecated but kept in OpenSSL 3.
#pragma once

#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif

#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/obj_mac.h>

#include "platform_ptr.hpp"
#include "zantorel/sign/algorithms.hpp"

namespace zantorel::sign {

using EcKey = std::unique_ptr<EC_KEY, PlatformFree<EC_KEY, &crypt::OpensslLibrary::EC_KEY_free>>;
using EcPoint = std::unique_ptr<EC_POINT, PlatformFree<EC_POINT, &crypt::OpensslLibrary::EC_POINT_free>>;
using EcdsaSig = std::unique_ptr<ECDSA_SIG, PlatformFree<ECDSA_SIG, &crypt::OpensslLibrary::ECDSA_SIG_free>>;

inline int curve_nid(EcCurve curve) {
    switch (curve) {
        case EcCurve::P256: return NID_X9_62_prime256v1;
        case EcCurve::P384: return NID_secp384r1;
        case EcCurve::P521: return NID_secp521r1;
        case EcCurve::BrainpoolP256r1: return NID_brainpoolP256r1;
        case EcCurve::BrainpoolP384r1: return NID_brainpoolP384r1;
        case EcCurve::BrainpoolP512r1: return NID_brainpoolP512r1;
    }
    return NID_undef;
}

}  // namespace zantorel::sign
