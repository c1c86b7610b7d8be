// RFC 3161 time-stamp tokens: a token checked on its own (a SignedData whose content is
// a TSTInfo, signed by a certificate issued for time-stamping that it carries), the DER
// TimeStampReq for a digest, and the TimeStampResp that answers it.
//
// Whether a token covers the right bytes, and whether its authority is trusted, is the
// caller's question: it compares `imprint_digest` with its own digest and judges the
// chain of `cms_signer_certificate(token)`.
#pragma once

#include <optional>
#include <string>

#include "zantorel/sign/cms.hpp"

namespace zantorel::sign {

inline constexpr std::size_t kMaxTimestampTokenBytes = 2 * 1024 * 1024;
inline constexpr std::size_t kMaxTimestampResponseBytes = 4 * 1024 * 1024;
inline constexpr std::string_view kTstInfoOid = "1.2.840.113549.1.9.16.1.4";
inline constexpr std::string_view kTimeStampingPurposeOid = "1.3.6.1.5.5.7.3.8";

struct TimestampInfo {
    ByteVec token;  // the token's whole encoding
    ByteVec imprint_digest;
    DigestAlgorithm imprint_algorithm = DigestAlgorithm::Sha256;
    std::string policy;
    ByteVec serial;  // one leading 00 removed from more than one octet
    DerTime generation_time;
};

struct TimestampRequest {
    DigestAlgorithm digest_algorithm = DigestAlgorithm::Sha256;
    ByteVec digest;
    std::optional<std::string> policy;
    std::optional<std::uint64_t> nonce;
    bool cert_req = true;
};

// Carries a DER TimeStampReq to a time-stamping authority and brings back its DER
// TimeStampResp; supplied by whoever asks for a timestamped signature.
class TimestampProvider {
public:
    virtual ~TimestampProvider() = default;
    virtual SignResult<ByteVec> timestamp(ByteView request) = 0;
};

SignResult<TimestampInfo> verify_timestamp_token(ByteView token);
// A request for the digest: no policy, no nonce, the certificate asked for.
SignResult<TimestampRequest> new_timestamp_request(DigestAlgorithm digest_algorithm, ByteView digest);
SignResult<ByteVec> encode_timestamp_request(const TimestampRequest& request);
// The token of a granted answer, which must stamp the requested digest.
SignResult<TimestampInfo> read_timestamp_response(ByteView response, const TimestampRequest& request);
SignResult<DigestAlgorithm> imprint_algorithm_from_oid(std::string_view oid);

}  // namespace zantorel::sign
