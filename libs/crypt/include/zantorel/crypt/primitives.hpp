// Hash functions, the RC4 stream cipher, SipHash-1-3 and system random bytes.
//
// Digests take their input as a list of byte views hashed one after the other, so
// callers never have to concatenate buffers first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "zantorel/base/bytes.hpp"

namespace zantorel::crypt {

using base::Byte;
using base::ByteVec;
using base::ByteView;

using Md5Digest = std::array<Byte, 16>;
using Sha256Digest = std::array<Byte, 32>;

Md5Digest md5(std::initializer_list<ByteView> parts);
Sha256Digest sha256(std::initializer_list<ByteView> parts);
ByteVec sha384(std::initializer_list<ByteView> parts);  // 48 bytes
ByteVec sha512(std::initializer_list<ByteView> parts);  // 64 bytes

// SHA-256 fed piece by piece, for data too large to hold at once (a file read in
// blocks): the digest of everything given to `update` so far, in order, whatever the
// pieces. `finish` ends the hasher; a finished hasher takes nothing more.
class Sha256Hasher {
public:
    Sha256Hasher();
    ~Sha256Hasher();
    Sha256Hasher(Sha256Hasher&&) noexcept;
    Sha256Hasher& operator=(Sha256Hasher&&) noexcept;

    void update(ByteView data);
    Sha256Digest finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The digest of the parts with the platform's algorithm of that name ("SHA1", "SHA256",
// "SHA512-224", "SHA3-256", "RIPEMD160", ...), or none when the platform has no such
// algorithm. The algorithm is looked up once per name and kept for later calls.
std::optional<ByteVec> digest(std::string_view name, std::span<const ByteView> parts);
inline std::optional<ByteVec> digest(std::string_view name, std::initializer_list<ByteView> parts) {
    return digest(name, std::span<const ByteView>(parts.begin(), parts.size()));
}

// HMAC (RFC 2104) with the platform's digest of that name over the parts, one after the
// other; none when the platform has no such digest.
std::optional<ByteVec> hmac(std::string_view digest_name, ByteView key, std::span<const ByteView> parts);
inline std::optional<ByteVec> hmac(std::string_view digest_name, ByteView key, std::initializer_list<ByteView> parts) {
    return hmac(digest_name, key, std::span<const ByteView>(parts.begin(), parts.size()));
}

// PBKDF2 (RFC 8018) with HMAC over the named digest: `length` bytes; a count of 0 counts
// as 1. None when the platform has no such digest or refuses the derivation.
std::optional<ByteVec> pbkdf2(std::string_view digest_name, ByteView password, ByteView salt,
                              std::uint32_t iterations, std::size_t length);

// The block size in bytes of the named digest (64 for SHA-256, 128 for SHA-512), or none.
std::optional<std::size_t> digest_block_size(std::string_view name);

// Overwrites the bytes with zeros in a way the compiler may not drop.
void cleanse(std::span<Byte> bytes) noexcept;

// RC4 with the given key (1 to 256 bytes; an empty key leaves the data unchanged)
// over the data. The same call encrypts and decrypts.
ByteVec rc4(ByteView key, ByteView data);

// SipHash-1-3 with a 128-bit key and 64-bit output, fed incrementally: the digest of
// everything written so far, in order, whatever the pieces.
class SipHasher13 {
public:
    explicit SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0) noexcept;

    void write(ByteView data) noexcept;
    void write_u8(std::uint8_t v) noexcept { write(ByteView(&v, 1)); }
    // Integers are written as their little-endian bytes.
    void write_u16(std::uint16_t v) noexcept;
    void write_u32(std::uint32_t v) noexcept;
    void write_u64(std::uint64_t v) noexcept;
    std::uint64_t finish() const noexcept;

private:
    void compress(std::uint64_t m) noexcept;

    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;
    std::size_t tail_size_ = 0;
    std::uint64_t length_ = 0;
};

// SipHash-1-3 of the data with the 128-bit key k0, k1.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, ByteView data);

// n bytes from the operating system's random source (aborts if none is available,
// since carrying on with predictable keys would be worse).
ByteVec random_bytes(std::size_t n);
// The same for callers that report the failure themselves: none when the source fails.
std::optional<ByteVec> try_random_bytes(std::size_t n);

// The 32-byte padding string of the standard security handler.
extern const std::array<Byte, 32> kPasswordPadding;

}  // namespace zantorel::crypt
