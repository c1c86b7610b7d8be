// Signature verification with a public key: over a digest (RSA and ECDSA) or over the
// message itself (Ed25519).
//
// Lenient readings (ECDSA values that are not canonical DER or are raw r and s, RSA
// values of the wrong length, DigestInfo without NULL) succeed and append a fixed
// English sentence to the caller's notes, which the validation report may show.
//
// A result of false means the signature does not match or cannot be read as one of
// that kind; an error means the key or the combination can't be used at all.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zantorel/sign/algorithms.hpp"

namespace zantorel::sign {

// Fixed English sentences appended by lenient readers; owned by the caller.
using Notes = std::vector<std::string>;

inline constexpr std::string_view kEcdsaRawNote =
    "The ECDSA signature is the raw r and s values instead of a DER sequence; it was read anyway.";
inline constexpr std::string_view kEcdsaNonCanonicalNote =
    "The ECDSA signature is not in canonical DER (trailing bytes, padding or a missing sign byte); it was read "
    "anyway.";

// The digest algorithm is the one the caller computed the digest with: it goes into
// the RSA checks, while for ECDSA only the digest bytes count.
SignResult<bool> verify_digest_signature(const KeyAlgorithm& key, const SignatureAlgorithm& algorithm,
                                         DigestAlgorithm digest_algorithm, ByteView digest, ByteView signature,
                                         Notes& notes);

// Ed25519 over the message; every other combination answers false.
SignResult<bool> verify_message_signature(const KeyAlgorithm& key, const SignatureAlgorithm& algorithm,
                                          ByteView message, ByteView signature);

// An ECDSA signature as r followed by s, each `width` bytes: from a DER SEQUENCE of two
// INTEGERs (leniently) or from raw r and s of exactly 2 × width bytes. None when it
// can't be brought into that shape.
std::optional<ByteVec> ecdsa_signature_to_fixed(ByteView signature, std::size_t width, Notes& notes);

}  // namespace zantorel::sign
