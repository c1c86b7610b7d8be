#include "update/manifest.hpp"

#include <algorithm>
#include <array>

#include "update/record_reader.hpp"
#include "zantorel/base/base64.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/sign/algorithms.hpp"
#include "zantorel/sign/verify.hpp"

namespace zantorel::app::update {

namespace {

constexpr std::array<FieldShape, 2> kEnvelopeFields = {{
    {"payload", FieldType::String},
    {"signature", FieldType::String},
}};
constexpr RecordShape kEnvelope{"Envelope", kEnvelopeFields};

constexpr std::array<FieldShape, 8> kManifestFields = {{
    {"schema", FieldType::Unsigned32},
    {"product", FieldType::String},
    {"platform", FieldType::String},
    {"version", FieldType::String},
    {"url", FieldType::String},
    {"size", FieldType::Unsigned64},
    {"sha256", FieldType::String},
    {"expires", FieldType::Unsigned64},
}};
constexpr RecordShape kManifest{"Manifest", kManifestFields};

std::string take_text(FieldValue& value) { return std::move(std::get<std::string>(value)); }
std::uint64_t take_number(const FieldValue& value) { return std::get<std::uint64_t>(value); }

bool is_lower_hex_digest(std::string_view text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool signature_verifies(base::ByteView key, base::ByteView message, base::ByteView signature) {
    const sign::KeyAlgorithm public_key = sign::KeyAlgorithm::ed25519(base::ByteVec(key.begin(), key.end()));
    sign::SignatureAlgorithm algorithm;
    algorithm.scheme = sign::SignatureAlgorithm::Scheme::Ed25519;
    // A key that is not a point verifies nothing, as a signature that doesn't match.
    const sign::SignResult<bool> verdict = sign::verify_message_signature(public_key, algorithm, message, signature);
    return verdict && *verdict;
}

bool manifest_values_hold(const Manifest& m, const UpdateService& service, std::uint64_t now) {
    return m.schema == 1 && m.product == kProduct && m.platform == kPlatform && is_valid_version(m.version) &&
           m.url == package_address(service, m.version) && m.size >= kMinPackageBytes && m.size <= kMaxPackageBytes &&
           m.expires > now && is_lower_hex_digest(m.sha256);
}

}  // namespace

bool is_valid_version(std::string_view text) {
    const std::vector<std::string_view> parts = base::split_at_any(text, ".");
    if (parts.size() != 3) return false;
    return std::all_of(parts.begin(), parts.end(), [](std::string_view part) {
        if (part.empty() || part.size() > 9) return false;
        if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
        return part.size() == 1 || part.front() != '0';
    });
}

std::uint64_t unix_seconds(std::chrono::system_clock::time_point time) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

std::expected<Manifest, std::string> verify_envelope(std::string_view document, const UpdateService& service) {
    return verify_envelope_at(document, service, unix_seconds(std::chrono::system_clock::now()));
}

std::expected<Manifest, std::string> verify_envelope_at(std::string_view document, const UpdateService& service,
                                                        std::uint64_t now) {
    auto key = base::decode_base64(service.key_text);
    if (!key) return std::unexpected(std::move(key.error()));
    if (document.size() > kMaxEnvelopeBytes) return std::unexpected(std::string(kEnvelopeTooLarge));

    auto envelope = read_record(document, kEnvelope);
    if (!envelope) return std::unexpected(std::move(envelope.error()));
    auto payload = base::decode_base64(std::get<std::string>((*envelope)[0]));
    if (!payload) return std::unexpected(std::move(payload.error()));
    auto signature = base::decode_base64(std::get<std::string>((*envelope)[1]));
    if (!signature) return std::unexpected(std::move(signature.error()));
    // Nothing of the manifest is read before its signature holds.
    if (!signature_verifies(*key, *payload, *signature)) return std::unexpected(std::string(kBadSignature));

    const std::string_view manifest_text(reinterpret_cast<const char*>(payload->data()), payload->size());
    auto values = read_record(manifest_text, kManifest);
    if (!values) return std::unexpected(std::move(values.error()));
    std::vector<FieldValue>& v = *values;
    Manifest manifest;
    manifest.schema = static_cast<std::uint32_t>(take_number(v[0]));
    manifest.product = take_text(v[1]);
    manifest.platform = take_text(v[2]);
    manifest.version = take_text(v[3]);
    manifest.url = take_text(v[4]);
    manifest.size = take_number(v[5]);
    manifest.sha256 = take_text(v[6]);
    manifest.expires = take_number(v[7]);
    if (!manifest_values_hold(manifest, service, now)) return std::unexpected(std::string(kBadMetadata));
    return manifest;
}

}  // namespace zantorel::app::update
