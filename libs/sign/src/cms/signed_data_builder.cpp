// The SignedData of a new PDF signature, and a timestamp token added to it afterwards.
// Everything is written in DER with definite lengths; every SET OF is in DER order.
#include <algorithm>
#include <array>

#include "content_info.hpp"
#include "zantorel/sign/cms.hpp"

namespace zantorel::sign {

namespace {

using cms_detail::cms_error;

const ByteVec& version_one() {
    static const ByteVec version = {der_tag::kInteger, 0x01, 0x01};
    return version;
}

// SigningCertificateV2 with one ESSCertIDv2: the SHA-256 of the certificate (so the
// hashAlgorithm, whose default that is, is left out) and its issuer and serial.
ByteVec signing_certificate_v2(const Certificate& certificate) {
    const ByteVec hash = DigestAlgorithm(DigestAlgorithm::Sha256).digest({ByteView(certificate.der)});
    const ByteVec directory_name = der_tlv(der_tag::context_constructed(4), certificate.issuer.der);
    const ByteVec issuer_serial =
        der_sequence({der_sequence({directory_name}), der_integer(certificate.serial)});
    const ByteVec cert_id = der_sequence({der_tlv(der_tag::kOctetString, hash), issuer_serial});
    return der_sequence({der_sequence({cert_id})});
}

ByteVec signed_attributes(const Certificate& certificate, std::string_view content_type, ByteView digest) {
    const std::array<ByteVec, 3> attributes = {
        der_attribute(kContentTypeAttributeOid, der_oid(content_type)),
        der_attribute(kMessageDigestAttributeOid, der_tlv(der_tag::kOctetString, digest)),
        der_attribute(kSigningCertificateV2AttributeOid, signing_certificate_v2(certificate)),
    };
    return der_set(attributes);
}

ByteVec certificate_list(const Certificate& certificate, std::span<const Certificate> chain) {
    ByteVec list = certificate.der;
    for (const Certificate& other : chain)
        if (other.der != certificate.der) list.insert(list.end(), other.der.begin(), other.der.end());
    return list;
}

ByteVec encapsulated_content(std::string_view content_type, std::optional<ByteView> content) {
    if (!content) return der_sequence({der_oid(content_type)});
    return der_sequence(
        {der_oid(content_type), der_tlv(der_tag::context_constructed(0), der_tlv(der_tag::kOctetString, *content))});
}

ByteVec content_info(ByteView signed_data) {
    return der_sequence({der_oid(kSignedDataOid), der_tlv(der_tag::context_constructed(0), signed_data)});
}

ByteVec raw_sequence(const std::vector<DerElement>& children, std::optional<ByteView> appended = std::nullopt) {
    std::vector<ByteVec> parts;
    parts.reserve(children.size() + 1);
    for (const DerElement& child : children) parts.emplace_back(child.raw.begin(), child.raw.end());
    if (appended) parts.emplace_back(appended->begin(), appended->end());
    return der_sequence(std::span<const ByteVec>(parts));
}

// The SignedData's children of a ContentInfo read in DER mode.
SignResult<std::vector<DerElement>> signed_data_children(ByteView bytes) {
    auto read = read_der_element(bytes, false);
    if (!read) return std::unexpected(read.error());
    auto signed_data = cms_detail::signed_data_of(read->element);
    if (!signed_data) return std::unexpected(signed_data.error());
    return read_children(*signed_data);
}

}  // namespace

ByteVec der_attribute(std::string_view type_oid, ByteView value) {
    const std::array<ByteVec, 1> values = {ByteVec(value.begin(), value.end())};
    return der_sequence({der_oid(type_oid), der_set(values)});
}

SignResult<ByteVec> build_signed_data(const PrivateKey& key, const Certificate& certificate,
                                      std::span<const Certificate> chain, DigestAlgorithm digest_algorithm,
                                      std::string_view content_type, std::optional<ByteView> content,
                                      ByteView digest) {
    ByteVec attributes = signed_attributes(certificate, content_type, digest);
    auto signature = key.sign(digest_algorithm, attributes);
    if (!signature) return std::unexpected(signature.error());
    attributes.front() = der_tag::context_constructed(0);

    const ByteVec sid = der_sequence({certificate.issuer.der, der_integer(certificate.serial)});
    const ByteVec digest_identifier = der_algorithm_identifier(digest_algorithm.oid());
    const ByteVec signer_info =
        der_sequence({version_one(), sid, digest_identifier, attributes, key.signature_algorithm(digest_algorithm),
                      der_tlv(der_tag::kOctetString, *signature)});

    const std::array<ByteVec, 1> digest_algorithms = {digest_identifier};
    const std::array<ByteVec, 1> signer_infos = {signer_info};
    const ByteVec signed_data =
        der_sequence({version_one(), der_set(digest_algorithms), encapsulated_content(content_type, content),
                      der_tlv(der_tag::context_constructed(0), certificate_list(certificate, chain)),
                      der_set(signer_infos)});
    return content_info(signed_data);
}

SignResult<ByteVec> add_timestamp_token(ByteView bytes, ByteView token) {
    auto children = signed_data_children(bytes);
    if (!children) return std::unexpected(children.error());
    std::vector<DerElement>& fields = *children;
    auto set = std::find_if(fields.rbegin(), fields.rend(), [](const DerElement& e) { return e.tag == der_tag::kSet; });
    if (set == fields.rend()) return std::unexpected(cms_error("no signerInfos"));
    auto signers = read_children(*set);
    if (!signers) return std::unexpected(signers.error());
    if (signers->empty()) return std::unexpected(cms_error("no signer"));
    auto signer_fields = read_children(signers->front());
    if (!signer_fields) return std::unexpected(signer_fields.error());
    if (signer_fields->size() <= 5) return std::unexpected(cms_error("malformed signerInfo"));

    const std::array<ByteVec, 1> unsigned_attributes = {der_attribute(kTimestampTokenAttributeOid, token)};
    ByteVec unsigned_field = der_set(unsigned_attributes);
    unsigned_field.front() = der_tag::context_constructed(1);
    const std::array<ByteVec, 1> new_signers = {raw_sequence(*signer_fields, unsigned_field)};
    const ByteVec new_set = der_set(new_signers);
    // The new set is read back so that it stands in the child list like the others.
    auto element = parse_der_element(new_set);
    if (!element) return std::unexpected(element.error());
    *set = *element;
    return content_info(raw_sequence(fields));
}

}  // namespace zantorel::sign
