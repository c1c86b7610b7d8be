#include "zantorel/sign/timestamp.hpp"

#include <algorithm>
#include <array>

namespace zantorel::sign {

namespace {

SignError token_error(std::string text) { return SignError::malformed(std::move(text)); }

ByteVec copy(ByteView bytes) { return ByteVec(bytes.begin(), bytes.end()); }

// One leading zero octet dropped from a serial of more than one octet.
ByteVec serial_without_sign_octet(ByteView serial) {
    if (serial.size() > 1 && serial[0] == 0x00) serial = serial.subspan(1);
    return copy(serial);
}

SignResult<DigestAlgorithm> read_imprint(const DerElement& imprint, TimestampInfo& info) {
    auto parts = read_children(imprint);
    if (!parts) return std::unexpected(parts.error());
    if (parts->empty()) return std::unexpected(token_error("message imprint has no algorithm"));
    auto algorithm_parts = read_children(parts->front());
    if (!algorithm_parts) return std::unexpected(algorithm_parts.error());
    if (algorithm_parts->empty()) return std::unexpected(token_error("message imprint has no digest algorithm"));
    auto oid = read_der_oid(algorithm_parts->front());
    if (!oid) return std::unexpected(oid.error());
    auto algorithm = imprint_algorithm_from_oid(*oid);
    if (!algorithm) return std::unexpected(algorithm.error());
    if (parts->size() < 2) return std::unexpected(token_error("message imprint has no digest"));
    auto digest = expect_tag((*parts)[1], der_tag::kOctetString, "message imprint digest");
    if (!digest) return std::unexpected(digest.error());
    info.imprint_digest = copy(digest->contents);
    return *algorithm;
}

// The fields of a DER TSTInfo that the callers compare.
SignResult<void> read_tst_info(ByteView content, TimestampInfo& info) {
    auto element = parse_der_element(content);
    if (!element) return std::unexpected(element.error());
    auto tst_info = expect_tag(*element, der_tag::kSequence, "TSTInfo");
    if (!tst_info) return std::unexpected(tst_info.error());
    auto fields = read_children(*tst_info);
    if (!fields) return std::unexpected(fields.error());
    if (fields->size() < 2) return std::unexpected(token_error("TSTInfo has no policy"));
    auto policy = read_der_oid((*fields)[1]);
    if (!policy) return std::unexpected(policy.error());
    info.policy = std::move(*policy);
    if (fields->size() < 3) return std::unexpected(token_error("TSTInfo has no message imprint"));
    auto algorithm = read_imprint((*fields)[2], info);
    if (!algorithm) return std::unexpected(algorithm.error());
    info.imprint_algorithm = *algorithm;
    if (fields->size() < 4) return std::unexpected(token_error("TSTInfo has no serial number"));
    info.serial = serial_without_sign_octet((*fields)[3].contents);
    if (fields->size() < 5) return std::unexpected(token_error("TSTInfo has no generation time"));
    auto time = read_der_time((*fields)[4]);
    if (!time) return std::unexpected(time.error());
    info.generation_time = *time;
    return {};
}

bool issued_for_time_stamping(const Certificate& certificate) {
    return certificate.extended_key_usage &&
           std::ranges::find(*certificate.extended_key_usage, kTimeStampingPurposeOid) !=
               certificate.extended_key_usage->end();
}

ByteVec nonce_integer(std::uint64_t nonce) {
    std::array<Byte, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<Byte>(nonce >> (8 * (7 - i)));
    return der_integer(bytes);
}

}  // namespace

SignResult<DigestAlgorithm> imprint_algorithm_from_oid(std::string_view oid) {
    auto algorithm = DigestAlgorithm::from_oid(oid);
    if (!algorithm) return std::unexpected(token_error("unsupported imprint digest algorithm"));
    return *algorithm;
}

SignResult<TimestampInfo> verify_timestamp_token(ByteView token) {
    if (token.empty() || token.size() > kMaxTimestampTokenBytes)
        return std::unexpected(token_error("token is empty or exceeds the 2 MiB limit"));
    auto signed_data = parse_signed_data(token);
    if (!signed_data) return std::unexpected(signed_data.error());
    const SignerInfo& signer = signed_data->signer;
    if (signer.content_type != kTstInfoOid) return std::unexpected(token_error("token content is not TSTInfo"));
    if (!signed_data->content) return std::unexpected(token_error("token has no TSTInfo content"));
    TimestampInfo info;
    if (auto read = read_tst_info(*signed_data->content, info); !read) return std::unexpected(read.error());

    const ByteVec digest = signer.digest_algorithm.digest({ByteView(*signed_data->content)});
    if (signer.message_digest != digest)
        return std::unexpected(token_error("token signed message digest does not match TSTInfo"));
    const Certificate* tsa = find_signer_certificate(*signed_data);
    if (!tsa) return std::unexpected(token_error("TSA certificate is missing"));
    // Without this any certificate holder could vouch for a time.
    if (!issued_for_time_stamping(*tsa))
        return std::unexpected(token_error("TSA certificate is not issued for time-stamping"));
    auto verified = verify_signer_quiet(signer, *tsa, digest);
    if (!verified) return std::unexpected(verified.error());
    if (!*verified) return std::unexpected(token_error("TSA signature is invalid"));
    info.token = copy(token);
    return info;
}

SignResult<TimestampRequest> new_timestamp_request(DigestAlgorithm digest_algorithm, ByteView digest) {
    if (digest.size() != digest_algorithm.length())
        return std::unexpected(token_error("RFC 3161 imprint length does not match its digest algorithm"));
    TimestampRequest request;
    request.digest_algorithm = digest_algorithm;
    request.digest = copy(digest);
    return request;
}

SignResult<ByteVec> encode_timestamp_request(const TimestampRequest& request) {
    std::vector<ByteVec> fields;
    fields.push_back(der_integer(ByteVec{1}));
    fields.push_back(der_sequence({der_algorithm_identifier(request.digest_algorithm.oid()),
                                   der_tlv(der_tag::kOctetString, request.digest)}));
    if (request.policy) {
        auto policy = der_oid_checked(*request.policy);
        if (!policy) return std::unexpected(policy.error());
        fields.push_back(std::move(*policy));
    }
    if (request.nonce) fields.push_back(nonce_integer(*request.nonce));
    if (request.cert_req) fields.push_back(ByteVec{der_tag::kBoolean, 0x01, 0xFF});
    return der_sequence(fields);
}

SignResult<TimestampInfo> read_timestamp_response(ByteView response, const TimestampRequest& request) {
    if (response.empty() || response.size() > kMaxTimestampResponseBytes)
        return std::unexpected(token_error("response is empty or exceeds the 4 MiB limit"));
    auto element = parse_der_element(response);
    if (!element) return std::unexpected(element.error());
    auto answer = expect_tag(*element, der_tag::kSequence, "TimeStampResp");
    if (!answer) return std::unexpected(answer.error());
    auto parts = read_children(*answer);
    if (!parts) return std::unexpected(parts.error());
    if (parts->empty()) return std::unexpected(token_error("missing status"));
    auto status_parts = read_children(parts->front());
    if (!status_parts) return std::unexpected(status_parts.error());
    if (status_parts->empty()) return std::unexpected(token_error("missing status value"));
    auto status = read_small_integer(status_parts->front());
    if (!status) return std::unexpected(status.error());
    if (*status > 1) return std::unexpected(token_error("TSA rejected the request (status " + std::to_string(*status) + ")"));
    if (parts->size() < 2) return std::unexpected(token_error("granted response has no time-stamp token"));
    auto info = verify_timestamp_token((*parts)[1].raw);
    if (!info) return std::unexpected(info.error());
    if (info->imprint_algorithm != request.digest_algorithm || info->imprint_digest != request.digest)
        return std::unexpected(token_error("message imprint does not match the requested digest"));
    return info;
}

}  // namespace zantorel::sign
