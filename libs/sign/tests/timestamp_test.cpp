// RFC 3161 tokens and responses made by `openssl ts -reply` from our requests, checked
// against `openssl ts -verify`, and the request encoding read back by `openssl ts -query`.
#include <gtest/gtest.h>

#include <algorithm>

#include "openssl_certs.hpp"
#include "zantorel/sign/timestamp.hpp"

namespace zantorel::sign {
namespace {

using namespace zt_sign_test;

const DigestAlgorithm kSha256 = DigestAlgorithm::Sha256;

std::string message_of(const SignResult<TimestampInfo>& result) { return result ? "" : result.error().message(); }

class OpensslTsa : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(have_openssl()) << "openssl is not installed";
        maker_ = new CertMaker("tsa");
        maker_->make("ca", "ec-P-256", "/CN=TSA Root", "basicConstraints=critical,CA:TRUE\nkeyUsage=keyCertSign\n");
        maker_->make("tsa", "rsa2048", "/CN=Test TSA",
                     "keyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n", "", "ca");
        maker_->make("plain", "ec-P-384", "/CN=Not a TSA", "keyUsage=critical,digitalSignature\n", "", "ca");
        write_config("tsa");
        write_config("plain");
    }
    static void TearDownTestSuite() {
        delete maker_;
        maker_ = nullptr;
    }
    void SetUp() override {
        if (!maker_) GTEST_SKIP() << "openssl is not installed";
    }

    // A ts configuration that signs with SIGNER's certificate and key.
    static void write_config(const std::string& signer) {
        std::ofstream(maker_->file(signer + ".serial")) << "C3\n";
        std::ofstream(maker_->file(signer + ".cnf"))
            << "[tsa]\ndefault_tsa=tsa_config\n[tsa_config]\n"
            << "serial=" << maker_->file(signer + ".serial").string() << "\n"
            << "signer_cert=" << maker_->file(signer + ".pem").string() << "\n"
            << "certs=" << maker_->file("ca.pem").string() << "\n"
            << "signer_key=" << maker_->file(signer + ".key").string() << "\n"
            << "signer_digest=sha256\ndefault_policy=1.2.3.4.1\nother_policies=1.2.3.4.5\n"
            << "digests=sha1,sha256,sha384,sha512\naccuracy=secs:1\nordering=yes\ness_cert_id_chain=no\n";
    }

    // `openssl ts -reply` to the request bytes; the response's DER, or empty.
    static ByteVec reply(ByteView request, const std::string& options = "", const std::string& signer = "tsa") {
        const auto tsq = maker_->file("request.tsq"), tsr = maker_->file("response.tsr");
        write_bytes(tsq, request);
        std::filesystem::remove(tsr);
        const std::string cmd = "openssl ts -reply -config " + q(maker_->file(signer + ".cnf")) + " -queryfile " +
                                q(tsq) + " -out " + q(tsr) + " " + options;
        if (!sh(cmd)) return {};
        return read_bytes(tsr);
    }

    // The token inside a response, as `openssl ts -reply -token_out` writes it.
    static ByteVec token_of(ByteView response) {
        const auto tsr = maker_->file("token-in.tsr"), tok = maker_->file("token.der");
        write_bytes(tsr, response);
        EXPECT_TRUE(sh("openssl ts -reply -in " + q(tsr) + " -token_out -out " + q(tok)));
        return read_bytes(tok);
    }

    static bool openssl_verifies(ByteView response, ByteView digest) {
        const auto tsr = maker_->file("verify.tsr");
        write_bytes(tsr, response);
        return sh("openssl ts -verify -in " + q(tsr) + " -digest " + tohex(digest) + " -CAfile " +
                  q(maker_->file("ca.pem")) + " -untrusted " + q(maker_->file("tsa.pem")));
    }

    static CertMaker* maker_;
};

CertMaker* OpensslTsa::maker_ = nullptr;

TEST_F(OpensslTsa, GrantedResponsesAgreeWithOpenssl) {
    const ByteVec message = {'s', 'i', 'g', 'n', 'a', 't', 'u', 'r', 'e'};
    for (const DigestAlgorithm algorithm : {DigestAlgorithm(DigestAlgorithm::Sha256), DigestAlgorithm(DigestAlgorithm::Sha1),
                                            DigestAlgorithm(DigestAlgorithm::Sha512)}) {
        SCOPED_TRACE(std::string(algorithm.name()));
        const ByteVec digest = algorithm.digest({ByteView(message)});
        auto request = new_timestamp_request(algorithm, digest);
        ASSERT_TRUE(request);
        request->nonce = 0x1234567890;
        auto encoded = encode_timestamp_request(*request);
        ASSERT_TRUE(encoded);
        const ByteVec response = reply(*encoded);
        ASSERT_FALSE(response.empty());
        EXPECT_TRUE(openssl_verifies(response, digest));

        auto info = read_timestamp_response(response, *request);
        ASSERT_TRUE(info) << message_of(info);
        EXPECT_EQ(info->imprint_algorithm, algorithm);
        EXPECT_EQ(info->imprint_digest, digest);
        EXPECT_EQ(info->policy, "1.2.3.4.1");
        EXPECT_GE(info->generation_time.year, 2024u);
        EXPECT_EQ(info->token, token_of(response));

        auto alone = verify_timestamp_token(info->token);
        ASSERT_TRUE(alone) << message_of(alone);
        EXPECT_EQ(alone->serial, info->serial);
        EXPECT_EQ(cms_signer_certificate(info->token)->subject_name(), "Test TSA");

        // Another digest, or the same bytes under another algorithm's name.
        TimestampRequest other = *request;
        other.digest[0] ^= 1;
        auto mismatch = read_timestamp_response(response, other);
        ASSERT_FALSE(mismatch);
        EXPECT_EQ(mismatch.error().message(), "malformed data: message imprint does not match the requested digest");
        other = *request;
        other.digest_algorithm = algorithm == DigestAlgorithm::Sha256 ? DigestAlgorithm::Sha3_256 : DigestAlgorithm::Sha256;
        EXPECT_FALSE(read_timestamp_response(response, other));
    }
}

TEST_F(OpensslTsa, PolicyAndSerialAsTheAuthorityWrites) {
    const ByteVec digest = kSha256.digest({base::as_bytes("policy")});
    auto request = new_timestamp_request(kSha256, digest);
    ASSERT_TRUE(request);
    request->policy = "1.2.3.4.5";
    request->cert_req = true;
    auto encoded = encode_timestamp_request(*request);
    ASSERT_TRUE(encoded);
    std::ofstream(maker_->file("tsa.serial")) << "C2\n";  // the last one given
    const ByteVec response = reply(*encoded);
    auto info = read_timestamp_response(response, *request);
    ASSERT_TRUE(info) << message_of(info);
    EXPECT_EQ(info->policy, "1.2.3.4.5");
    EXPECT_EQ(info->serial, ByteVec{0xC3});

    // The same token under grantedWithMods is accepted.
    ByteVec with_mods = response;
    const ByteVec granted = unhex("3003020100");
    const auto status = std::ranges::search(with_mods, granted).begin();
    ASSERT_NE(status, with_mods.end());
    status[4] = 0x01;
    auto modified = read_timestamp_response(with_mods, *request);
    EXPECT_TRUE(modified) << message_of(modified);
}

TEST_F(OpensslTsa, RefusedAndUntrustworthyAnswers) {
    const ByteVec digest = kSha256.digest({base::as_bytes("refused")});
    auto request = new_timestamp_request(kSha256, digest);
    ASSERT_TRUE(request);
    // A policy the authority doesn't offer is refused with status 2.
    request->policy = "1.2.3.9";
    auto refused = read_timestamp_response(reply(*encode_timestamp_request(*request)), *request);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "malformed data: TSA rejected the request (status 2)");

    // A token signed by a certificate without the time-stamping purpose. openssl ts
    // -reply refuses such a signer, so its token is remade here by openssl cms.
    request->policy.reset();
    const ByteVec good = token_of(reply(*encode_timestamp_request(*request)));
    auto signed_data = parse_signed_data(good);
    ASSERT_TRUE(signed_data);
    write_bytes(maker_->file("tstinfo.der"), *signed_data->content);
    const auto forged = maker_->file("forged.der");
    ASSERT_TRUE(sh("openssl cms -sign -binary -nodetach -outform DER -econtent_type id-smime-ct-TSTInfo -in " +
                   q(maker_->file("tstinfo.der")) + " -signer " + q(maker_->file("plain.pem")) + " -inkey " +
                   q(maker_->file("plain.key")) + " -out " + q(forged)));
    auto plain = verify_timestamp_token(read_bytes(forged));
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().message(), "malformed data: TSA certificate is not issued for time-stamping");

    // The same without the TSA's certificate inside.
    ASSERT_TRUE(sh("openssl cms -sign -binary -nodetach -nocerts -outform DER -econtent_type id-smime-ct-TSTInfo -in " +
                   q(maker_->file("tstinfo.der")) + " -signer " + q(maker_->file("tsa.pem")) + " -inkey " +
                   q(maker_->file("tsa.key")) + " -out " + q(forged)));
    auto missing = verify_timestamp_token(read_bytes(forged));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "malformed data: TSA certificate is missing");

    // With it, and signed under SHA-1: valid, and no note comes of it.
    ASSERT_TRUE(sh("openssl cms -sign -binary -nodetach -md sha1 -outform DER -econtent_type id-smime-ct-TSTInfo -in " +
                   q(maker_->file("tstinfo.der")) + " -signer " + q(maker_->file("tsa.pem")) + " -inkey " +
                   q(maker_->file("tsa.key")) + " -out " + q(forged)));
    auto sha1 = verify_timestamp_token(read_bytes(forged));
    EXPECT_TRUE(sha1) << message_of(sha1);

    // A flipped byte of the signature value.
    ByteVec flipped = good;
    const ByteView signature = signed_data->signer.signature;
    const auto at = std::ranges::search(flipped, signature).begin() - flipped.begin();
    flipped[static_cast<std::size_t>(at) + 10] ^= 1;
    auto bad = verify_timestamp_token(flipped);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "malformed data: TSA signature is invalid");
}

TEST_F(OpensslTsa, OpensslReadsOurRequest) {
    const ByteVec digest = kSha256.digest({base::as_bytes("query")});
    auto request = new_timestamp_request(kSha256, digest);
    ASSERT_TRUE(request);
    request->nonce = 255;
    request->policy = "1.2.3.4.5";
    const auto tsq = maker_->file("ours.tsq");
    write_bytes(tsq, *encode_timestamp_request(*request));
    const auto text = run("openssl ts -query -in " + q(tsq) + " -text");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Hash Algorithm: sha256"), std::string::npos) << *text;
    EXPECT_NE(text->find("Policy OID: 1.2.3.4.5"), std::string::npos) << *text;
    EXPECT_NE(text->find("Nonce: 0xFF"), std::string::npos) << *text;
    EXPECT_NE(text->find("Certificate required: yes"), std::string::npos) << *text;
}

TEST(TimestampRequest, EncodingAndLimits) {
    const ByteVec digest(32, 0xAB);
    EXPECT_EQ(new_timestamp_request(kSha256, ByteVec(20)).error().message(),
              "malformed data: RFC 3161 imprint length does not match its digest algorithm");
    auto request = new_timestamp_request(kSha256, digest);
    ASSERT_TRUE(request);
    const ByteVec imprint = der_sequence({der_algorithm_identifier(kSha256.oid()), der_tlv(der_tag::kOctetString, digest)});
    EXPECT_EQ(*encode_timestamp_request(*request),
              der_sequence({unhex("020101"), imprint, unhex("0101ff")}));
    request->cert_req = false;
    for (const auto& [nonce, written] : {std::pair<std::uint64_t, std::string>{255, "020200ff"}, {1, "020101"},
                                         {0xFFFFFFFFFFFFFFFF, "020900ffffffffffffffff"}}) {
        request->nonce = nonce;
        EXPECT_EQ(*encode_timestamp_request(*request), der_sequence({unhex("020101"), imprint, unhex(written)}));
    }
    request->policy = "not an oid";
    EXPECT_FALSE(encode_timestamp_request(*request));

    EXPECT_EQ(verify_timestamp_token({}).error().message(), "malformed data: token is empty or exceeds the 2 MiB limit");
    EXPECT_EQ(verify_timestamp_token(ByteVec(kMaxTimestampTokenBytes + 1)).error().message(),
              "malformed data: token is empty or exceeds the 2 MiB limit");
    // Exactly at the limit the bytes are read (and found not to be CMS).
    EXPECT_NE(verify_timestamp_token(ByteVec(kMaxTimestampTokenBytes)).error().message(),
              "malformed data: token is empty or exceeds the 2 MiB limit");
    EXPECT_EQ(read_timestamp_response(ByteVec(kMaxTimestampResponseBytes + 1), *request).error().message(),
              "malformed data: response is empty or exceeds the 4 MiB limit");
    const struct {
        ByteVec response;
        std::string error;
    } answers[] = {
        {der_sequence({}), "malformed data: missing status"},
        {der_sequence({der_sequence({})}), "malformed data: missing status value"},
        {der_sequence({der_sequence({unhex("020101")})}), "malformed data: granted response has no time-stamp token"},
        {der_sequence({der_sequence({unhex("020105")})}), "malformed data: TSA rejected the request (status 5)"},
    };
    for (const auto& a : answers) EXPECT_EQ(read_timestamp_response(a.response, *request).error().message(), a.error);
    EXPECT_EQ(imprint_algorithm_from_oid("1.2.3").error().message(), "malformed data: unsupported imprint digest algorithm");
}

// Hand-made TSTInfo contents inside a token that need never be signed: their reading
// fails before the signature is looked at.
TEST(TimestampToken, TstInfoFieldsInOrder) {
    const ByteVec tst_type = der_oid(kTstInfoOid);
    const ByteVec imprint = der_sequence({der_algorithm_identifier(kSha256.oid()), der_tlv(der_tag::kOctetString, ByteVec(32))});
    const auto token_with = [&](ByteVec tst_info, bool content_type_attribute) {
        const ByteVec digest = kSha256.digest({ByteView(tst_info)});
        ByteVec attributes = der_sequence({der_oid("1.2.840.113549.1.9.4"), der_tlv(der_tag::kSet, der_tlv(der_tag::kOctetString, digest))});
        if (content_type_attribute) {
            const ByteVec type = der_sequence({der_oid("1.2.840.113549.1.9.3"), der_tlv(der_tag::kSet, tst_type)});
            attributes.insert(attributes.begin(), type.begin(), type.end());
        }
        const ByteVec signer = der_sequence({unhex("020101"), der_tlv(0x80, ByteVec{1}), der_algorithm_identifier(kSha256.oid()),
                                             der_tlv(0xA0, attributes), der_algorithm_identifier("1.2.840.113549.1.1.1"),
                                             der_tlv(der_tag::kOctetString, ByteVec{1})});
        const ByteVec encapsulated = der_sequence({tst_type, der_tlv(0xA0, der_tlv(der_tag::kOctetString, tst_info))});
        const ByteVec data = der_sequence({unhex("020103"), der_tlv(der_tag::kSet, {}), encapsulated, der_tlv(der_tag::kSet, signer)});
        return der_sequence({der_oid(kSignedDataOid), der_tlv(0xA0, data)});
    };
    const ByteVec policy = der_oid("1.2.3");
    const ByteVec serial = unhex("020100");
    const struct {
        ByteVec tst_info;
        bool content_type = true;
        std::string error;
    } cases[] = {
        {der_sequence({unhex("020101")}), true, "malformed data: TSTInfo has no policy"},
        {der_sequence({unhex("020101"), policy}), true, "malformed data: TSTInfo has no message imprint"},
        {der_sequence({unhex("020101"), policy, imprint}), true, "malformed data: TSTInfo has no serial number"},
        {der_sequence({unhex("020101"), policy, imprint, serial}), true, "malformed data: TSTInfo has no generation time"},
        {der_sequence({unhex("020101"), policy, der_sequence({der_algorithm_identifier("1.2.3")})}), true,
         "malformed data: unsupported imprint digest algorithm"},
        {der_sequence({unhex("020101"), policy, der_sequence({der_algorithm_identifier(kSha256.oid())})}), true,
         "malformed data: message imprint has no digest"},
        {der_sequence({unhex("020101"), policy, imprint, serial, der_time({2025, 1, 2, 3, 4, 5})}), true,
         "malformed data: TSA certificate is missing"},
        {der_sequence({unhex("020101"), policy, imprint, serial, der_time({2025, 1, 2, 3, 4, 5})}), false,
         "malformed data: token content is not TSTInfo"},
    };
    for (const auto& c : cases) {
        auto read = verify_timestamp_token(token_with(c.tst_info, c.content_type));
        ASSERT_FALSE(read) << c.error;
        EXPECT_EQ(read.error().message(), c.error);
    }
}

}  // namespace
}  // namespace zantorel::sign
