#include "zantorel/crypt/aes_cbc.hpp"
#include "zantorel/crypt/openssl_library.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zantorel::crypt {

namespace {

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const noexcept { openssl().EVP_CIPHER_CTX_free(ctx); }
};

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "zantorel crypt: AES %s failed\n", what);
    std::abort();
}

// Raw CBC over whole blocks (data.size() is a multiple of 16), no padding.
ByteVec cbc_blocks(const AesCipher& cipher, const AesIv& iv, ByteView data, bool encrypt) {
    ByteVec out(data.size());
    if (data.empty()) return out;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(openssl().EVP_CIPHER_CTX_new());
    if (!ctx) fatal("context");
    const EVP_CIPHER* type = cipher.aes256 ? openssl().EVP_aes_256_cbc() : openssl().EVP_aes_128_cbc();
    if (openssl().EVP_CipherInit_ex(ctx.get(), type, nullptr, cipher.key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        fatal("init");
    openssl().EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    std::size_t done = 0;
    while (done < data.size()) {
        // EVP takes int lengths: feed large inputs in chunks of whole blocks.
        const std::size_t chunk = std::min<std::size_t>(data.size() - done, std::size_t(1) << 30);
        int produced = 0;
        if (openssl().EVP_CipherUpdate(ctx.get(), out.data() + done, &produced, data.data() + done,
                             static_cast<int>(chunk)) != 1 ||
            static_cast<std::size_t>(produced) != chunk)
            fatal("update");
        done += chunk;
    }
    int tail = 0;
    if (openssl().EVP_CipherFinal_ex(ctx.get(), out.data() + done, &tail) != 1 || tail != 0) fatal("final");
    return out;
}

}  // namespace

AesCipher aes_cipher_for_key(ByteView key) {
    AesCipher c;
    if (key.size() >= 32) {
        c.aes256 = true;
        std::copy_n(key.begin(), 32, c.key.begin());
    } else {
        std::copy_n(key.begin(), std::min<std::size_t>(key.size(), 16), c.key.begin());
    }
    return c;
}

ByteVec aes_cbc_encrypt(const AesCipher& cipher, const AesIv& iv, ByteView data, bool pad) {
    ByteVec plain(data.begin(), data.end());
    if (pad) {
        const std::size_t n = 16 - plain.size() % 16;
        plain.insert(plain.end(), n, static_cast<Byte>(n));
    } else if (plain.size() % 16 != 0) {
        plain.insert(plain.end(), 16 - plain.size() % 16, Byte{0});
    }
    return cbc_blocks(cipher, iv, plain, true);
}

ByteVec aes_cbc_encrypt(ByteView key, const AesIv& iv, ByteView data, bool pad) {
    return aes_cbc_encrypt(aes_cipher_for_key(key), iv, data, pad);
}

ByteVec aes_cbc_decrypt(const AesCipher& cipher, const AesIv& iv, ByteView data, bool unpad) {
    ByteVec plain = cbc_blocks(cipher, iv, data.first(data.size() / 16 * 16), false);
    if (unpad && !plain.empty()) {
        const Byte n = plain.back();
        if (n >= 1 && n <= 16 && plain.size() >= n &&
            std::all_of(plain.end() - n, plain.end(), [n](Byte b) { return b == n; }))
            plain.erase(plain.end() - n, plain.end());
    }
    return plain;
}

ByteVec aes_cbc_decrypt(ByteView key, const AesIv& iv, ByteView data, bool unpad) {
    return aes_cbc_decrypt(aes_cipher_for_key(key), iv, data, unpad);
}

}  // namespace zantorel::crypt
