// PKCS #12 files (RFC 7292) in their password-integrity and password-privacy modes: the
// password-based cryptography they use, and the reading of their key and certificate
// bags. Everything is read in BER mode, as common tools write these files.
//
// Iteration counts come from the file. All key derivations of one file share a budget
// of kMaxPkcs12Iterations, checked before each derivation, so that a crafted count
// can't hold a load for hours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/crypt/secret.hpp"
#include "zantorel/sign/algorithms.hpp"

namespace zantorel::sign {

inline constexpr std::uint64_t kMaxPkcs12Iterations = 10'000'000;

// What the key derivations of one file may still spend.
class IterationBudget {
public:
    explicit IterationBudget(std::uint64_t total = kMaxPkcs12Iterations) : left_(total) {}
    // Takes `count` (0 counts as 1) or fails with the not-supported error.
    SignResult<void> spend(std::uint64_t count);

private:
    std::uint64_t left_;
};

// --- password-based encryption -----------------------------------------------------

enum class CipherKind : std::uint8_t { Aes128, Aes192, Aes256, DesEde3, Rc2 };

// The password as UTF-16BE code units followed by two zero bytes.
crypt::SecretBytes pkcs12_password_bytes(std::string_view password);
// RFC 7292 appendix B.2 with SHA-1, SHA-224, SHA-256, SHA-384 or SHA-512; id 1 keys,
// 2 IVs, 3 MAC keys; a count of 0 counts as 1.
SignResult<crypt::SecretBytes> pkcs12_kdf(DigestAlgorithm digest, ByteView password, ByteView salt, std::uint8_t id,
                                          std::uint32_t iterations, std::size_t length);
SignResult<ByteVec> pkcs12_hmac(DigestAlgorithm digest, ByteView key, ByteView data);
SignResult<crypt::SecretBytes> pbkdf2_derive(DigestAlgorithm digest, ByteView password, ByteView salt,
                                             std::uint32_t iterations, std::size_t length);
// CBC with PKCS #7 padding, checked here; every failure is the incorrect password.
// `rc2_bits` is RC2's effective key size.
SignResult<crypt::SecretBytes> cbc_decrypt(CipherKind kind, ByteView key, ByteView iv, ByteView ciphertext,
                                           unsigned rc2_bits = 0);
// Decryption under a PKCS #12 password-based scheme or PBES2.
SignResult<crypt::SecretBytes> pbe_decrypt(const DerElement& algorithm, std::string_view password,
                                           ByteView ciphertext, IterationBudget& budget);
// An EncryptedPrivateKeyInfo under PBES2: PBKDF2-HMAC-SHA-256, 2048 iterations, AES-256-CBC.
SignResult<ByteVec> pbes2_encrypt(std::string_view password, ByteView plaintext);
// 16 bytes from the system's generator, or "no randomness: unexpected situation".
SignResult<ByteVec> random_bytes();

// --- reading -----------------------------------------------------------------------

struct Pkcs12Bag {
    enum class Kind : std::uint8_t { Key, Certificate };
    Kind kind = Kind::Certificate;
    crypt::SecretBytes bytes;  // PKCS #8 PrivateKeyInfo, or X.509 DER
    std::optional<ByteVec> local_key_id;
    std::optional<std::string> friendly_name;
};

// "PKCS #12: " and the context, as malformed data.
SignError pkcs12_missing(std::string_view context);

SignResult<std::vector<Pkcs12Bag>> read_pfx_bags(ByteView input, std::string_view password);
SignResult<std::vector<Pkcs12Bag>> read_pfx_bags(ByteView input, std::string_view password, IterationBudget& budget);
SignResult<void> read_safe_contents(ByteView bytes, std::string_view password, std::vector<Pkcs12Bag>& bags,
                                    IterationBudget& budget);

}  // namespace zantorel::sign
