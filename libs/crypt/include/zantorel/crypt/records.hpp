// Plain records of the standard security handler: cipher choices, the values read
// from an encryption dictionary, permissions and the handler's error type.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"

namespace zantorel::crypt {

using base::Byte;
using base::ByteVec;
using base::ByteView;

// The cipher of one crypt filter.
enum class CryptMethod : std::uint8_t {
    None = 0,   // no encryption (also Identity and unknown filter names)
    V2 = 1,     // RC4
    AESV2 = 2,  // AES-128-CBC
    AESV3 = 3,  // AES-256-CBC
};

// The cipher and revision of newly applied security.
enum class EncryptionMethod : std::uint8_t {
    Rc4_40 = 0,   // /V 1 /R 2
    Rc4_128 = 1,  // /V 2 /R 3
    Aes128 = 2,   // /V 4 /R 4
    Aes256 = 3,   // /V 5 /R 6
};

// Whether a walk or a call encrypts or decrypts.
enum class Direction : std::uint8_t { Decrypt, Encrypt };

struct CryptError {
    enum class Kind : std::uint8_t { WrongPassword, UnsupportedHandler, Malformed };

    Kind kind = Kind::WrongPassword;
    std::string text;  // UnsupportedHandler and Malformed: the detail

    static CryptError wrong_password() { return {Kind::WrongPassword, {}}; }
    static CryptError unsupported_handler(std::string t) { return {Kind::UnsupportedHandler, std::move(t)}; }
    static CryptError malformed(std::string t) { return {Kind::Malformed, std::move(t)}; }

    // "the password is incorrect", "unsupported security handler: ...",
    // "malformed encryption dictionary: ...".
    std::string message() const;

    friend bool operator==(const CryptError&, const CryptError&) = default;
};

template <class T>
using CryptResult = std::expected<T, CryptError>;

// The access a handler grants. An owner may do everything; otherwise the bits of p
// decide (bit 1 is the lowest).
struct Permissions {
    std::int32_t p = -1;
    bool owner = false;

    bool can_print() const noexcept { return owner || bit(3); }
    bool can_modify() const noexcept { return owner || bit(4); }
    bool can_copy() const noexcept { return owner || bit(5); }
    bool can_annotate() const noexcept { return owner || bit(6); }
    bool can_fill_forms() const noexcept { return owner || bit(9) || bit(6); }
    bool can_extract_for_accessibility() const noexcept { return owner || bit(10); }
    bool can_assemble() const noexcept { return owner || bit(11) || bit(4); }
    bool can_print_high_quality() const noexcept { return owner || bit(12); }

    friend bool operator==(const Permissions&, const Permissions&) = default;

private:
    bool bit(int n) const noexcept { return (static_cast<std::uint32_t>(p) >> (n - 1)) & 1U; }
};

// When a crypt filter asks for the password (/AuthEvent): on opening the document,
// or only when an embedded file it encrypts is opened.
enum class AuthEvent { DocOpen, EFOpen };

// One entry of /CF.
struct CryptFilterEntry {
    std::string name;
    CryptMethod method = CryptMethod::None;
    AuthEvent auth_event = AuthEvent::DocOpen;
    friend bool operator==(const CryptFilterEntry&, const CryptFilterEntry&) = default;
};

// The values of one encryption dictionary, with their defaults.
struct EncryptParams {
    std::string filter;  // /Filter name; empty when absent
    ByteVec o, u, oe, ue, perms;
    std::vector<CryptFilterEntry> crypt_filters;  // /CF in dictionary order
    std::string stm_f = "Identity";
    std::string str_f = "Identity";
    std::string eff;  // /EFF; empty when absent
    std::int64_t v = 0;
    std::int64_t r = 0;
    std::int64_t length = 40;  // key length in bits
    std::int32_t p = -1;
    bool encrypt_metadata = true;

    friend bool operator==(const EncryptParams&, const EncryptParams&) = default;
};

// What some data is (a string, a stream, ...); decides which crypt filter applies to it.
struct CryptTarget {
    enum class Kind : std::uint8_t { Stream, EmbeddedFile, Named, String };
    Kind kind = Kind::Stream;
    std::string name;  // Named only

    static CryptTarget stream() { return {Kind::Stream, {}}; }
    static CryptTarget embedded_file() { return {Kind::EmbeddedFile, {}}; }
    static CryptTarget named(std::string n) { return {Kind::Named, std::move(n)}; }
    static CryptTarget string() { return {Kind::String, {}}; }

    friend bool operator==(const CryptTarget&, const CryptTarget&) = default;
};

}  // namespace zantorel::crypt
