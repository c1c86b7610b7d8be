// Two questions about certificates with fixed rules and fixed report lines: may the
// signer's certificate sign documents, and which certificates vouch for a certificate.
// Trust itself is the caller's decision: nothing here looks at a list of anchors.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "zantorel/sign/validation_message.hpp"
#include "zantorel/sign/x509.hpp"

namespace zantorel::sign {

// The longest chain built, and the most signature checks one build makes (so that a
// pool of many certificates under one name cannot keep it busy for hours).
inline constexpr std::size_t kMaxChainLength = 10;
inline constexpr std::size_t kMaxChainSignatureChecks = 64;

// None when the certificate may sign documents, else the line of the first rule it
// breaks: key usage, extended key usage, unrecognised critical extensions.
std::optional<ValidationMessage> check_signer_certificate(const Certificate& certificate);

struct IssuerChain {
    // The certificate asked about, then its issuer, and so on (copies, so that the
    // chain outlives the pool).
    std::vector<Certificate> chain;
    // Why the last candidate for the top of the chain was not used; none when the chain
    // ended for another reason.
    std::optional<ValidationMessage> last_rejection;
};

// The chain of issuers above the certificate from the pool, searched in its order,
// with the CA rules and, when a signing time is given, each issuer's validity then.
IssuerChain build_chain(const Certificate& certificate, std::span<const Certificate> pool,
                        const std::optional<DerTime>& signing_time);

}  // namespace zantorel::sign
