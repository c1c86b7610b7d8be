// The standard security handler: key derivation for revisions 2 to 6, opening a
// handler with a password, and crypting the bytes of one object.
//
// A SecurityHandler is immutable once made and is shared between threads through
// SecurityHandlerRef. Opening tries the owner password first, then the user
// password; an owner upgrade makes a new handler instead of changing one.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "zantorel/crypt/primitives.hpp"
#include "zantorel/crypt/records.hpp"

namespace zantorel::crypt {

class SecurityHandler;
using SecurityHandlerRef = std::shared_ptr<const SecurityHandler>;

class SecurityHandler {
public:
    SecurityHandler(EncryptParams params, ByteVec file_key, std::optional<ByteVec> password, bool user_only);
    // The handler of a file opened without its password whose only encrypted part is
    // its embedded files: it holds no key, and crypts nothing, so the embedded files
    // stay as the file stores them (encrypted) when read and when written back.
    static SecurityHandlerRef attachments_locked(EncryptParams params);

    const EncryptParams& params() const noexcept { return params_; }
    ByteView file_key() const noexcept { return file_key_; }
    // p, and owner access unless the handler was opened with the user password only.
    Permissions permissions() const noexcept { return Permissions{params_.p, !user_only_}; }
    bool is_user_access() const noexcept { return user_only_; }
    // The user password: known after an owner opening of revisions 2 to 4 and in
    // handlers made for new security of revisions 2 to 4; otherwise none.
    const std::optional<ByteVec>& password() const noexcept { return password_; }
    bool encrypt_metadata() const noexcept { return params_.encrypt_metadata; }
    // Whether the embedded files are still locked: the file was opened without the
    // password they need.
    bool attachments_locked() const noexcept { return attachments_locked_; }

    // The cipher for the given data: RC4 for everything below /V 4, else the
    // crypt filter the target names (None for Identity, empty or unknown names).
    CryptMethod crypt_method(const CryptTarget& target) const;

    ByteVec decrypt(std::uint32_t number, std::uint16_t generation, ByteView data, const CryptTarget& target) const;
    ByteVec encrypt(std::uint32_t number, std::uint16_t generation, ByteView data, const CryptTarget& target) const;
    ByteVec decrypt_string(std::uint32_t number, std::uint16_t generation, ByteView data) const;
    ByteVec encrypt_string(std::uint32_t number, std::uint16_t generation, ByteView data) const;

    // Opens the same parameters again with another password; succeeds only with owner
    // access and the same file key. A user-only result or another key gives
    // WrongPassword; other errors pass through.
    CryptResult<SecurityHandlerRef> reopen_as_owner(ByteView first_id, std::string_view password) const;

private:
    EncryptParams params_;
    ByteVec file_key_;
    std::optional<ByteVec> password_;
    bool user_only_ = false;
    bool attachments_locked_ = false;
};

// Whether the password guards only the embedded files: strings and streams are not
// encrypted (/StmF and /StrF Identity) and /EFF names a crypt filter that asks for
// the password when an embedded file is opened.
bool only_attachments_encrypted(const EncryptParams& params);

// Opens the standard security handler. first_id is the first element of the
// trailer's /ID (empty when there is none); password is UTF-8 text, empty when the
// user gave none. Errors: UnsupportedHandler (filter or revision), Malformed (short
// /O, /U, /OE, /UE of revisions 5 and 6), WrongPassword.
CryptResult<SecurityHandlerRef> open_security_handler(const EncryptParams& params, ByteView first_id,
                                                      std::string_view password);

// Per-object key: the file key itself for AESV3, else MD5 of the file key, the low
// three bytes of the number, the generation (and "sAlT" for AESV2), cut to
// min(file key length + 5, 16) bytes.
ByteVec object_key(const SecurityHandler& handler, CryptMethod method, std::uint32_t number,
                   std::uint16_t generation);

// Encrypts or decrypts bytes of one object with the given cipher. AES output carries
// a content-derived IV in front, so encrypting is deterministic.
ByteVec crypt_data(const SecurityHandler& handler, CryptMethod method, std::uint32_t number,
                   std::uint16_t generation, ByteView data, Direction direction);

// ---------------------------------------------------------------------------
// Key algorithms of revisions 2 to 4 (MD5 and RC4 based)

// File key length in bytes: 5 for revision 2, else the bit length clamped to 40..128, over 8.
std::size_t rc4_key_length(std::int64_t r, std::int64_t length_bits) noexcept;

// File key from password bytes (not padded yet), using /O, /P, r, the key length and
// encrypt_metadata of the params.
ByteVec compute_file_key(ByteView password, const EncryptParams& params, ByteView first_id);

// The /U value of a file key (32 bytes).
ByteVec compute_u_value(ByteView file_key, std::int64_t r, ByteView first_id);

// The file key when the password bytes pass the user test, else none.
std::optional<ByteVec> check_user_password(ByteView password, const EncryptParams& params, ByteView first_id);

// The user test, retried once as if /EncryptMetadata were true for revision 4 files
// that say false.
std::optional<ByteVec> authenticate_user_password(ByteView password, const EncryptParams& params,
                                                  ByteView first_id);

// The RC4 key that /O is made with, from owner password bytes; n at most 16.
ByteVec owner_rc4_key(ByteView owner_password, std::int64_t r, std::size_t n);

// The /O value (32 bytes) for owner and user password bytes (not padded).
ByteVec compute_o_value(ByteView owner_password, ByteView user_password, std::int64_t r, std::size_t n);

// ---------------------------------------------------------------------------
// Revisions 5 and 6 (SHA-2 based)

// The password hash: a single SHA-256 for revision 5, the SHA-2/AES rounds for 6.
Sha256Digest hash_r56(std::int64_t r, ByteView password, ByteView salt, ByteView extra);

struct R56Result {
    ByteVec file_key;
    bool user_only = false;
};
// Owner test then user test with SASLprepped password bytes.
CryptResult<R56Result> check_password_r56(const EncryptParams& params, ByteView password);

}  // namespace zantorel::crypt
