#include "revocation_util.hpp"
#include "zantorel/sign/revocation.hpp"
#include "zantorel/sign/verify.hpp"

namespace zantorel::sign {

namespace {

SignError revocation_error(std::string_view text) { return der_error("revocation: " + std::string(text)); }

SignResult<RevokedEntry> read_revoked_entry(const DerElement& element) {
    auto parts = read_children(element);
    if (!parts) return std::unexpected(parts.error());
    if (parts->size() < 2) return std::unexpected(revocation_error("revoked entry"));
    auto date = read_der_time((*parts)[1]);
    if (!date) return std::unexpected(date.error());
    return RevokedEntry{revocation_serial((*parts)[0].contents), *date};
}

}  // namespace

ByteVec revocation_serial(ByteView serial) {
    if (serial.size() > 1 && serial[0] == 0) serial = serial.subspan(1);
    return ByteVec(serial.begin(), serial.end());
}

bool current_at(const DerTime& time, const DerTime& this_update, const std::optional<DerTime>& next_update) {
    return !(time < this_update) && !(next_update && *next_update < time);
}

SignResult<Crl> parse_crl(ByteView bytes) {
    if (bytes.empty() || bytes.size() > kMaxRevocationBytes)
        return std::unexpected(revocation_error("CRL is empty or exceeds the 2 MiB limit"));
    auto outer = parse_der_element(bytes);
    if (!outer) return std::unexpected(outer.error());
    if (auto checked = expect_tag(*outer, der_tag::kSequence, "CertificateList"); !checked)
        return std::unexpected(checked.error());
    auto parts = read_children(*outer);
    if (!parts) return std::unexpected(parts.error());
    if (parts->size() != 3) return std::unexpected(revocation_error("CertificateList"));
    auto fields = read_children((*parts)[0]);
    if (!fields) return std::unexpected(fields.error());
    Crl crl;
    std::size_t at = 0;
    if (at < fields->size() && (*fields)[at].tag == der_tag::kInteger) ++at;  // the version
    if (at >= fields->size()) return std::unexpected(revocation_error("tbsCertList"));
    ++at;  // the inner signature algorithm
    if (at >= fields->size()) return std::unexpected(revocation_error("tbsCertList"));
    const ByteView issuer = (*fields)[at++].raw;
    crl.issuer.assign(issuer.begin(), issuer.end());
    if (at >= fields->size()) return std::unexpected(revocation_error("tbsCertList"));
    auto this_update = read_der_time((*fields)[at++]);
    if (!this_update) return std::unexpected(this_update.error());
    crl.this_update = *this_update;
    if (at < fields->size() &&
        ((*fields)[at].tag == der_tag::kUtcTime || (*fields)[at].tag == der_tag::kGeneralizedTime)) {
        auto next_update = read_der_time((*fields)[at++]);
        if (!next_update) return std::unexpected(next_update.error());
        crl.next_update = *next_update;
    }
    if (at < fields->size() && (*fields)[at].tag == der_tag::kSequence) {
        auto entries = read_children((*fields)[at++]);
        if (!entries) return std::unexpected(entries.error());
        for (const DerElement& entry : *entries) {
            auto revoked = read_revoked_entry(entry);
            if (!revoked) return std::unexpected(revoked.error());
            crl.revoked.push_back(std::move(*revoked));
        }
    }
    const ByteView tbs = (*parts)[0].raw, algorithm = (*parts)[1].raw;
    crl.tbs.assign(tbs.begin(), tbs.end());
    crl.signature_algorithm.assign(algorithm.begin(), algorithm.end());
    auto signature = read_bit_string((*parts)[2]);
    if (!signature) return std::unexpected(signature.error());
    crl.signature.assign(signature->begin(), signature->end());
    return crl;
}

bool verify_signed_by(ByteView signed_bytes, ByteView algorithm, ByteView signature, const Certificate& certificate) {
    auto element = parse_der_element(algorithm);
    if (!element) return false;
    auto parsed = SignatureAlgorithm::from_der(*element);
    if (!parsed || !parsed->digest) return false;
    const ByteVec digest = parsed->digest->digest({signed_bytes});
    Notes notes;
    auto verdict = verify_digest_signature(certificate.public_key, *parsed, *parsed->digest, digest, signature, notes);
    return verdict && *verdict;
}

RevocationStatus crl_status(const Crl& crl, const Certificate& certificate, const Certificate& issuer,
                            const DerTime& time) {
    if (crl.issuer != issuer.subject.der || issuer.subject.der != certificate.issuer.der)
        return RevocationStatus::unknown();
    if (!verify_signed_by(crl.tbs, crl.signature_algorithm, crl.signature, issuer)) return RevocationStatus::unknown();
    if (!current_at(time, crl.this_update, crl.next_update)) return RevocationStatus::unknown();
    const ByteVec serial = revocation_serial(certificate.serial);
    for (const RevokedEntry& entry : crl.revoked)
        if (entry.serial == serial) return RevocationStatus::revoked(entry.revocation_date);
    return RevocationStatus::good();
}

}  // namespace zantorel::sign
