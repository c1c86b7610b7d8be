// Making a security handler for new password protection. Every random value comes
// from the 32-byte seed the caller supplies, so the same request gives the same
// values (and tests can pin them).
#pragma once

#include <array>
#include <string>

#include "zantorel/crypt/handler.hpp"

namespace zantorel::crypt {

struct SecurityOptions {
    std::array<Byte, 32> seed{};  // fresh random bytes for this call
    std::string user_password;    // UTF-8; empty for none
    std::string owner_password;   // UTF-8; empty means the user password
    std::int32_t permissions = 0; // /P numbering; only bits 3-6 and 9-12 are taken
    EncryptionMethod method = EncryptionMethod::Aes256;
    bool encrypt_metadata = true; // AES methods only
};

// 32 fresh bytes from the system's random source, for SecurityOptions::seed.
std::array<Byte, 32> fresh_seed();

// n bytes from the seed: SHA-256(seed, label, counter as 4 bytes LE) blocks.
ByteVec derive_random_bytes(ByteView seed, std::string_view label, std::size_t n);

// The /P value written for requested permission bits: bits 1, 2 clear, 7, 8, 13-32 set.
std::int32_t protect_p_value(std::int32_t permissions) noexcept;

// A fresh 16-byte document identifier from the seed (two SipHash-1-3 digests).
std::array<Byte, 16> new_document_id(ByteView seed);

// The handler for new security: owner access; its params hold exactly the values of
// the new encryption dictionary (see cos::encryption_dictionary).
SecurityHandlerRef build_security_handler(const SecurityOptions& options, ByteView first_id);

}  // namespace zantorel::crypt
