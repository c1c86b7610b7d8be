#include "pkcs12/pkcs12_oids.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/sign/new_identity.hpp"
#include "zantorel/sign/pkcs12.hpp"

namespace zantorel::sign {

namespace {

using namespace pkcs12;

constexpr std::uint32_t kMacIterations = 2048;

ByteVec explicit0(ByteView inner) { return der_tlv(der_tag::context_constructed(0), inner); }

ByteVec bmp_string(std::string_view text) {
    std::string units;
    for (const char32_t c : base::decode_utf8(text)) base::append_utf16be(units, c);
    return der_tlv(der_tag::kBmpString, base::as_bytes(units));
}

ByteVec bag_attributes(const SigningIdentity& identity, ByteView local_key_id) {
    std::vector<ByteVec> attributes;
    attributes.push_back(der_sequence(
        {der_oid(kLocalKeyIdOid), der_tlv(der_tag::kSet, der_tlv(der_tag::kOctetString, local_key_id))}));
    if (identity.name)
        attributes.push_back(der_sequence({der_oid(kFriendlyNameOid), der_tlv(der_tag::kSet, bmp_string(*identity.name))}));
    return der_set(attributes);
}

ByteVec certificate_bag(const Certificate& certificate, const ByteVec* attributes) {
    const ByteVec value =
        explicit0(der_sequence({der_oid(kX509CertificateOid), explicit0(der_tlv(der_tag::kOctetString, certificate.der))}));
    if (attributes) return der_sequence({der_oid(kCertBagOid), value, *attributes});
    return der_sequence({der_oid(kCertBagOid), value});
}

// The certificate SafeContents as an encryptedData ContentInfo.
SignResult<ByteVec> encrypted_certificates(const SigningIdentity& identity, std::string_view password,
                                           const ByteVec& attributes) {
    std::vector<ByteVec> bags;
    bags.push_back(certificate_bag(identity.certificate, &attributes));
    for (const Certificate& certificate : identity.chain) bags.push_back(certificate_bag(certificate, nullptr));
    auto encrypted = pbes2_encrypt(password, der_sequence(bags));
    if (!encrypted) return std::unexpected(encrypted.error());
    auto element = parse_der_element(*encrypted);
    if (!element) return std::unexpected(element.error());
    auto parts = read_children(*element);
    if (!parts || parts->size() != 2) return std::unexpected(pkcs12_missing("EncryptedPrivateKeyInfo"));
    const ByteVec content_info = der_sequence({der_oid(kDataOid), ByteVec((*parts)[0].raw.begin(), (*parts)[0].raw.end()),
                                               der_tlv(der_tag::context(0), (*parts)[1].contents)});
    return der_sequence({der_oid(kEncryptedDataOid), explicit0(der_sequence({der_integer(ByteVec{0}), content_info}))});
}

SignResult<ByteVec> key_contents(const SigningIdentity& identity, std::string_view password, const ByteVec& attributes) {
    auto encrypted = pbes2_encrypt(password, identity.key.pkcs8());
    if (!encrypted) return std::unexpected(encrypted.error());
    const ByteVec bag = der_sequence({der_oid(kShroudedKeyBagOid), explicit0(*encrypted), attributes});
    return der_sequence({der_oid(kDataOid), explicit0(der_tlv(der_tag::kOctetString, der_sequence({bag})))});
}

SignResult<ByteVec> mac_data(ByteView authenticated_safe, std::string_view password) {
    auto salt = random_bytes();
    if (!salt) return std::unexpected(salt.error());
    const crypt::SecretBytes bmp = pkcs12_password_bytes(password);
    auto key = pkcs12_kdf(DigestAlgorithm::Sha256, bmp.view(), *salt, 3, kMacIterations, 32);
    if (!key) return std::unexpected(key.error());
    auto mac = pkcs12_hmac(DigestAlgorithm::Sha256, key->view(), authenticated_safe);
    if (!mac) return std::unexpected(mac.error());
    const ByteVec digest_info = der_sequence(
        {der_sequence({der_oid(DigestAlgorithm(DigestAlgorithm::Sha256).oid())}), der_tlv(der_tag::kOctetString, *mac)});
    return der_sequence({digest_info, der_tlv(der_tag::kOctetString, *salt),
                         der_integer(ByteVec{kMacIterations >> 8, kMacIterations & 0xFF})});
}

}  // namespace

SignResult<ByteVec> write_pkcs12(const SigningIdentity& identity, std::string_view password) {
    if (identity.key.pkcs8().empty())
        return std::unexpected(SignError::not_supported("writing a key held outside the program"));
    const ByteVec local_key_id = DigestAlgorithm(DigestAlgorithm::Sha1).digest({ByteView(identity.certificate.der)});
    const ByteVec attributes = bag_attributes(identity, local_key_id);
    auto certificates = encrypted_certificates(identity, password, attributes);
    if (!certificates) return std::unexpected(certificates.error());
    auto key = key_contents(identity, password, attributes);
    if (!key) return std::unexpected(key.error());
    const ByteVec authenticated_safe = der_sequence({*certificates, *key});
    auto mac = mac_data(authenticated_safe, password);
    if (!mac) return std::unexpected(mac.error());
    return der_sequence({der_integer(ByteVec{3}),
                         der_sequence({der_oid(kDataOid), explicit0(der_tlv(der_tag::kOctetString, authenticated_safe))}),
                         *mac});
}

}  // namespace zantorel::sign
