// Owning pointers to the platform's big numbers, curve, key and digest objects.
#pragma once

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <memory>

#include "zantorel/crypt/openssl_library.hpp"

namespace zantorel::sign {

// Frees with the function of the platform library's table that `Free` names.
template <class T, auto crypt::OpensslLibrary::*Free>
struct PlatformFree {
    void operator()(T* p) const noexcept { (crypt::openssl().*Free)(p); }
};

using Bn = std::unique_ptr<BIGNUM, PlatformFree<BIGNUM, &crypt::OpensslLibrary::BN_free>>;
// A big number holding a secret: overwritten when freed.
using SecretBn = std::unique_ptr<BIGNUM, PlatformFree<BIGNUM, &crypt::OpensslLibrary::BN_clear_free>>;
using BnCtx = std::unique_ptr<BN_CTX, PlatformFree<BN_CTX, &crypt::OpensslLibrary::BN_CTX_free>>;
using BnMont = std::unique_ptr<BN_MONT_CTX, PlatformFree<BN_MONT_CTX, &crypt::OpensslLibrary::BN_MONT_CTX_free>>;
using Pkey = std::unique_ptr<EVP_PKEY, PlatformFree<EVP_PKEY, &crypt::OpensslLibrary::EVP_PKEY_free>>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PlatformFree<EVP_PKEY_CTX, &crypt::OpensslLibrary::EVP_PKEY_CTX_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, PlatformFree<EVP_MD_CTX, &crypt::OpensslLibrary::EVP_MD_CTX_free>>;

// A big number of the big-endian bytes; null when the platform cannot allocate it.
inline Bn bn_from(const unsigned char* data, std::size_t size) {
    return Bn(crypt::openssl().BN_bin2bn(data, static_cast<int>(size), nullptr));
}

}  // namespace zantorel::sign
