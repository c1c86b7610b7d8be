// OpenSSL's libcrypto, loaded by the first use of a digest, a cipher or a key: the
// program starts without it (it is the largest of the libraries it would bind at start).
// Everything of libcrypto the program calls goes through `openssl()`.
#pragma once

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "zantorel/base/system_library.hpp"

namespace zantorel::crypt {

#define ZT_OPENSSL_FUNCTIONS(X) \
    X(BN_CTX_free) \
    X(BN_CTX_new) \
    X(BN_CTX_secure_new) \
    X(BN_MONT_CTX_free) \
    X(BN_MONT_CTX_new) \
    X(BN_MONT_CTX_set) \
    X(BN_bin2bn) \
    X(BN_bn2binpad) \
    X(BN_clear_free) \
    X(BN_cmp) \
    X(BN_copy) \
    X(BN_dup) \
    X(BN_free) \
    X(BN_from_montgomery) \
    X(BN_get_word) \
    X(BN_hex2bn) \
    X(BN_is_bit_set) \
    X(BN_is_odd) \
    X(BN_is_one) \
    X(BN_is_zero) \
    X(BN_kronecker) \
    X(BN_mod_add) \
    X(BN_mod_add_quick) \
    X(BN_mod_exp_mont) \
    X(BN_mod_exp_mont_consttime) \
    X(BN_mod_inverse) \
    X(BN_mod_lshift1_quick) \
    X(BN_mod_mul) \
    X(BN_mod_mul_montgomery) \
    X(BN_mod_sqr) \
    X(BN_mod_sub) \
    X(BN_mod_sub_quick) \
    X(BN_mul) \
    X(BN_new) \
    X(BN_nnmod) \
    X(BN_num_bits) \
    X(BN_secure_new) \
    X(BN_set_flags) \
    X(BN_set_word) \
    X(BN_sub) \
    X(BN_sub_word) \
    X(BN_to_montgomery) \
    X(BN_value_one) \
    X(CRYPTO_clear_free) \
    X(CRYPTO_memcmp) \
    X(ECDSA_SIG_free) \
    X(ECDSA_SIG_get0) \
    X(ECDSA_SIG_new) \
    X(ECDSA_SIG_set0) \
    X(ECDSA_do_sign_ex) \
    X(ECDSA_do_verify) \
    X(EC_GROUP_get0_order) \
    X(EC_KEY_free) \
    X(EC_KEY_get0_group) \
    X(EC_KEY_new_by_curve_name) \
    X(EC_KEY_set_private_key) \
    X(EC_KEY_set_public_key) \
    X(EC_POINT_free) \
    X(EC_POINT_get_affine_coordinates) \
    X(EC_POINT_is_at_infinity) \
    X(EC_POINT_mul) \
    X(EC_POINT_new) \
    X(EC_POINT_oct2point) \
    X(EC_POINT_point2oct) \
    X(ERR_clear_error) \
    X(EVP_CIPHER_CTX_free) \
    X(EVP_CIPHER_CTX_new) \
    X(EVP_CIPHER_CTX_set_padding) \
    X(EVP_CIPHER_CTX_set_params) \
    X(EVP_CIPHER_fetch) \
    X(EVP_CIPHER_free) \
    X(EVP_CipherFinal_ex) \
    X(EVP_CipherInit_ex) \
    X(EVP_CipherUpdate) \
    X(EVP_DecryptInit_ex2) \
    X(EVP_DecryptUpdate) \
    X(EVP_DigestFinal_ex) \
    X(EVP_DigestInit_ex) \
    X(EVP_DigestSign) \
    X(EVP_DigestSignInit) \
    X(EVP_DigestUpdate) \
    X(EVP_DigestVerify) \
    X(EVP_DigestVerifyInit) \
    X(EVP_MD_CTX_free) \
    X(EVP_MD_CTX_new) \
    X(EVP_MD_fetch) \
    X(EVP_MD_free) \
    X(EVP_MD_get_block_size) \
    X(EVP_MD_get_size) \
    X(EVP_PKCS82PKEY) \
    X(EVP_PKEY2PKCS8) \
    X(EVP_PKEY_CTX_free) \
    X(EVP_PKEY_CTX_new) \
    X(EVP_PKEY_CTX_set_rsa_padding) \
    X(EVP_PKEY_CTX_set_signature_md) \
    X(EVP_PKEY_Q_keygen) \
    X(EVP_PKEY_free) \
    X(EVP_PKEY_get_base_id) \
    X(EVP_PKEY_get_bits) \
    X(EVP_PKEY_get_bn_param) \
    X(EVP_PKEY_new_raw_public_key) \
    X(EVP_PKEY_sign) \
    X(EVP_PKEY_sign_init) \
    X(EVP_aes_128_cbc) \
    X(EVP_aes_256_cbc) \
    X(EVP_md5) \
    X(EVP_sha256) \
    X(EVP_sha384) \
    X(EVP_sha512) \
    X(OPENSSL_cleanse) \
    X(OPENSSL_init_crypto) \
    X(OSSL_LIB_CTX_free) \
    X(OSSL_LIB_CTX_new) \
    X(OSSL_PARAM_construct_end) \
    X(OSSL_PARAM_construct_size_t) \
    X(OSSL_PARAM_construct_uint) \
    X(OSSL_PROVIDER_load) \
    X(PKCS5_PBKDF2_HMAC) \
    X(PKCS8_PRIV_KEY_INFO_free) \
    X(d2i_PKCS8_PRIV_KEY_INFO) \
    X(d2i_PrivateKey) \
    X(i2d_PKCS8_PRIV_KEY_INFO)

// The functions the program calls, typed as OpenSSL's headers declare them.
// The EC_KEY interface is the one way to verify or sign a bare (r, s) pair over a digest;
// it is deprecated but kept in OpenSSL 3.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct OpensslLibrary {
    ZT_SYSTEM_FUNCTION_TABLE(ZT_OPENSSL_FUNCTIONS)
};
#pragma GCC diagnostic pop

// libcrypto's functions, loaded by the first call (from any thread) and started without
// its clean-up at exit. Without libcrypto the program cannot decrypt, digest or verify
// anything: the first call then ends the program with a message naming the library.
const OpensslLibrary& openssl();

}  // namespace zantorel::crypt
