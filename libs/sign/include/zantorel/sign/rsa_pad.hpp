// RSA signature checks against a digest the caller computed: RSASSA-PKCS1-v1_5 and
// RSASSA-PSS of RFC 8017, verification only. Two tolerances that real signers need
// succeed with a note: a signature value whose length differs from the modulus, and a
// PKCS #1 v1.5 DigestInfo without its NULL parameter.
//
// The only error is a refused public key ("RSA key: " and the reason); every defect
// of a signature value or its padding answers false.
#pragma once

#include <cstdint>
#include <optional>

#include "zantorel/sign/algorithms.hpp"
#include "zantorel/sign/verify.hpp"

namespace zantorel::sign::rsa_pad {

inline constexpr std::string_view kLengthNote =
    "The RSA signature value does not have the length of the key's modulus (leading zero bytes dropped or added); "
    "it was read anyway.";
inline constexpr std::string_view kNoNullNote =
    "The RSA signature's DigestInfo has no NULL parameter (older signers write it so); it was read anyway.";

// The largest modulus accepted, in bits.
inline constexpr std::size_t kMaxModulusBits = 8192;

struct PssParams {
    DigestAlgorithm mgf1_digest = DigestAlgorithm::Sha1;
    // None accepts any salt length.
    std::optional<std::uint64_t> salt_length;
};

// s^e mod n as exactly k bytes (k = the modulus's length as given); none when the
// value is not below the modulus or is zero.
SignResult<std::optional<ByteVec>> recover_encoded_message(ByteView modulus, ByteView exponent, ByteView signature,
                                                           Notes& notes);

SignResult<bool> verify_pkcs1v15(ByteView modulus, ByteView exponent, DigestAlgorithm digest_algorithm, ByteView digest,
                                 ByteView signature, Notes& notes);

SignResult<bool> verify_pss(ByteView modulus, ByteView exponent, DigestAlgorithm digest_algorithm,
                            const PssParams& params, ByteView digest, ByteView signature, Notes& notes);

// SEQUENCE { SEQUENCE { digest OID, NULL when asked }, OCTET STRING digest }.
ByteVec digest_info(DigestAlgorithm digest_algorithm, ByteView digest, bool with_null);

// MGF1: Hash(seed ‖ counter) for counter 0, 1, ... cut to `length`.
ByteVec mgf1(DigestAlgorithm digest_algorithm, ByteView seed, std::size_t length);

}  // namespace zantorel::sign::rsa_pad
