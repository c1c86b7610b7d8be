// The SignedData of a new signature: read back by our reader, verified by `openssl cms`,
// its attributes in DER order, and a timestamp token added afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include "openssl_keys.hpp"
#include "signing_identities.hpp"
#include "zantorel/sign/cms.hpp"
#include "zantorel/sign/private_key.hpp"

namespace zantorel::sign {
namespace {

using namespace zt_sign_test;

std::vector<std::string> signed_attribute_types(const SignerInfo& signer) {
    std::vector<std::string> types;
    auto set = parse_der_element(*signer.signed_attributes);
    EXPECT_TRUE(set);
    const std::vector<DerElement> attributes = read_children(*set).value();
    for (const DerElement& attribute : attributes) {
        const std::vector<DerElement> parts = read_children(attribute).value();
        types.push_back(read_der_oid(parts.front()).value());
    }
    return types;
}

std::string error_text(const SignResult<ByteVec>& built) { return built ? "" : built.error().message(); }

bool contains(ByteView haystack, ByteView needle) { return !std::ranges::search(haystack, needle).empty(); }

TEST(SignedDataBuilding, ReadsBackAndVerifiesWithOpenssl) {
    IdentityMaker& maker = IdentityMaker::get();
    const MadeIdentity& made = maker.identity("rsa3072");
    const SigningIdentity& identity = made.identity;
    ASSERT_EQ(identity.chain.size(), 2u);
    const ByteVec content = base::to_vec("the signed byte ranges of a document");
    const ByteVec digest = DigestAlgorithm(DigestAlgorithm::Sha256).digest({ByteView(content)});
    // The signer itself in the chain is not embedded again; a repeated certificate is.
    const std::vector<Certificate> chain = {identity.chain[0], identity.certificate, identity.chain[1], identity.chain[0]};
    auto built = build_signed_data(identity.key, identity.certificate, chain, DigestAlgorithm::Sha256, kDataOid,
                                   std::nullopt, digest);
    ASSERT_TRUE(built) << error_text(built);

    auto read = parse_signed_data(*built);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_TRUE(read->notes.empty());
    EXPECT_FALSE(read->content);
    ASSERT_EQ(read->certificates.size(), 4u);
    EXPECT_EQ(read->certificates[0], identity.certificate);
    EXPECT_EQ(read->certificates[1], identity.chain[0]);
    EXPECT_EQ(read->certificates[2], identity.chain[1]);
    EXPECT_EQ(read->certificates[3], identity.chain[0]);
    const SignerInfo& signer = read->signer;
    EXPECT_EQ(signer.message_digest, digest);
    EXPECT_EQ(signer.content_type, std::string(kDataOid));
    EXPECT_FALSE(signer.signing_time);
    EXPECT_FALSE(signer.has_timestamp_attribute);
    EXPECT_EQ(signed_attribute_types(signer), (std::vector<std::string>{std::string(kContentTypeAttributeOid),
                                                                        std::string(kMessageDigestAttributeOid),
                                                                        std::string(kSigningCertificateV2AttributeOid)}));
    EXPECT_EQ(find_signer_certificate(*read), &read->certificates[0]);
    Notes notes;
    EXPECT_TRUE(verify_signer(signer, identity.certificate, digest, notes).value());
    EXPECT_TRUE(notes.empty());

    // openssl checks the signature, the chain and the ESS signing certificate.
    const auto dir = temp_dir("cms-build");
    write_bytes(dir / "content.bin", content);
    write_bytes(dir / "signature.der", *built);
    EXPECT_TRUE(sh("openssl cms -verify -binary -inform DER -in " + q(dir / "signature.der") + " -content " +
                   q(dir / "content.bin") + " -purpose any -cades -CAfile " + q(maker.root()) + " -out /dev/null"));
    // ...and sees a change of the content.
    write_bytes(dir / "content.bin", base::to_vec("the signed byte ranges of a documenT"));
    EXPECT_FALSE(sh("openssl cms -verify -binary -inform DER -in " + q(dir / "signature.der") + " -content " +
                    q(dir / "content.bin") + " -purpose any -cades -CAfile " + q(maker.root()) + " -out /dev/null"));
    std::filesystem::remove_all(dir);
}

TEST(SignedDataBuilding, AttributesStandInTheOrderOfTheirEncodings) {
    // A certificate record of our own: an empty issuer Name and a serial whose first
    // octet has the high bit set.
    auto key = PrivateKey::from_pkcs8(pkcs8_of("rsa2048"));
    ASSERT_TRUE(key);
    Certificate certificate;
    certificate.der = der_sequence({der_tlv(der_tag::kOctetString, base::as_bytes("not really a certificate"))});
    certificate.issuer.der = {0x30, 0x00};
    certificate.serial = {0x81, 0x02};
    const ByteVec digest(64, 0xAB);
    auto built = build_signed_data(*key, certificate, {}, DigestAlgorithm::Sha512, kDataOid, std::nullopt, digest);
    ASSERT_TRUE(built) << error_text(built);
    auto read = parse_signed_data(*built);
    ASSERT_TRUE(read) << read.error().message();
    // With SHA-512 and an empty issuer the signing certificate is the shorter attribute.
    EXPECT_EQ(signed_attribute_types(read->signer),
              (std::vector<std::string>{std::string(kContentTypeAttributeOid),
                                        std::string(kSigningCertificateV2AttributeOid),
                                        std::string(kMessageDigestAttributeOid)}));
    // Both the sid and the ESS issuerSerial write the serial with a 00 in front.
    const auto* sid = std::get_if<IssuerAndSerialNumber>(&read->signer.sid);
    ASSERT_TRUE(sid);
    EXPECT_EQ(sid->serial, (ByteVec{0x00, 0x81, 0x02}));
    const ByteVec ess_issuer_serial = {0x30, 0x0B, 0x30, 0x04, 0xA4, 0x02, 0x30, 0x00, 0x02, 0x03, 0x00, 0x81, 0x02};
    EXPECT_TRUE(contains(*read->signer.signed_attributes, ess_issuer_serial));
    // The certHash is the SHA-256 of the certificate, without a hashAlgorithm.
    const ByteVec cert_hash = DigestAlgorithm(DigestAlgorithm::Sha256).digest({ByteView(certificate.der)});
    ByteVec cert_id = {0x30, 0x2F, 0x04, 0x20};
    cert_id.insert(cert_id.end(), cert_hash.begin(), cert_hash.end());
    EXPECT_TRUE(contains(*read->signer.signed_attributes, cert_id));
    // The digest algorithm is written without parameters.
    const ByteVec sha512_identifier = {0x30, 0x0B, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03};
    EXPECT_TRUE(contains(*built, sha512_identifier));

    // Keys sign only with SHA-2 of 256 bits and more.
    const auto refused =
        build_signed_data(*key, certificate, {}, DigestAlgorithm::Sha1, kDataOid, std::nullopt, ByteVec(20, 1));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), SignError::Kind::NotSupported);
}

TEST(SignedDataBuilding, SignaturesRepeatExactlyForTheSameInput) {
    for (const std::string name : {"rsa2048", "p256", "p384"}) {
        SCOPED_TRACE(name);
        const SigningIdentity& identity = signing_identity(name);
        const ByteVec digest(48, 0x5A);
        const auto first = build_signed_data(identity.key, identity.certificate, identity.chain, DigestAlgorithm::Sha384,
                                             kDataOid, std::nullopt, digest);
        const auto second = build_signed_data(identity.key, identity.certificate, identity.chain,
                                              DigestAlgorithm::Sha384, kDataOid, std::nullopt, digest);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(*first, *second);
    }
}

TEST(SignedDataBuilding, TimestampTokensGoInAsUnsignedAttributes) {
    const SigningIdentity& identity = signing_identity("p256");
    const ByteVec digest(32, 0x11);
    auto built = build_signed_data(identity.key, identity.certificate, identity.chain, DigestAlgorithm::Sha256, kDataOid,
                                   std::nullopt, digest);
    ASSERT_TRUE(built);
    const ByteVec token = {0x30, 0x06, 0x04, 0x04, 't', 'o', 'k', 'n'};
    auto stamped = add_timestamp_token(*built, token);
    ASSERT_TRUE(stamped) << error_text(stamped);
    const SignedData before = parse_signed_data(*built).value();
    const SignedData after = parse_signed_data(*stamped).value();
    EXPECT_TRUE(after.signer.has_timestamp_attribute);
    EXPECT_EQ(after.signer.timestamp_token, token);
    EXPECT_EQ(after.signer.signed_attributes, before.signer.signed_attributes);
    EXPECT_EQ(after.signer.signature, before.signer.signature);
    EXPECT_EQ(after.certificates, before.certificates);
    EXPECT_TRUE(verify_signer_quiet(after.signer, identity.certificate, digest).value());

    // Refusals: a signer without signed attributes, and BER input.
    const auto dir = temp_dir("cms-stamp");
    const MadeIdentity& made = IdentityMaker::get().identity("p256");
    write_bytes(dir / "content.bin", base::to_vec("content"));
    const auto openssl_sign = [&](const std::string& options) {
        const auto out = dir / "signed.der";
        EXPECT_TRUE(sh("openssl cms -sign -binary -outform DER -in " + q(dir / "content.bin") + " -signer " +
                       q(made.certificate) + " -inkey " + q(made.key) + " -out " + q(out) + " " + options));
        return read_bytes(out);
    };
    const auto no_attributes = add_timestamp_token(openssl_sign("-noattr"), token);
    EXPECT_EQ(error_text(no_attributes), "malformed data: CMS: malformed signerInfo");
    const auto ber = add_timestamp_token(openssl_sign("-stream"), token);
    EXPECT_EQ(error_text(ber), "malformed data: indefinite lengths are not allowed in DER");
    EXPECT_EQ(error_text(add_timestamp_token(der_sequence({der_oid(kDataOid), der_tlv(0xA0, der_tlv(der_tag::kSequence, ByteView()))}), token)),
              "malformed data: CMS: not SignedData");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zantorel::sign
