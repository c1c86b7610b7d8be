// Block ciphers in CBC mode through the platform, without its padding: the padding is
// checked here so that every failure reads as the incorrect password. RC2 lives in the
// platform's legacy provider, loaded into a library context of our own so that the
// rest of the process keeps the default algorithms only.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>

#include <memory>
#include <mutex>

#include "zantorel/sign/pkcs12.hpp"
#include "zantorel/crypt/openssl_library.hpp"

namespace zantorel::sign {

namespace {

struct CipherSpec {
    const char* name;
    std::size_t key_size;  // 0: any (RC2)
    std::size_t iv_size;
    std::size_t block_size;
};

CipherSpec spec_of(CipherKind kind) {
    switch (kind) {
        case CipherKind::Aes128: return {"AES-128-CBC", 16, 16, 16};
        case CipherKind::Aes192: return {"AES-192-CBC", 24, 16, 16};
        case CipherKind::Aes256: return {"AES-256-CBC", 32, 16, 16};
        case CipherKind::DesEde3: return {"DES-EDE3-CBC", 24, 8, 8};
        case CipherKind::Rc2: return {"RC2-CBC", 0, 8, 8};
    }
    return {"", 0, 0, 1};
}

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const noexcept { crypt::openssl().EVP_CIPHER_CTX_free(c); }
};
struct CipherFree {
    void operator()(EVP_CIPHER* c) const noexcept { crypt::openssl().EVP_CIPHER_free(c); }
};

// The library context holding the legacy and default providers, made once.
OSSL_LIB_CTX* legacy_context() {
    static OSSL_LIB_CTX* context = [] {
        OSSL_LIB_CTX* made = crypt::openssl().OSSL_LIB_CTX_new();
        if (made && (!crypt::openssl().OSSL_PROVIDER_load(made, "legacy") || !crypt::openssl().OSSL_PROVIDER_load(made, "default"))) {
            crypt::openssl().OSSL_LIB_CTX_free(made);
            made = nullptr;
        }
        return made;
    }();
    return context;
}

const EVP_CIPHER* fetched_cipher(CipherKind kind) {
    static std::once_flag once;
    static std::unique_ptr<EVP_CIPHER, CipherFree> ciphers[5];
    std::call_once(once, [] {
        for (CipherKind k : {CipherKind::Aes128, CipherKind::Aes192, CipherKind::Aes256, CipherKind::DesEde3}) {
            ciphers[static_cast<int>(k)].reset(crypt::openssl().EVP_CIPHER_fetch(nullptr, spec_of(k).name, nullptr));
        }
        if (OSSL_LIB_CTX* legacy = legacy_context())
            ciphers[static_cast<int>(CipherKind::Rc2)].reset(crypt::openssl().EVP_CIPHER_fetch(legacy, "RC2-CBC", nullptr));
    });
    return ciphers[static_cast<int>(kind)].get();
}

SignResult<crypt::SecretBytes> incorrect() { return std::unexpected(SignError::wrong_password()); }

}  // namespace

SignResult<crypt::SecretBytes> cbc_decrypt(CipherKind kind, ByteView key, ByteView iv, ByteView ciphertext,
                                           unsigned rc2_bits) {
    const CipherSpec spec = spec_of(kind);
    if ((spec.key_size != 0 && key.size() != spec.key_size) || key.empty() || iv.size() != spec.iv_size ||
        ciphertext.empty() || ciphertext.size() % spec.block_size != 0)
        return incorrect();
    const EVP_CIPHER* cipher = fetched_cipher(kind);
    if (!cipher) return std::unexpected(SignError::not_supported(std::string("cipher ") + spec.name));
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(crypt::openssl().EVP_CIPHER_CTX_new());
    if (!ctx || crypt::openssl().EVP_DecryptInit_ex2(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1) return incorrect();
    if (kind == CipherKind::Rc2) {
        std::size_t key_length = key.size();
        unsigned bits = rc2_bits;
        const OSSL_PARAM params[] = {crypt::openssl().OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_KEYLEN, &key_length),
                                     crypt::openssl().OSSL_PARAM_construct_uint(OSSL_CIPHER_PARAM_RC2_KEYBITS, &bits),
                                     crypt::openssl().OSSL_PARAM_construct_end()};
        if (crypt::openssl().EVP_CIPHER_CTX_set_params(ctx.get(), params) != 1) return incorrect();
    }
    if (crypt::openssl().EVP_DecryptInit_ex2(ctx.get(), nullptr, key.data(), iv.data(), nullptr) != 1) return incorrect();
    crypt::openssl().EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    crypt::SecretBytes plain(ciphertext.size());
    int written = 0;
    if (crypt::openssl().EVP_DecryptUpdate(ctx.get(), plain.data(), &written, ciphertext.data(), static_cast<int>(ciphertext.size())) !=
            1 ||
        static_cast<std::size_t>(written) != ciphertext.size())
        return incorrect();
    const std::size_t pad = plain.view().back();
    if (pad == 0 || pad > spec.block_size) return incorrect();
    for (std::size_t i = plain.size() - pad; i < plain.size(); ++i)
        if (plain.view()[i] != pad) return incorrect();
    return crypt::SecretBytes(plain.view().first(plain.size() - pad));
}

}  // namespace zantorel::sign
