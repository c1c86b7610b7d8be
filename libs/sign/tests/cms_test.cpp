// CMS SignedData reading and signer checks: signatures made by `openssl cms -sign` in
// its many shapes, and hand-made structures for the corners openssl doesn't write.
#include <gtest/gtest.h>

#include <algorithm>

#include "openssl_certs.hpp"
#include "zantorel/sign/cms.hpp"

namespace zantorel::sign {
namespace {

using namespace zt_sign_test;
using base::as_bytes;

std::string error_text(const SignResult<SignedData>& read) { return read ? "" : read.error().message(); }

ByteVec with_byte_flipped(ByteVec bytes, std::size_t at) {
    bytes.at(at) ^= 0x01;
    return bytes;
}

// The position of `needle` inside `haystack`.
std::size_t find_bytes(ByteView haystack, ByteView needle) {
    const auto found = std::ranges::search(haystack, needle);
    EXPECT_FALSE(found.empty());
    return static_cast<std::size_t>(found.begin() - haystack.begin());
}

struct CmsCase {
    std::string name;
    std::string key;      // the signer's key, as CertMaker names them
    std::string options;  // to `openssl cms -sign`
    Notes parse_notes;
    Notes verify_notes;
    bool attached = false;
    bool signed_attributes = true;
    std::size_t certificates = 1;
};

const std::vector<CmsCase>& cms_cases() {
    static const std::vector<CmsCase> cases = {
        {"plain", "rsa2048", "", {}, {}},
        // Streamed DER output embeds the content even without -nodetach.
        {"stream",
         "rsa2048",
         "-stream",
         {std::string(kBerNote), std::string(kSegmentedContentNote)},
         {},
         true},
        {"nodetach-stream",
         "rsa2048",
         "-nodetach -stream",
         {std::string(kBerNote), std::string(kSegmentedContentNote)},
         {},
         true},
        {"nodetach", "ec-P-256", "-nodetach", {}, {}, true},
        {"noattr", "rsa2048", "-noattr", {}, {}, false, false},
        {"sha1", "rsa2048", "-md sha1", {}, {std::string(kSha1Note)}},
        {"sha512", "rsa2048", "-md sha512", {}, {}},
        {"sha3-256", "rsa2048", "-md sha3-256", {}, {}},
        {"ripemd160", "rsa2048", "-md ripemd160", {}, {std::string(kRipemd160Note)}},
        {"pss", "rsa2048", "-keyopt rsa_padding_mode:pss", {}, {}},
        {"pss-noattr", "rsa3072", "-noattr -keyopt rsa_padding_mode:pss -md sha384", {}, {}, false, false},
        {"P-256", "ec-P-256", "", {}, {}},
        {"P-384", "ec-P-384", "-md sha384", {}, {}},
        {"P-521", "ec-P-521", "-md sha512", {}, {}},
        {"brainpoolP256r1", "ec-brainpoolP256r1", "", {}, {}},
        {"brainpoolP384r1", "ec-brainpoolP384r1", "-md sha384", {}, {}},
        {"brainpoolP512r1", "ec-brainpoolP512r1", "-md sha512", {}, {}},
        {"certfile", "ec-P-256", "-certfile {ca}", {}, {}, false, true, 2},
        {"nocerts", "ec-P-384", "-nocerts", {}, {}, false, true, 0},
    };
    return cases;
}

class OpensslCms : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(have_openssl()) << "openssl is not installed";
        maker_ = new CertMaker("cms");
        maker_->make("ca", "ec-P-256", "/CN=CMS Test CA", "basicConstraints=critical,CA:TRUE\nkeyUsage=keyCertSign\n");
        std::ofstream(maker_->file("content.bin")) << std::string(3000, 'x') << "the signed bytes\n";
    }
    static void TearDownTestSuite() {
        delete maker_;
        maker_ = nullptr;
    }
    void SetUp() override {
        if (!maker_) GTEST_SKIP() << "openssl is not installed";
    }

    // The SignedData of `openssl cms -sign` for the case, as DER or BER bytes.
    static ByteVec sign(const CmsCase& c) {
        const std::string signer = "signer-" + c.name;
        maker_->make(signer, c.key, "/CN=" + c.name + " signer", "keyUsage=digitalSignature\n", "", "ca");
        std::string options = c.options;
        if (const auto at = options.find("{ca}"); at != std::string::npos)
            options.replace(at, 4, q(maker_->file("ca.pem")));
        const auto out = maker_->file(c.name + ".p7s");
        const std::string cmd = "openssl cms -sign -binary -outform DER -in " + q(maker_->file("content.bin")) +
                                " -signer " + q(maker_->file(signer + ".pem")) + " -inkey " +
                                q(maker_->file(signer + ".key")) + " -out " + q(out) + " " + options;
        EXPECT_TRUE(sh(cmd)) << cmd;
        return read_bytes(out);
    }

    static CertMaker* maker_;
};

CertMaker* OpensslCms::maker_ = nullptr;

TEST_F(OpensslCms, ReadsAndVerifiesWhatOpensslSigns) {
    const ByteVec content = read_bytes(maker_->file("content.bin"));
    for (const CmsCase& c : cms_cases()) {
        SCOPED_TRACE(c.name);
        const ByteVec bytes = sign(c);
        ASSERT_FALSE(bytes.empty());
        auto read = parse_signed_data(bytes);
        ASSERT_TRUE(read) << error_text(read);
        EXPECT_EQ(read->notes, c.parse_notes);
        EXPECT_EQ(read->content.has_value(), c.attached);
        if (c.attached) { EXPECT_EQ(*read->content, content); }
        EXPECT_EQ(read->signer.signed_attributes.has_value(), c.signed_attributes);
        EXPECT_TRUE(std::holds_alternative<IssuerAndSerialNumber>(read->signer.sid));

        // The certificates as openssl lists them, in the same order.
        const auto printed = run("openssl cms -cmsout -print -inform DER -in " + q(maker_->file(c.name + ".p7s")));
        ASSERT_TRUE(printed);
        std::size_t listed = 0;
        for (std::size_t at = 0; (at = printed->find("d.certificate:", at)) != std::string::npos; ++at) ++listed;
        EXPECT_EQ(read->certificates.size(), listed);
        ASSERT_EQ(read->certificates.size(), c.certificates);
        for (const Certificate& certificate : read->certificates)
            EXPECT_NE(printed->find(certificate.subject_name()), std::string::npos) << certificate.subject_name();

        const Certificate expected = maker_->certificate("signer-" + c.name);
        const Certificate* found = find_signer_certificate(*read);
        if (c.certificates == 0) {
            EXPECT_EQ(found, nullptr);
            EXPECT_FALSE(cms_signer_certificate(bytes));
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->der, expected.der);
            EXPECT_EQ(cms_signer_certificate(bytes)->der, expected.der);
        }
        EXPECT_EQ(cms_certificates(bytes).size(), c.certificates);

        const ByteVec digest = read->signer.digest_algorithm.digest({ByteView(content)});
        if (c.signed_attributes) {
            ASSERT_TRUE(read->signer.message_digest);
            EXPECT_EQ(*read->signer.message_digest, digest);
            EXPECT_EQ(read->signer.content_type, std::string(kDataOid));
            EXPECT_TRUE(read->signer.signing_time);
        }
        Notes notes;
        auto verified = verify_signer(read->signer, expected, digest, notes);
        ASSERT_TRUE(verified) << verified.error().message();
        EXPECT_TRUE(*verified);
        EXPECT_EQ(notes, c.verify_notes);

        // A flipped byte of the signature, of the signed attributes or (without them) of
        // the content digest makes the check fail.
        SignerInfo broken = read->signer;
        broken.signature = with_byte_flipped(broken.signature, broken.signature.size() / 2);
        Notes untouched;
        auto rejected = verify_signer(broken, expected, digest, untouched);
        EXPECT_TRUE(!rejected || !*rejected);
        EXPECT_TRUE(untouched.empty());
        broken = read->signer;
        ByteVec other_digest = with_byte_flipped(digest, 0);
        if (broken.signed_attributes)
            broken.signed_attributes = with_byte_flipped(*broken.signed_attributes, broken.signed_attributes->size() - 1);
        rejected = verify_signer_quiet(broken, expected, other_digest);
        ASSERT_TRUE(rejected) << rejected.error().message();
        EXPECT_FALSE(*rejected);
    }
}

TEST_F(OpensslCms, AFlippedByteInTheFileFailsAsOpensslDoes) {
    const CmsCase c{"flip", "ec-P-256", "-nodetach", {}, {}, true};
    const ByteVec bytes = sign(c);
    const Certificate signer = maker_->certificate("signer-flip");
    auto good = parse_signed_data(bytes);
    ASSERT_TRUE(good) << error_text(good);
    // A byte of the signing time inside the signed attributes.
    const std::size_t at = find_bytes(bytes, ByteView(*good->signer.signed_attributes).subspan(1)) + 30;
    const ByteVec flipped = with_byte_flipped(bytes, at);
    const auto path = maker_->file("flipped.p7s");
    write_bytes(path, flipped);
    EXPECT_FALSE(sh("openssl cms -verify -inform DER -noverify -in " + q(path) + " -out /dev/null"));
    auto read = parse_signed_data(flipped);
    ASSERT_TRUE(read) << error_text(read);
    const ByteVec digest = read->signer.digest_algorithm.digest({ByteView(*read->content)});
    auto verified = verify_signer_quiet(read->signer, signer, digest);
    ASSERT_TRUE(verified);
    EXPECT_FALSE(*verified);
}

// --- hand-made structures ----------------------------------------------------------------

ByteVec seq(std::initializer_list<ByteView> parts) { return der_sequence(parts); }
ByteVec tagged(Byte tag, std::initializer_list<ByteView> parts) {
    ByteVec contents;
    for (ByteView part : parts) contents.insert(contents.end(), part.begin(), part.end());
    return der_tlv(tag, contents);
}
ByteVec octets(ByteView bytes) { return der_tlv(der_tag::kOctetString, bytes); }
ByteVec small_int(Byte value) { return der_tlv(der_tag::kInteger, ByteVec{value}); }
ByteVec attribute(std::string_view oid, std::initializer_list<ByteView> values) {
    return seq({der_oid(oid), tagged(der_tag::kSet, values)});
}

constexpr std::string_view kSha256Oid = "2.16.840.1.101.3.4.2.1";
constexpr std::string_view kSha1Oid = "1.3.14.3.2.26";

struct SignerParts {
    ByteVec sid = seq({der_sequence({}), small_int(5)});
    ByteVec digest_algorithm = der_algorithm_identifier(kSha256Oid);
    std::optional<ByteVec> signed_attributes;  // the [0] element
    ByteVec signature_algorithm = der_algorithm_identifier("1.2.840.113549.1.1.11", der_tlv(der_tag::kNull, {}));
    ByteVec signature = octets(ByteVec(4, 0x55));
    std::optional<ByteVec> unsigned_attributes;  // the [1] element

    ByteVec encode() const {
        ByteVec contents = small_int(1);
        for (const ByteVec* part : {&sid, &digest_algorithm}) contents.insert(contents.end(), part->begin(), part->end());
        if (signed_attributes)
            contents.insert(contents.end(), signed_attributes->begin(), signed_attributes->end());
        for (const ByteVec* part : {&signature_algorithm, &signature})
            contents.insert(contents.end(), part->begin(), part->end());
        if (unsigned_attributes)
            contents.insert(contents.end(), unsigned_attributes->begin(), unsigned_attributes->end());
        return der_tlv(der_tag::kSequence, contents);
    }
};

ByteVec signed_data(std::optional<ByteVec> signer_infos, std::optional<ByteVec> certificates = std::nullopt,
                    ByteVec encapsulated = seq({der_oid(kDataOid)})) {
    ByteVec contents = small_int(1);
    const ByteVec algorithms = der_tlv(der_tag::kSet, {});
    contents.insert(contents.end(), algorithms.begin(), algorithms.end());
    contents.insert(contents.end(), encapsulated.begin(), encapsulated.end());
    if (certificates) contents.insert(contents.end(), certificates->begin(), certificates->end());
    if (signer_infos) contents.insert(contents.end(), signer_infos->begin(), signer_infos->end());
    return seq({der_oid(kSignedDataOid), tagged(der_tag::context_constructed(0), {der_tlv(der_tag::kSequence, contents)})});
}

ByteVec one_signer(const SignerParts& parts) { return tagged(der_tag::kSet, {parts.encode()}); }

TEST(CmsReader, StructuralFailuresNameWhatIsWrong) {
    SignerParts three_part_sid;
    three_part_sid.sid = seq({der_sequence({}), small_int(1), small_int(2)});
    SignerParts unknown_digest;
    unknown_digest.digest_algorithm = der_algorithm_identifier("1.2.3.4");
    SignerParts no_signature;
    no_signature.signature_algorithm = {};
    no_signature.signature = {};
    const struct {
        std::string name;
        ByteVec bytes;
        std::string error;
    } cases[] = {
        {"no signerInfos", signed_data(std::nullopt), "malformed data: CMS: no signerInfos"},
        {"empty signerInfos", signed_data(der_tlv(der_tag::kSet, {})), "malformed data: CMS: no signer"},
        {"three-part sid", signed_data(one_signer(three_part_sid)), "malformed data: CMS: issuerAndSerialNumber"},
        {"unknown digest", signed_data(one_signer(unknown_digest)), "not supported: digest 1.2.3.4"},
        {"no signatureAlgorithm", signed_data(one_signer(no_signature)), "malformed data: CMS: signatureAlgorithm"},
        {"not SignedData", seq({der_oid(kDataOid), tagged(0xA0, {octets(ByteVec{1})})}),
         "malformed data: CMS: not SignedData"},
        {"ContentInfo of one part", seq({der_oid(kSignedDataOid)}), "malformed data: CMS: ContentInfo"},
        {"no encapContentInfo",
         seq({der_oid(kSignedDataOid), tagged(0xA0, {seq({small_int(1), der_tlv(der_tag::kSet, {})})})}),
         "malformed data: CMS: encapContentInfo"},
    };
    for (const auto& c : cases) {
        auto read = parse_signed_data(c.bytes);
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.error().message(), c.error) << c.name;
    }
    EXPECT_TRUE(cms_certificates(ByteVec{0x30, 0x03, 0x02, 0x01, 0x00}).empty());
    EXPECT_FALSE(cms_signer_certificate(ByteVec{0x04, 0x00}));
}

TEST(CmsReader, LenientReadingsAndTheFieldsOfTheFirstSigner) {
    SignerParts first;
    first.sid = der_tlv(der_tag::context(0), ByteVec{1, 2, 3});
    const ByteVec attributes_contents = [] {
        ByteVec out;
        for (const ByteVec& a : {attribute("1.2.840.113549.1.9.3", {der_oid(kDataOid)}),
                                 attribute("1.2.840.113549.1.9.4", {octets(ByteVec{9, 9})}),
                                 attribute("1.2.840.113549.1.9.5", {octets(ByteVec{1})})})
            out.insert(out.end(), a.begin(), a.end());
        return out;
    }();
    // Signed attributes of indefinite length are re-encoded with a definite one.
    ByteVec indefinite = {0xA0, 0x80};
    indefinite.insert(indefinite.end(), attributes_contents.begin(), attributes_contents.end());
    indefinite.insert(indefinite.end(), {0x00, 0x00});
    first.signed_attributes = indefinite;
    first.unsigned_attributes =
        tagged(der_tag::context_constructed(1), {attribute(kTimestampTokenAttributeOid, {})});
    SignerParts second;
    second.sid = der_tlv(der_tag::context(0), ByteVec{7});
    const ByteVec signers = tagged(der_tag::kSet, {first.encode(), second.encode()});
    // Two segments of eContent, a certificate that doesn't read beside nothing else.
    const ByteVec segmented = tagged(der_tag::kConstructedOctetString, {octets(as_bytes("ab")), octets(as_bytes("cd"))});
    const ByteVec encapsulated = seq({der_oid(kDataOid), tagged(0xA0, {segmented})});
    const ByteVec certificates = tagged(0xA0, {seq({small_int(1)}), small_int(3)});
    ByteVec bytes = signed_data(signers, certificates, encapsulated);
    bytes.insert(bytes.end(), 16, 0x00);  // /Contents padding

    auto read = parse_signed_data(bytes);
    ASSERT_TRUE(read) << error_text(read);
    EXPECT_EQ(read->notes, Notes{std::string(kSegmentedContentNote)});
    EXPECT_EQ(read->content, ByteVec(as_bytes("abcd").begin(), as_bytes("abcd").end()));
    EXPECT_TRUE(read->certificates.empty());
    EXPECT_EQ(read->signer.sid, SignerIdentifier(SubjectKeyIdentifier{{1, 2, 3}}));
    ASSERT_TRUE(read->signer.signed_attributes);
    EXPECT_EQ(*read->signer.signed_attributes, der_tlv(der_tag::kSet, attributes_contents));
    EXPECT_EQ(read->signer.message_digest, (ByteVec{9, 9}));
    EXPECT_EQ(read->signer.content_type, std::string(kDataOid));
    EXPECT_EQ(read->signer.encapsulated_content_type, std::string(kDataOid));
    EXPECT_FALSE(read->signer.signing_time);
    EXPECT_TRUE(read->signer.has_timestamp_attribute);
    EXPECT_FALSE(read->signer.timestamp_token);

    // Definite signed attributes are the file's bytes with A0 changed to 31.
    SignerParts definite;
    definite.signed_attributes = der_tlv(0xA0, attributes_contents);
    auto plain = parse_signed_data(signed_data(one_signer(definite)));
    ASSERT_TRUE(plain) << error_text(plain);
    EXPECT_EQ(*plain->signer.signed_attributes, der_tlv(der_tag::kSet, attributes_contents));
    EXPECT_TRUE(plain->notes.empty());
    EXPECT_FALSE(plain->content);

    // An indefinite outer length gives the BER note once, however deep the BER goes.
    const ByteVec der = signed_data(one_signer(definite), std::nullopt, seq({der_oid(kDataOid), tagged(0xA0, {segmented})}));
    auto outer = parse_der_element(der);
    ASSERT_TRUE(outer);
    ByteVec ber = {0x30, 0x80};
    ber.insert(ber.end(), outer->contents.begin(), outer->contents.end());
    ber.insert(ber.end(), {0x00, 0x00});
    auto lenient = parse_signed_data(ber);
    ASSERT_TRUE(lenient) << error_text(lenient);
    EXPECT_EQ(lenient->notes, (Notes{std::string(kBerNote), std::string(kSegmentedContentNote)}));
}

TEST(CmsReader, SignerCertificateMatchesBySerialWithoutOneLeadingZero) {
    if (!have_openssl()) GTEST_SKIP() << "openssl is not installed";
    CertMaker maker("cms-serial");
    maker.make("s81", "ec-P-256", "/CN=Serial", "", "-set_serial 0x81");
    maker.make("s00", "ec-P-256", "/CN=Serial", "", "-set_serial 0");
    const Certificate s81 = maker.certificate("s81"), s00 = maker.certificate("s00");
    ASSERT_EQ(s81.serial, (ByteVec{0x00, 0x81}));
    const auto signed_by = [&](ByteVec serial, const Certificate& issuer_of) {
        SignedData data;
        data.certificates = {s00, s81};
        data.signer.sid = IssuerAndSerialNumber{issuer_of.issuer.der, std::move(serial)};
        const Certificate* found = find_signer_certificate(data);
        return found ? found->serial : ByteVec{0xFF};
    };
    EXPECT_EQ(signed_by({0x00, 0x81}, s81), s81.serial);
    EXPECT_EQ(signed_by({0x81}, s81), s81.serial);
    EXPECT_EQ(signed_by({0x00}, s00), s00.serial);
    EXPECT_EQ(signed_by({0x00, 0x00}, s00), s00.serial);
    EXPECT_EQ(signed_by({0x01}, s00), (ByteVec{0xFF}));
    SignedData by_key;
    by_key.certificates = {s81};
    by_key.signer.sid = SubjectKeyIdentifier{{1, 2}};
    EXPECT_EQ(find_signer_certificate(by_key), nullptr);
}

class HandSigned : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_openssl()) GTEST_SKIP() << "openssl is not installed";
    }
    CertMaker maker_{"cms-hand"};
};

// The signer's check over signed attributes that carry the content's digest; the
// signature made by `openssl pkeyutl` over the DER SET, with the digest and options
// given (none: the raw message, for Ed25519).
TEST_F(HandSigned, SignedAttributesMustBindTheContent) {
    maker_.make("rsa", "rsa2048", "/CN=RSA signer", "");
    const Certificate rsa = maker_.certificate("rsa");
    const ByteVec content = {'h', 'i'};
    const ByteVec sha1 = DigestAlgorithm(DigestAlgorithm::Sha1).digest({ByteView(content)});
    const auto signer_with = [&](std::vector<ByteVec> attributes, DigestAlgorithm made_with) {
        SignerParts parts;
        parts.digest_algorithm = der_algorithm_identifier(kSha1Oid);
        ByteVec set_contents;
        for (const ByteVec& a : attributes) set_contents.insert(set_contents.end(), a.begin(), a.end());
        const ByteVec set = der_tlv(der_tag::kSet, set_contents);
        parts.signed_attributes = der_tlv(0xA0, set_contents);
        const ByteVec hash = made_with.digest({ByteView(set)});
        const std::string md = made_with == DigestAlgorithm::Sha1 ? "sha1" : "sha256";
        parts.signature = octets(pkeyutl_sign(maker_.dir(), maker_.file("rsa.key"), hash, "-pkeyopt digest:" + md));
        auto read = parse_signed_data(signed_data(one_signer(parts)));
        EXPECT_TRUE(read) << error_text(read);
        return read ? read->signer : SignerInfo{};
    };
    const ByteVec message_digest = attribute("1.2.840.113549.1.9.4", {octets(sha1)});
    const ByteVec data_type = attribute("1.2.840.113549.1.9.3", {der_oid(kDataOid)});
    const ByteVec other_type = attribute("1.2.840.113549.1.9.3", {der_oid("1.2.840.113549.1.9.16.1.4")});

    // sha256WithRSAEncryption named, SHA-1 used: the second candidate verifies.
    Notes notes;
    auto verified = verify_signer(signer_with({data_type, message_digest}, DigestAlgorithm::Sha1), rsa, sha1, notes);
    ASSERT_TRUE(verified) << verified.error().message();
    EXPECT_TRUE(*verified);
    EXPECT_EQ(notes, (Notes{std::string(kSha1Note), std::string(kDifferentHashesNote)}));

    auto unbound = verify_signer(signer_with({data_type}, DigestAlgorithm::Sha256), rsa, sha1, notes);
    ASSERT_FALSE(unbound);
    EXPECT_EQ(unbound.error().message(), "malformed data: CMS: signed attributes without messageDigest");
    auto mistyped = verify_signer(signer_with({other_type, message_digest}, DigestAlgorithm::Sha256), rsa, sha1, notes);
    ASSERT_FALSE(mistyped);
    EXPECT_EQ(mistyped.error().message(), "malformed data: CMS: contentType does not match the content");
    EXPECT_EQ(notes.size(), 2u);
}

TEST_F(HandSigned, Ed25519SignsTheSignedAttributesThemselves) {
    maker_.make("ed", "ed25519", "/CN=Ed25519 signer", "");
    const Certificate ed = maker_.certificate("ed");
    const ByteVec content = {'o', 'k'};
    const ByteVec sha512 = DigestAlgorithm(DigestAlgorithm::Sha512).digest({ByteView(content)});
    ByteVec attributes = attribute("1.2.840.113549.1.9.3", {der_oid(kDataOid)});
    const ByteVec message_digest = attribute("1.2.840.113549.1.9.4", {octets(sha512)});
    attributes.insert(attributes.end(), message_digest.begin(), message_digest.end());
    const ByteVec set = der_tlv(der_tag::kSet, attributes);
    SignerParts parts;
    parts.sid = seq({ed.issuer.der, der_tlv(der_tag::kInteger, ed.serial)});
    parts.digest_algorithm = der_algorithm_identifier("2.16.840.1.101.3.4.2.3");
    parts.signature_algorithm = der_algorithm_identifier("1.3.101.112");
    parts.signed_attributes = der_tlv(0xA0, attributes);
    parts.signature = octets(pkeyutl_sign(maker_.dir(), maker_.file("ed.key"), set, "-rawin"));
    const ByteVec bytes = signed_data(one_signer(parts), tagged(0xA0, {ed.der}));
    const auto path = maker_.file("ed.p7s");
    write_bytes(path, bytes);
    write_bytes(maker_.file("content"), content);
    // OpenSSL 3.0 can't check Ed25519 SignedData ("invalid digest"): the structure is
    // checked with asn1parse and the signature over the attributes with pkeyutl.
    EXPECT_TRUE(sh("openssl asn1parse -inform DER -in " + q(path)));
    write_bytes(maker_.file("attributes"), set);
    write_bytes(maker_.file("ed.sig"), ByteView(parts.signature).subspan(2));
    EXPECT_TRUE(sh("openssl pkeyutl -verify -rawin -inkey " + q(maker_.file("ed.key")) + " -in " +
                   q(maker_.file("attributes")) + " -sigfile " + q(maker_.file("ed.sig"))));

    auto read = parse_signed_data(bytes);
    ASSERT_TRUE(read) << error_text(read);
    Notes notes;
    auto verified = verify_signer(read->signer, ed, sha512, notes);
    ASSERT_TRUE(verified) << verified.error().message();
    EXPECT_TRUE(*verified);
    EXPECT_TRUE(notes.empty());
    SignerInfo broken = read->signer;
    broken.signature[3] ^= 1;
    EXPECT_FALSE(*verify_signer_quiet(broken, ed, sha512));
    SignerInfo bare = read->signer;
    bare.signed_attributes.reset();
    auto refused = verify_signer_quiet(bare, ed, sha512);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "not supported: Ed25519 signature without signed attributes");
}

TEST_F(HandSigned, EcdsaWithSha3OverSignedAttributes) {
    maker_.make("ec", "ec-P-256", "/CN=SHA-3 signer", "");
    const Certificate ec = maker_.certificate("ec");
    const DigestAlgorithm sha3 = *DigestAlgorithm::from_oid("2.16.840.1.101.3.4.2.8");
    const ByteVec content = {'s', '3'};
    ByteVec attributes = attribute("1.2.840.113549.1.9.3", {der_oid(kDataOid)});
    const ByteVec message_digest = attribute("1.2.840.113549.1.9.4", {octets(sha3.digest({ByteView(content)}))});
    attributes.insert(attributes.end(), message_digest.begin(), message_digest.end());
    const ByteVec set = der_tlv(der_tag::kSet, attributes);
    SignerParts parts;
    parts.sid = seq({ec.issuer.der, der_tlv(der_tag::kInteger, ec.serial)});
    parts.digest_algorithm = der_algorithm_identifier("2.16.840.1.101.3.4.2.8");
    parts.signature_algorithm = der_algorithm_identifier("2.16.840.1.101.3.4.3.10");
    parts.signed_attributes = der_tlv(0xA0, attributes);
    parts.signature = octets(pkeyutl_sign(maker_.dir(), maker_.file("ec.key"), sha3.digest({ByteView(set)}), ""));
    const ByteVec bytes = signed_data(one_signer(parts), tagged(0xA0, {ec.der}));
    auto read = parse_signed_data(bytes);
    ASSERT_TRUE(read) << error_text(read);
    ASSERT_EQ(find_signer_certificate(*read)->der, ec.der);
    EXPECT_EQ(read->signer.signature_algorithm.digest, sha3);
    auto verified = verify_signer_quiet(read->signer, ec, {});
    ASSERT_TRUE(verified) << verified.error().message();
    EXPECT_TRUE(*verified);
    read->signer.signed_attributes->back() ^= 1;
    EXPECT_FALSE(*verify_signer_quiet(read->signer, ec, {}));
}

}  // namespace
}  // namespace zantorel::sign
