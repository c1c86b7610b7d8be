#include <algorithm>
#include <limits>

#include "zantorel/base/base64.hpp"
#include "zantorel/sign/verify.hpp"
#include "zantorel/sign/x509.hpp"

namespace zantorel::sign {

namespace {

constexpr std::string_view kBasicConstraintsOid = "2.5.29.19";
constexpr std::string_view kKeyUsageOid = "2.5.29.15";
constexpr std::string_view kSubjectKeyIdOid = "2.5.29.14";
constexpr std::string_view kExtendedKeyUsageOid = "2.5.29.37";

constexpr std::string_view kRecognizedExtensions[] = {
    kBasicConstraintsOid,
    kKeyUsageOid,
    kSubjectKeyIdOid,
    "2.5.29.35",          // authority key identifier
    kExtendedKeyUsageOid,
    "1.3.6.1.5.5.7.1.1",  // authority information access
    "2.5.29.31",          // CRL distribution points
    "2.5.29.17",          // subject alternative name
    "2.5.29.18",          // issuer alternative name
    "2.5.29.32",          // certificate policies
    "1.3.6.1.5.5.7.1.3",  // qualified certificate statements
};

ByteVec copy(ByteView bytes) { return ByteVec(bytes.begin(), bytes.end()); }

bool is_true_boolean(const DerElement& e) {
    return e.tag == der_tag::kBoolean && !(e.contents.size() == 1 && e.contents[0] == 0x00);
}

void read_basic_constraints(Certificate& cert, ByteView value) {
    cert.has_basic_constraints = true;
    auto element = parse_der_element(value);
    if (!element) return;
    auto children = read_children(*element);
    const std::vector<DerElement> fields = children ? std::move(*children) : std::vector<DerElement>();
    cert.is_ca = !fields.empty() && is_true_boolean(fields[0]);
    const auto integer = std::ranges::find_if(fields, [](const DerElement& e) { return e.tag == der_tag::kInteger; });
    if (integer == fields.end()) {
        cert.path_len.reset();
        return;
    }
    auto value_read = read_small_integer(*integer);
    cert.path_len = !value_read ? 0
                    : *value_read > std::numeric_limits<std::uint32_t>::max()
                        ? std::numeric_limits<std::uint32_t>::max()
                        : static_cast<std::uint32_t>(*value_read);
}

void read_key_usage(Certificate& cert, ByteView value) {
    cert.key_usage = std::uint16_t{0};
    auto element = parse_der_element(value);
    if (!element) return;
    const ByteView bits = element->contents.empty() ? ByteView() : element->contents.subspan(1);
    std::uint16_t set = 0;
    for (std::size_t j = 0; j < std::min<std::size_t>(bits.size(), 2); ++j)
        for (unsigned k = 0; k < 8; ++k)
            if (bits[j] & (0x80 >> k)) set = static_cast<std::uint16_t>(set | (1u << (8 * j + k)));
    cert.key_usage = set;
}

void read_subject_key_id(Certificate& cert, ByteView value) {
    if (auto element = parse_der_element(value)) cert.subject_key_id = copy(element->contents);
}

void read_extended_key_usage(Certificate& cert, ByteView value) {
    auto element = parse_der_element(value);
    if (!element) return;
    auto children = read_children(*element);
    if (!children) {
        cert.extended_key_usage.reset();
        return;
    }
    std::vector<std::string> purposes;
    for (const DerElement& child : *children)
        if (auto oid = read_der_oid(child)) purposes.push_back(std::move(*oid));
    cert.extended_key_usage = std::move(purposes);
}

void read_extension(Certificate& cert, const std::vector<DerElement>& parts) {
    if (parts.empty()) return;
    auto oid = read_der_oid(parts.front());
    if (!oid) return;
    const DerElement& last = parts.back();
    if (last.tag != der_tag::kOctetString) return;
    const bool critical = parts.size() == 3 && is_true_boolean(parts[1]);
    if (critical && std::ranges::find(kRecognizedExtensions, *oid) == std::end(kRecognizedExtensions))
        cert.unrecognized_critical_extensions.push_back(*oid);
    const ByteView value = last.contents;
    if (*oid == kBasicConstraintsOid) read_basic_constraints(cert, value);
    else if (*oid == kKeyUsageOid) read_key_usage(cert, value);
    else if (*oid == kSubjectKeyIdOid) read_subject_key_id(cert, value);
    else if (*oid == kExtendedKeyUsageOid) read_extended_key_usage(cert, value);
}

SignResult<void> read_extensions(Certificate& cert, const DerElement& field) {
    auto list = read_inner_element(field);
    if (!list) return std::unexpected(list.error());
    auto extensions = read_children(*list);
    if (!extensions) return std::unexpected(extensions.error());
    for (const DerElement& extension : *extensions) {
        auto parts = read_children(extension);
        if (!parts) return std::unexpected(parts.error());
        read_extension(cert, *parts);
    }
    return {};
}

// The fields of tbsCertificate in order; `times` receives the two validity elements.
SignResult<void> read_tbs(Certificate& cert, const DerElement& tbs, std::vector<DerElement>& times) {
    auto fields = read_children(tbs);
    if (!fields) return std::unexpected(fields.error());
    std::size_t at = 0;
    const auto next = [&]() -> const DerElement* { return at < fields->size() ? &(*fields)[at++] : nullptr; };
    if (!fields->empty() && (*fields)[0].tag == der_tag::context_constructed(0)) {
        const DerElement& version = *next();
        auto inner = read_inner_element(version);
        auto value = inner ? read_small_integer(*inner) : SignResult<std::uint64_t>(std::unexpected(inner.error()));
        cert.version = value ? *value : 2;
    }
    const DerElement* serial = next();
    if (!serial) return std::unexpected(der_error("serial"));
    if (auto checked = expect_tag(*serial, der_tag::kInteger, "serial"); !checked)
        return std::unexpected(checked.error());
    cert.serial = copy(serial->contents);
    (void)next();  // the inner signature algorithm is not compared with the outer one
    const DerElement* issuer = next();
    if (!issuer) return std::unexpected(der_error("issuer"));
    auto issuer_name = DistinguishedName::from_der(*issuer);
    if (!issuer_name) return std::unexpected(issuer_name.error());
    cert.issuer = std::move(*issuer_name);
    const DerElement* validity = next();
    if (!validity) return std::unexpected(der_error("validity"));
    auto validity_times = read_children(*validity);
    if (!validity_times) return std::unexpected(validity_times.error());
    if (validity_times->size() != 2) return std::unexpected(der_error("validity"));
    times = std::move(*validity_times);
    const DerElement* subject = next();
    if (!subject) return std::unexpected(der_error("subject"));
    auto subject_name = DistinguishedName::from_der(*subject);
    if (!subject_name) return std::unexpected(subject_name.error());
    cert.subject = std::move(*subject_name);
    const DerElement* spki = next();
    if (!spki) return std::unexpected(der_error("public key"));
    auto key = KeyAlgorithm::from_spki(*spki);
    if (!key) return std::unexpected(key.error());
    cert.public_key = std::move(*key);
    while (const DerElement* rest = next()) {
        if (rest->tag != der_tag::context_constructed(3)) continue;
        if (auto read = read_extensions(cert, *rest); !read) return read;
    }
    return {};
}

bool signature_verifies(const Certificate& cert, const KeyAlgorithm& key) {
    auto element = parse_der_element(cert.signature_algorithm);
    if (!element) return false;
    auto algorithm = SignatureAlgorithm::from_der(*element);
    if (!algorithm) return false;
    if (algorithm->scheme == SignatureAlgorithm::Scheme::Ed25519) {
        auto verdict = verify_message_signature(key, *algorithm, cert.tbs, cert.signature);
        return verdict && *verdict;
    }
    if (!algorithm->digest) return false;
    const ByteVec digest = algorithm->digest->digest({ByteView(cert.tbs)});
    Notes notes;
    auto verdict = verify_digest_signature(key, *algorithm, *algorithm->digest, digest, cert.signature, notes);
    return verdict && *verdict;
}

}  // namespace

SignResult<Certificate> Certificate::from_der(ByteView bytes) {
    auto outer = parse_der_element(bytes);
    if (!outer) return std::unexpected(outer.error());
    if (auto checked = expect_tag(*outer, der_tag::kSequence, "Certificate"); !checked)
        return std::unexpected(checked.error());
    auto parts = read_children(*outer);
    if (!parts) return std::unexpected(parts.error());
    if (parts->size() != 3) return std::unexpected(der_error("Certificate"));
    Certificate cert;
    std::vector<DerElement> times;
    if (auto read = read_tbs(cert, (*parts)[0], times); !read) return std::unexpected(read.error());
    auto signature = read_bit_string((*parts)[2]);
    if (!signature) return std::unexpected(signature.error());
    cert.signature = copy(*signature);
    cert.der = copy(bytes);
    cert.tbs = copy((*parts)[0].raw);
    cert.signature_algorithm = copy((*parts)[1].raw);
    auto not_before = read_der_time(times[0]);
    if (!not_before) return std::unexpected(not_before.error());
    auto not_after = read_der_time(times[1]);
    if (!not_after) return std::unexpected(not_after.error());
    cert.not_before = *not_before;
    cert.not_after = *not_after;
    return cert;
}

std::string Certificate::to_pem() const {
    const std::string b64 = base::encode_base64(der);
    std::string out = "-----BEGIN CERTIFICATE-----\n";
    for (std::size_t at = 0; at < b64.size(); at += 64) {
        out.append(b64, at, 64);
        out += '\n';
    }
    out += "-----END CERTIFICATE-----\n";
    return out;
}

std::string Certificate::serial_hex() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(serial.size() * 2);
    for (Byte b : serial) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

std::string Certificate::subject_name() const { return subject.display_name(); }

bool Certificate::is_signed_by(const Certificate& issuer_certificate) const {
    return signature_verifies(*this, issuer_certificate.public_key);
}

bool Certificate::is_self_signed() const { return is_self_issued() && is_signed_by(*this); }

bool Certificate::valid_at(const DerTime& time) const { return not_before <= time && time <= not_after; }

std::optional<DistinguishedName> certificate_subject(ByteView bytes) {
    auto outer = parse_der_element(bytes);
    if (!outer || outer->tag != der_tag::kSequence) return std::nullopt;
    auto parts = read_children(*outer);
    if (!parts || parts->empty()) return std::nullopt;
    auto fields = read_children(parts->front());
    if (!fields || fields->empty()) return std::nullopt;
    const std::size_t at = fields->front().tag == der_tag::context_constructed(0) ? 5 : 4;
    if (fields->size() <= at) return std::nullopt;
    auto name = DistinguishedName::from_der((*fields)[at]);
    if (!name) return std::nullopt;
    return std::move(*name);
}

}  // namespace zantorel::sign
