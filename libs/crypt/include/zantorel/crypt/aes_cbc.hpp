// AES in CBC mode as PDF encryption uses it: PKCS#7 padding on encryption and a
// lenient unpadding on decryption that never fails.
#pragma once

#include <array>

#include "zantorel/base/bytes.hpp"

namespace zantorel::crypt {

using base::Byte;
using base::ByteVec;
using base::ByteView;

using AesIv = std::array<Byte, 16>;

// An AES key ready for use: AES-256 for keys of 32 bytes or more (first 32 bytes),
// else AES-128 with the first 16 bytes, zero bytes filling a shorter key.
struct AesCipher {
    std::array<Byte, 32> key{};
    bool aes256 = false;
};

AesCipher aes_cipher_for_key(ByteView key);

// CBC encryption with the given IV. With `pad`, PKCS#7 padding (a whole block of 16s
// when the data is already a multiple of 16); without, zero bytes fill up to the next
// multiple of 16. Returns the ciphertext alone, without the IV.
ByteVec aes_cbc_encrypt(ByteView key, const AesIv& iv, ByteView data, bool pad);
ByteVec aes_cbc_encrypt(const AesCipher& cipher, const AesIv& iv, ByteView data, bool pad);

// CBC decryption of the whole 16-byte blocks of the data (a trailing partial block is
// ignored). With `unpad`, a valid PKCS#7 tail (last byte n in 1..16 and the last n
// bytes all n) is removed; anything else is returned whole.
ByteVec aes_cbc_decrypt(ByteView key, const AesIv& iv, ByteView data, bool unpad);
ByteVec aes_cbc_decrypt(const AesCipher& cipher, const AesIv& iv, ByteView data, bool unpad);

}  // namespace zantorel::crypt
