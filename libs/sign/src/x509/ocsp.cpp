#include <algorithm>

#include "revocation_util.hpp"
#include "zantorel/sign/revocation.hpp"

namespace zantorel::sign {

namespace {

constexpr std::string_view kBasicResponseOid = "1.3.6.1.5.5.7.48.1.1";
constexpr std::string_view kOcspSigningOid = "1.3.6.1.5.5.7.3.9";

SignError revocation_error(std::string_view text) { return der_error("revocation: " + std::string(text)); }

ByteVec copy(ByteView bytes) { return ByteVec(bytes.begin(), bytes.end()); }

SignResult<RevocationStatus> read_cert_status(const DerElement& element) {
    if (element.tag == der_tag::context(0)) return RevocationStatus::good();
    if (element.tag == der_tag::context(2)) return RevocationStatus::unknown();
    if (element.tag != der_tag::context_constructed(1)) return std::unexpected(revocation_error("certStatus"));
    auto first = read_der_element(element.contents, false);
    if (!first) return std::unexpected(first.error());
    auto time = read_der_time(first->element);
    if (!time) return std::unexpected(time.error());
    return RevocationStatus::revoked(*time);
}

SignResult<SingleResponse> read_single_response(const DerElement& element) {
    auto parts = read_children(element);
    if (!parts) return std::unexpected(parts.error());
    if (parts->empty()) return std::unexpected(revocation_error("SingleResponse"));
    auto cert_id = read_children((*parts)[0]);
    if (!cert_id) return std::unexpected(cert_id.error());
    if (cert_id->size() != 4) return std::unexpected(revocation_error("CertID"));
    auto hash = read_children((*cert_id)[0]);
    if (!hash) return std::unexpected(hash.error());
    if (hash->empty()) return std::unexpected(revocation_error("CertID"));
    auto hash_oid = read_der_oid((*hash)[0]);
    if (!hash_oid) return std::unexpected(hash_oid.error());
    const auto hash_algorithm = DigestAlgorithm::from_oid(*hash_oid);
    if (!hash_algorithm) return std::unexpected(revocation_error("unsupported CertID hash"));
    SingleResponse single;
    single.hash_algorithm = *hash_algorithm;
    single.issuer_name_hash = copy((*cert_id)[1].contents);
    single.issuer_key_hash = copy((*cert_id)[2].contents);
    single.serial = revocation_serial((*cert_id)[3].contents);
    if (parts->size() < 2) return std::unexpected(revocation_error("certStatus"));
    auto status = read_cert_status((*parts)[1]);
    if (!status) return std::unexpected(status.error());
    single.status = *status;
    if (parts->size() < 3) return std::unexpected(revocation_error("SingleResponse"));
    auto this_update = read_der_time((*parts)[2]);
    if (!this_update) return std::unexpected(this_update.error());
    single.this_update = *this_update;
    if (parts->size() > 3 && (*parts)[3].tag == der_tag::context_constructed(0)) {
        auto next_update = read_explicit_time(&(*parts)[3]);
        if (!next_update) return std::unexpected(next_update.error());
        single.next_update = *next_update;
    }
    return single;
}

SignResult<void> read_response_data(OcspResponse& response, const DerElement& tbs) {
    auto fields = read_children(tbs);
    if (!fields) return std::unexpected(fields.error());
    std::size_t at = 0;
    if (at < fields->size() && (*fields)[at].tag == der_tag::context_constructed(0)) ++at;
    if (at >= fields->size()) return std::unexpected(revocation_error("ResponseData"));
    const DerElement& responder = (*fields)[at++];
    if (responder.tag == der_tag::context_constructed(2)) {
        auto key = parse_der_element(responder.contents);
        if (!key) return std::unexpected(key.error());
        if (auto checked = expect_tag(*key, der_tag::kOctetString, "byKey responderID"); !checked)
            return std::unexpected(checked.error());
        response.responder_id = {ResponderId::Kind::ByKey, copy(key->contents)};
    } else if (responder.tag == der_tag::context_constructed(1)) {
        response.responder_id = {ResponderId::Kind::ByName, copy(responder.contents)};
    } else {
        return std::unexpected(revocation_error("responderID"));
    }
    if (at >= fields->size()) return std::unexpected(revocation_error("ResponseData"));
    auto produced_at = read_der_time((*fields)[at++]);
    if (!produced_at) return std::unexpected(produced_at.error());
    response.produced_at = *produced_at;
    if (at >= fields->size()) return std::unexpected(revocation_error("ResponseData"));
    auto singles = read_children((*fields)[at]);
    if (!singles) return std::unexpected(singles.error());
    for (const DerElement& single : *singles) {
        auto read = read_single_response(single);
        if (!read) return std::unexpected(read.error());
        response.responses.push_back(std::move(*read));
    }
    return {};
}

// The first certificate of the certs fields that reads; the others are dropped.
std::optional<Certificate> first_readable_certificate(std::span<const DerElement> extra) {
    for (const DerElement& field : extra) {
        if (field.tag != der_tag::context_constructed(0)) continue;
        auto list = read_inner_element(field);
        if (!list) continue;
        auto certificates = read_children(*list);
        if (!certificates) continue;
        for (const DerElement& c : *certificates) {
            if (c.tag != der_tag::kSequence) continue;
            if (auto certificate = Certificate::from_der(c.raw)) return std::move(*certificate);
        }
    }
    return std::nullopt;
}

bool names_key(const ByteVec& key_hash, const Certificate& certificate) {
    return DigestAlgorithm(DigestAlgorithm::Sha1).digest({ByteView(certificate.public_key.subject_public_key())}) ==
           key_hash;
}

// The certificate that speaks for the issuer: the issuer itself, or the certificate
// the response carries.
const Certificate* find_responder(const OcspResponse& response, const Certificate& issuer) {
    const ResponderId& id = response.responder_id;
    const auto matches = [&](const Certificate& c) {
        return id.kind == ResponderId::Kind::ByKey ? names_key(id.value, c) : id.value == c.subject.der;
    };
    if (matches(issuer)) return &issuer;
    if (response.responder_certificate && matches(*response.responder_certificate))
        return &*response.responder_certificate;
    return nullptr;
}

// A delegated responder must be issued and signed by the issuer for OCSP signing, and
// valid when it produced the response.
bool delegation_holds(const OcspResponse& response, const Certificate& responder, const Certificate& issuer) {
    if (responder.subject.der == issuer.subject.der) return true;
    if (responder.issuer.der != issuer.subject.der || !responder.is_signed_by(issuer)) return false;
    if (!responder.extended_key_usage ||
        std::ranges::find(*responder.extended_key_usage, kOcspSigningOid) == responder.extended_key_usage->end())
        return false;
    return responder.valid_at(response.produced_at);
}

}  // namespace

SignResult<OcspResponse> parse_ocsp_response(ByteView bytes) {
    if (bytes.empty() || bytes.size() > kMaxRevocationBytes)
        return std::unexpected(revocation_error("OCSP response is empty or exceeds the 2 MiB limit"));
    auto outer = parse_der_element(bytes);
    if (!outer) return std::unexpected(outer.error());
    if (auto checked = expect_tag(*outer, der_tag::kSequence, "OCSPResponse"); !checked)
        return std::unexpected(checked.error());
    auto parts = read_children(*outer);
    if (!parts) return std::unexpected(parts.error());
    if (parts->empty()) return std::unexpected(revocation_error("missing responseStatus"));
    auto status = read_small_enumerated((*parts)[0]);
    if (!status) return std::unexpected(status.error());
    if (*status != 0)
        return std::unexpected(revocation_error("responder reported an error (status " + std::to_string(*status) + ")"));
    if (parts->size() < 2) return std::unexpected(revocation_error("successful response has no responseBytes"));
    if (auto checked = expect_tag((*parts)[1], der_tag::context_constructed(0), "responseBytes"); !checked)
        return std::unexpected(checked.error());
    auto response_bytes = read_inner_element((*parts)[1]);
    if (!response_bytes) return std::unexpected(response_bytes.error());
    auto typed = read_children(*response_bytes);
    if (!typed) return std::unexpected(typed.error());
    if (typed->size() != 2) return std::unexpected(revocation_error("responseBytes"));
    auto type = read_der_oid((*typed)[0]);
    if (!type) return std::unexpected(type.error());
    if (*type != kBasicResponseOid) return std::unexpected(revocation_error("unsupported response type"));
    auto basic = parse_der_element((*typed)[1].contents);
    if (!basic) return std::unexpected(basic.error());
    if (auto checked = expect_tag(*basic, der_tag::kSequence, "BasicOCSPResponse"); !checked)
        return std::unexpected(checked.error());
    auto basic_parts = read_children(*basic);
    if (!basic_parts) return std::unexpected(basic_parts.error());
    if (basic_parts->size() < 3) return std::unexpected(revocation_error("BasicOCSPResponse"));
    if (auto checked = expect_tag((*basic_parts)[2], der_tag::kBitString, "signature"); !checked)
        return std::unexpected(checked.error());
    auto signature = read_bit_string((*basic_parts)[2]);
    if (!signature) return std::unexpected(signature.error());
    OcspResponse response;
    response.signature = copy(*signature);
    response.tbs = copy((*basic_parts)[0].raw);
    response.signature_algorithm = copy((*basic_parts)[1].raw);
    response.responder_certificate = first_readable_certificate(std::span(*basic_parts).subspan(3));
    if (auto read = read_response_data(response, (*basic_parts)[0]); !read) return std::unexpected(read.error());
    return response;
}

RevocationStatus ocsp_status(const OcspResponse& response, const Certificate& certificate, const Certificate& issuer,
                             const DerTime& time) {
    const Certificate* responder = find_responder(response, issuer);
    if (!responder || !delegation_holds(response, *responder, issuer)) return RevocationStatus::unknown();
    if (!verify_signed_by(response.tbs, response.signature_algorithm, response.signature, *responder))
        return RevocationStatus::unknown();
    const ByteVec serial = revocation_serial(certificate.serial);
    const ByteVec issuer_key = issuer.public_key.subject_public_key();
    for (const SingleResponse& single : response.responses) {
        if (single.hash_algorithm.digest({ByteView(certificate.issuer.der)}) != single.issuer_name_hash) continue;
        if (single.hash_algorithm.digest({ByteView(issuer_key)}) != single.issuer_key_hash) continue;
        if (single.serial != serial) continue;
        if (!current_at(time, single.this_update, single.next_update)) return RevocationStatus::unknown();
        return single.status;
    }
    return RevocationStatus::unknown();
}

}  // namespace zantorel::sign
