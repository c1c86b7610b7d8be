// Signing with OpenSSL itself, for material the command line cannot make (raw RSA,
// signatures over chosen digests in the test process).
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "platform_ptr.hpp"
#include "sign_test_util.hpp"

namespace zt_sign_test {

// EVP_PKEY_sign of the input with a context set up by `prepare` after sign_init.
template <class Prepare>
ByteVec platform_sign(EVP_PKEY* key, ByteView input, Prepare prepare) {
    const zantorel::sign::PkeyCtx ctx(EVP_PKEY_CTX_new(key, nullptr));
    EXPECT_EQ(EVP_PKEY_sign_init(ctx.get()), 1);
    prepare(ctx.get());
    std::size_t len = 0;
    EXPECT_EQ(EVP_PKEY_sign(ctx.get(), nullptr, &len, input.data(), input.size()), 1);
    ByteVec sig(len);
    EXPECT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &len, input.data(), input.size()), 1);
    sig.resize(len);
    return sig;
}

inline ByteVec platform_sign(EVP_PKEY* key, ByteView input) {
    return platform_sign(key, input, [](EVP_PKEY_CTX*) {});
}

}  // namespace zt_sign_test
