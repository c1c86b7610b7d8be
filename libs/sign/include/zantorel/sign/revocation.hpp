// Revocation data a document already holds: CRLs (RFC 5280 CertificateList) and OCSP
// responses (RFC 6960, basic responses). Nothing is fetched; each answers for one
// certificate, its issuer and one point in time.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "zantorel/sign/x509.hpp"

namespace zantorel::sign {

// The largest CRL or OCSP response read.
inline constexpr std::size_t kMaxRevocationBytes = 2 * 1024 * 1024;

class RevocationStatus {
public:
    enum class Kind : std::uint8_t { Good, Revoked, Unknown };

    static RevocationStatus good() { return RevocationStatus(Kind::Good, {}); }
    static RevocationStatus revoked(DerTime at) { return RevocationStatus(Kind::Revoked, at); }
    static RevocationStatus unknown() { return RevocationStatus(Kind::Unknown, {}); }

    Kind kind() const noexcept { return kind_; }
    // The revocation time of a Revoked status.
    const DerTime& revocation_time() const noexcept { return time_; }

    friend bool operator==(const RevocationStatus&, const RevocationStatus&) = default;

private:
    RevocationStatus(Kind kind, DerTime time) : kind_(kind), time_(time) {}

    Kind kind_;
    DerTime time_;
};

// --- CRLs ------------------------------------------------------------------------------------

struct RevokedEntry {
    ByteVec serial;  // one leading 0x00 removed from two or more octets
    DerTime revocation_date;

    friend bool operator==(const RevokedEntry&, const RevokedEntry&) = default;
};

struct Crl {
    ByteVec tbs;                  // tbsCertList as encoded
    ByteVec signature_algorithm;  // the outer AlgorithmIdentifier as encoded
    ByteVec signature;
    ByteVec issuer;  // the issuer Name as encoded
    DerTime this_update;
    std::optional<DerTime> next_update;
    std::vector<RevokedEntry> revoked;  // in file order
};

SignResult<Crl> parse_crl(ByteView bytes);
// Unknown unless the CRL is the issuer's, signed by it, and current at the time; then
// Revoked (with the entry's date, whether or not that date lies after the time) or Good.
RevocationStatus crl_status(const Crl& crl, const Certificate& certificate, const Certificate& issuer,
                            const DerTime& time);
// Whether the certificate's key signed the bytes under the algorithm (no Ed25519 path).
bool verify_signed_by(ByteView signed_bytes, ByteView algorithm, ByteView signature, const Certificate& certificate);

// --- OCSP --------------------------------------------------------------------------------------

struct ResponderId {
    enum class Kind : std::uint8_t { ByName, ByKey };
    Kind kind = Kind::ByName;
    ByteVec value;  // the Name's encoding, or the key hash

    friend bool operator==(const ResponderId&, const ResponderId&) = default;
};

struct SingleResponse {
    DigestAlgorithm hash_algorithm = DigestAlgorithm::Sha1;
    ByteVec issuer_name_hash;
    ByteVec issuer_key_hash;
    ByteVec serial;  // one leading 0x00 removed from two or more octets
    RevocationStatus status = RevocationStatus::unknown();
    DerTime this_update;
    std::optional<DerTime> next_update;
};

struct OcspResponse {
    ResponderId responder_id;
    // The first certificate carried in the response that reads.
    std::optional<Certificate> responder_certificate;
    DerTime produced_at;
    ByteVec tbs;                  // tbsResponseData as encoded
    ByteVec signature_algorithm;  // as encoded
    ByteVec signature;
    std::vector<SingleResponse> responses;  // in file order
};

SignResult<OcspResponse> parse_ocsp_response(ByteView bytes);
// Unknown unless the response was signed by the issuer or by a responder it delegated
// (OCSP signing purpose, valid when the response was produced), and a current entry
// names the certificate; then that entry's status.
RevocationStatus ocsp_status(const OcspResponse& response, const Certificate& certificate, const Certificate& issuer,
                             const DerTime& time);

}  // namespace zantorel::sign
