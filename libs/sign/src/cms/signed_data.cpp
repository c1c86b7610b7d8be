#include <algorithm>

#include "content_info.hpp"
#include "zantorel/sign/cms.hpp"

namespace zantorel::sign {

namespace {

constexpr std::string_view kSigningTimeOid = "1.2.840.113549.1.9.5";

using cms_detail::cms_error;

ByteVec copy(ByteView bytes) { return ByteVec(bytes.begin(), bytes.end()); }

bool indefinite(const DerElement& element) { return element.raw.size() > 1 && element.raw[1] == 0x80; }

// The first value of an attribute, or none (no value SET, or one that can't be read).
std::optional<DerElement> first_value(const std::vector<DerElement>& attribute) {
    if (attribute.size() < 2) return std::nullopt;
    auto values = read_children(attribute[1]);
    if (!values || values->empty()) return std::nullopt;
    return values->front();
}

SignResult<SignerIdentifier> read_sid(const DerElement& element) {
    if (element.tag != der_tag::kSequence) return SubjectKeyIdentifier{copy(element.contents)};
    auto parts = read_children(element);
    if (!parts) return std::unexpected(parts.error());
    if (parts->size() != 2) return std::unexpected(cms_error("issuerAndSerialNumber"));
    return IssuerAndSerialNumber{copy((*parts)[0].raw), copy((*parts)[1].contents)};
}

SignResult<DigestAlgorithm> read_digest_algorithm(const DerElement& element) {
    auto parts = read_children(element);
    if (!parts) return std::unexpected(parts.error());
    if (parts->empty()) return std::unexpected(cms_error("digestAlgorithm"));
    auto oid = read_der_oid(parts->front());
    if (!oid) return std::unexpected(oid.error());
    auto digest = DigestAlgorithm::from_oid(*oid);
    if (!digest) return std::unexpected(SignError::not_supported("digest " + *oid));
    return *digest;
}

// Calls `visit` with the type and the parts of each attribute of the SET; attributes
// whose type is missing or not an OID are passed over.
template <class Visit>
SignResult<void> for_each_attribute(const DerElement& set, Visit&& visit) {
    auto attributes = read_children(set);
    if (!attributes) return std::unexpected(attributes.error());
    for (const DerElement& attribute : *attributes) {
        auto parts = read_children(attribute);
        if (!parts) return std::unexpected(parts.error());
        if (parts->empty()) continue;
        auto type = read_der_oid(parts->front());
        if (!type) continue;
        visit(*type, *parts);
    }
    return {};
}

// The attributes validation reads; others are passed over unread.
SignResult<void> read_signed_attributes(const DerElement& element, SignerInfo& signer) {
    signer.signed_attributes = indefinite(element) ? der_tlv(der_tag::kSet, element.contents) : copy(element.raw);
    if (!indefinite(element)) signer.signed_attributes->front() = der_tag::kSet;
    return for_each_attribute(element, [&](const std::string& type, const std::vector<DerElement>& parts) {
        const auto value = first_value(parts);
        if (!value) return;
        if (type == kMessageDigestAttributeOid) {
            signer.message_digest = copy(value->contents);
        } else if (type == kContentTypeAttributeOid) {
            auto oid = read_der_oid(*value);
            signer.content_type = oid ? std::optional<std::string>(std::move(*oid)) : std::nullopt;
        } else if (type == kSigningTimeOid) {
            auto time = read_der_time(*value);
            signer.signing_time = time ? std::optional<DerTime>(*time) : std::nullopt;
        }
    });
}

SignResult<void> read_unsigned_attributes(const DerElement& element, SignerInfo& signer) {
    return for_each_attribute(element, [&](const std::string& type, const std::vector<DerElement>& parts) {
        if (type != kTimestampTokenAttributeOid) return;
        signer.has_timestamp_attribute = true;
        const auto value = first_value(parts);
        signer.timestamp_token = value ? std::optional<ByteVec>(copy(value->raw)) : std::nullopt;
    });
}

SignResult<SignerInfo> read_signer_info(const DerElement& element) {
    auto parts = read_children(element);
    if (!parts) return std::unexpected(parts.error());
    const std::vector<DerElement>& fields = *parts;
    SignerInfo signer;
    std::size_t at = 1;  // the version is not read
    const auto next = [&]() -> const DerElement* { return at < fields.size() ? &fields[at++] : nullptr; };

    const DerElement* sid = next();
    if (!sid) return std::unexpected(cms_error("sid"));
    auto identifier = read_sid(*sid);
    if (!identifier) return std::unexpected(identifier.error());
    signer.sid = std::move(*identifier);

    const DerElement* digest = next();
    if (!digest) return std::unexpected(cms_error("digestAlgorithm"));
    auto digest_algorithm = read_digest_algorithm(*digest);
    if (!digest_algorithm) return std::unexpected(digest_algorithm.error());
    signer.digest_algorithm = *digest_algorithm;

    const DerElement* algorithm = next();
    if (!algorithm) return std::unexpected(cms_error("signatureAlgorithm"));
    if (algorithm->tag == der_tag::context_constructed(0)) {
        if (auto read = read_signed_attributes(*algorithm, signer); !read) return std::unexpected(read.error());
        algorithm = next();
        if (!algorithm) return std::unexpected(cms_error("signatureAlgorithm"));
    }
    auto signature_algorithm = SignatureAlgorithm::from_der(*algorithm);
    if (!signature_algorithm) return std::unexpected(signature_algorithm.error());
    signer.signature_algorithm = *signature_algorithm;

    const DerElement* signature = next();
    if (!signature) return std::unexpected(cms_error("signature"));
    auto value = read_octet_string(*signature, "signature");
    if (!value) return std::unexpected(value.error());
    signer.signature = value->to_vec();

    while (const DerElement* rest = next()) {
        if (rest->tag != der_tag::context_constructed(1)) continue;
        if (auto read = read_unsigned_attributes(*rest, signer); !read) return std::unexpected(read.error());
    }
    return signer;
}

struct EncapsulatedContent {
    std::optional<std::string> type;
    std::optional<ByteVec> content;
};

SignResult<EncapsulatedContent> read_encapsulated_content(const DerElement& element, Notes& notes) {
    auto parts = read_children(element);
    if (!parts) return std::unexpected(parts.error());
    EncapsulatedContent encapsulated;
    if (!parts->empty())
        if (auto type = read_der_oid(parts->front())) encapsulated.type = std::move(*type);
    if (parts->size() < 2 || (*parts)[1].tag != der_tag::context_constructed(0)) return encapsulated;
    auto inner = read_inner_element((*parts)[1]);
    if (!inner) return std::unexpected(inner.error());
    if (inner->tag != der_tag::kOctetString) notes.emplace_back(kSegmentedContentNote);
    auto octets = read_octet_string(*inner, "eContent");
    if (!octets) return std::unexpected(octets.error());
    encapsulated.content = octets->to_vec();
    return encapsulated;
}

void append_certificates(const std::vector<DerElement>& children, std::vector<Certificate>& certificates) {
    for (const DerElement& child : children) {
        if (child.tag != der_tag::kSequence) continue;
        if (auto certificate = Certificate::from_der(child.raw)) certificates.push_back(std::move(*certificate));
    }
}

// The serial compared without one leading zero octet when it has more than one octet.
ByteView serial_value(ByteView serial) {
    if (serial.size() > 1 && serial[0] == 0x00) return serial.subspan(1);
    return serial;
}

void add_note_once(Notes& notes, std::string_view note) {
    if (std::ranges::find(notes, note) == notes.end()) notes.emplace_back(note);
}

void add_weak_digest_note(Notes& notes, DigestAlgorithm digest) {
    if (digest == DigestAlgorithm::Sha1) add_note_once(notes, kSha1Note);
    if (digest == DigestAlgorithm::Ripemd160) add_note_once(notes, kRipemd160Note);
}

// Signed attributes bind the content only through their messageDigest, and name its
// type in their contentType.
SignResult<void> check_attributes_bind_content(const SignerInfo& signer) {
    if (!signer.signed_attributes) return {};
    if (!signer.message_digest) return std::unexpected(cms_error("signed attributes without messageDigest"));
    if (signer.content_type && signer.content_type != signer.encapsulated_content_type)
        return std::unexpected(cms_error("contentType does not match the content"));
    return {};
}

}  // namespace

namespace cms_detail {

SignError cms_error(std::string_view label) { return der_error("CMS: " + std::string(label)); }

SignResult<DerElement> signed_data_of(const DerElement& content_info) {
    auto info = expect_tag(content_info, der_tag::kSequence, "ContentInfo");
    if (!info) return std::unexpected(info.error());
    auto info_parts = read_children(*info);
    if (!info_parts) return std::unexpected(info_parts.error());
    if (info_parts->size() != 2) return std::unexpected(cms_error("ContentInfo"));
    auto type = read_der_oid((*info_parts)[0]);
    if (!type) return std::unexpected(type.error());
    if (*type != kSignedDataOid) return std::unexpected(cms_error("not SignedData"));
    auto content = expect_tag((*info_parts)[1], der_tag::context_constructed(0), "content");
    if (!content) return std::unexpected(content.error());
    return read_inner_element(*content);
}

}  // namespace cms_detail

SignResult<SignedData> parse_signed_data(ByteView bytes) {
    auto read = read_der_element(bytes, true);
    if (!read) return std::unexpected(read.error());
    SignedData result;
    if (indefinite(read->element)) result.notes.emplace_back(kBerNote);
    auto signed_data = cms_detail::signed_data_of(read->element);
    if (!signed_data) return std::unexpected(signed_data.error());
    auto fields = read_children(*signed_data);
    if (!fields) return std::unexpected(fields.error());
    if (fields->size() < 3) return std::unexpected(cms_error("encapContentInfo"));
    auto encapsulated = read_encapsulated_content((*fields)[2], result.notes);
    if (!encapsulated) return std::unexpected(encapsulated.error());
    result.content = std::move(encapsulated->content);

    std::optional<DerElement> signer_infos;
    for (std::size_t i = 3; i < fields->size(); ++i) {
        const DerElement& field = (*fields)[i];
        if (field.tag == der_tag::kSet) {
            signer_infos = field;
        } else if (field.tag == der_tag::context_constructed(0)) {
            auto certificates = read_children(field);
            if (!certificates) return std::unexpected(certificates.error());
            append_certificates(*certificates, result.certificates);
        }
    }
    if (!signer_infos) return std::unexpected(cms_error("no signerInfos"));
    auto signers = read_children(*signer_infos);
    if (!signers) return std::unexpected(signers.error());
    if (signers->empty()) return std::unexpected(cms_error("no signer"));
    auto signer = read_signer_info(signers->front());
    if (!signer) return std::unexpected(signer.error());
    result.signer = std::move(*signer);
    result.signer.encapsulated_content_type = std::move(encapsulated->type);
    return result;
}

SignResult<bool> verify_signer(const SignerInfo& signer, const Certificate& certificate, ByteView content_digest,
                               Notes& notes) {
    if (auto bound = check_attributes_bind_content(signer); !bound) return std::unexpected(bound.error());
    const SignatureAlgorithm& algorithm = signer.signature_algorithm;
    if (algorithm.scheme == SignatureAlgorithm::Scheme::Ed25519) {
        if (!signer.signed_attributes)
            return std::unexpected(SignError::not_supported("Ed25519 signature without signed attributes"));
        return verify_message_signature(certificate.public_key, algorithm, *signer.signed_attributes, signer.signature);
    }
    std::vector<DigestAlgorithm> candidates = {algorithm.digest.value_or(signer.digest_algorithm)};
    if (signer.digest_algorithm != candidates.front()) candidates.push_back(signer.digest_algorithm);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const DigestAlgorithm candidate = candidates[i];
        const ByteVec digest = signer.signed_attributes ? candidate.digest({ByteView(*signer.signed_attributes)})
                                                        : ByteVec(content_digest.begin(), content_digest.end());
        Notes found;
        auto verified =
            verify_digest_signature(certificate.public_key, algorithm, candidate, digest, signer.signature, found);
        if (!verified) return std::unexpected(verified.error());
        if (!*verified) continue;
        notes.insert(notes.end(), found.begin(), found.end());
        add_weak_digest_note(notes, signer.digest_algorithm);
        add_weak_digest_note(notes, candidate);
        if (i > 0) notes.emplace_back(kDifferentHashesNote);
        return true;
    }
    return false;
}

SignResult<bool> verify_signer_quiet(const SignerInfo& signer, const Certificate& certificate, ByteView content_digest) {
    Notes dropped;
    return verify_signer(signer, certificate, content_digest, dropped);
}

const Certificate* find_signer_certificate(const SignedData& signed_data) {
    const auto matches = [&](const Certificate& certificate) {
        if (const auto* by_issuer = std::get_if<IssuerAndSerialNumber>(&signed_data.signer.sid))
            return certificate.issuer.der == by_issuer->issuer &&
                   std::ranges::equal(serial_value(certificate.serial), serial_value(by_issuer->serial));
        const auto& by_key = std::get<SubjectKeyIdentifier>(signed_data.signer.sid);
        return certificate.subject_key_id && *certificate.subject_key_id == by_key.key_id;
    };
    const auto found = std::ranges::find_if(signed_data.certificates, matches);
    return found == signed_data.certificates.end() ? nullptr : &*found;
}

std::optional<Certificate> cms_signer_certificate(ByteView bytes) {
    auto signed_data = parse_signed_data(bytes);
    if (!signed_data) return std::nullopt;
    const Certificate* found = find_signer_certificate(*signed_data);
    return found ? std::optional<Certificate>(*found) : std::nullopt;
}

std::vector<Certificate> cms_certificates(ByteView bytes) {
    auto signed_data = parse_signed_data(bytes);
    if (!signed_data) return {};
    return std::move(signed_data->certificates);
}

}  // namespace zantorel::sign
