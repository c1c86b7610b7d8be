#include "zantorel/sign/chain.hpp"

#include <algorithm>

namespace zantorel::sign {

namespace {

constexpr std::string_view kDocumentSigningPurposes[] = {
    "2.5.29.37.0",              // anyExtendedKeyUsage
    "1.3.6.1.5.5.7.3.4",        // emailProtection
    "1.3.6.1.5.5.7.3.3",        // codeSigning
    "1.3.6.1.5.5.7.3.36",       // documentSigning
    "1.2.840.113583.1.1.5",     // authentic documents trust
    "1.3.6.1.4.1.311.10.3.12",  // document signing (Microsoft)
};

constexpr std::string_view kNoDigitalSignature =
    "The signer's certificate does not allow digital signatures (its key usage has neither digital signature nor "
    "non-repudiation).";
constexpr std::string_view kNotForDocuments =
    "The signer's certificate is not issued for signing documents (its extended key usage has no document-signing "
    "purpose).";
constexpr std::string_view kCriticalExtensions =
    "The signer's certificate has critical extensions Zantorel does not recognize ({}).";
constexpr std::string_view kNotCa =
    "The certificate of {} is not a CA certificate that may issue certificates, so it is not used to vouch for {}.";
constexpr std::string_view kPathLength =
    "The certificate of {} does not allow this many CA certificates below it (path length), so it is not used to "
    "vouch for {}.";
constexpr std::string_view kNotValidThen =
    "The certificate of {} was not valid at the time of signing, so it is not used to vouch for {}.";

// Signature checks of one build, up to the limit.
class CheckBudget {
public:
    bool signed_by(const Certificate& certificate, const Certificate& issuer) {
        if (used_ >= kMaxChainSignatureChecks) return false;
        ++used_;
        return certificate.is_signed_by(issuer);
    }
    bool spent() const noexcept { return used_ >= kMaxChainSignatureChecks; }

private:
    std::size_t used_ = 0;
};

// The reason a candidate may not issue for the certificate `depth` places above the
// first, or none when it may.
std::optional<std::string_view> ca_refusal(const Certificate& candidate, std::size_t depth,
                                           const std::optional<DerTime>& signing_time, CheckBudget& budget) {
    const bool legacy_root = candidate.version <= 1 && !candidate.has_basic_constraints &&
                             candidate.is_self_issued() && budget.signed_by(candidate, candidate);
    if (!legacy_root && !candidate.is_ca) return kNotCa;
    if (candidate.key_usage && (*candidate.key_usage & key_usage::kKeyCertSign) == 0) return kNotCa;
    if (candidate.path_len && *candidate.path_len < depth) return kPathLength;
    if (signing_time && !candidate.valid_at(*signing_time)) return kNotValidThen;
    return std::nullopt;
}

}  // namespace

std::optional<ValidationMessage> check_signer_certificate(const Certificate& certificate) {
    if (certificate.key_usage &&
        (*certificate.key_usage & (key_usage::kDigitalSignature | key_usage::kNonRepudiation)) == 0)
        return ValidationMessage(kNoDigitalSignature);
    if (certificate.extended_key_usage &&
        std::ranges::none_of(*certificate.extended_key_usage, [](const std::string& oid) {
            return std::ranges::find(kDocumentSigningPurposes, oid) != std::end(kDocumentSigningPurposes);
        }))
        return ValidationMessage(kNotForDocuments);
    if (!certificate.unrecognized_critical_extensions.empty()) {
        std::string oids;
        for (const std::string& oid : certificate.unrecognized_critical_extensions) {
            if (!oids.empty()) oids += ", ";
            oids += oid;
        }
        return ValidationMessage::with_args(kCriticalExtensions, MessageArgs::text(std::move(oids)));
    }
    return std::nullopt;
}

IssuerChain build_chain(const Certificate& certificate, std::span<const Certificate> pool,
                        const std::optional<DerTime>& signing_time) {
    IssuerChain result;
    result.chain.push_back(certificate);
    CheckBudget budget;
    while (result.chain.size() < kMaxChainLength && !budget.spent()) {
        const Certificate& c = result.chain.back();
        const std::size_t depth = result.chain.size() - 1;
        if (c.is_self_issued()) break;
        const Certificate* accepted = nullptr;
        for (const Certificate& q : pool) {
            if (q.subject.der != c.issuer.der) continue;
            if (std::ranges::find(result.chain, q) != result.chain.end()) continue;
            if (budget.spent()) break;
            if (!budget.signed_by(c, q)) continue;
            if (auto refusal = ca_refusal(q, depth, signing_time, budget)) {
                result.last_rejection =
                    ValidationMessage::with_args(*refusal, MessageArgs::pair(q.subject_name(), c.subject_name()));
                continue;
            }
            accepted = &q;
            break;
        }
        if (!accepted) break;
        result.last_rejection.reset();
        result.chain.push_back(*accepted);
    }
    return result;
}

}  // namespace zantorel::sign
