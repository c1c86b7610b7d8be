// New digital IDs: self-signed certificates checked by openssl x509 and verify, and the
// PKCS #12 files we write opened by openssl, pk12util and our own reader.
#include <gtest/gtest.h>

#include <algorithm>

#include "sign_test_util.hpp"
#include "zantorel/sign/chain.hpp"
#include "zantorel/sign/new_identity.hpp"
#include "zantorel/sign/pkcs12.hpp"

namespace zantorel::sign {
namespace {

using namespace zt_sign_test;

const DerTime kStart{2026, 12, 19, 10, 30, 0};
const ByteVec kSerial = {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};

SigningIdentity new_identity(PrivateKey key, const DerTime& start = kStart) {
    const DistinguishedName name = DistinguishedName::for_new_identity("Alice Example", "Acme", "", " de ", "alice@example.org");
    auto certificate = create_self_signed_certificate(name, key, start, 5, kSerial);
    EXPECT_TRUE(certificate) << certificate.error().message();
    return SigningIdentity{std::move(key), *certificate, {}, "Alice Example"};
}

class NewIdentities : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_openssl()) GTEST_SKIP() << "openssl is not installed";
        dir_ = temp_dir("new-identity");
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(NewIdentities, SelfSignedCertificatesPassOpenssl) {
    auto p384 = PrivateKey::from_pkcs8([] {
        const auto der = run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 | openssl pkcs8 -topk8 -nocrypt -outform DER");
        return ByteVec(der->begin(), der->end());
    }());
    ASSERT_TRUE(p384);
    const struct {
        std::string what;
        SignResult<PrivateKey> key;
        std::string signature;
    } keys[] = {
        {"P-256", PrivateKey::generate_ec(), "ecdsa-with-SHA256"},
        {"P-384", *p384, "ecdsa-with-SHA384"},
        {"RSA", PrivateKey::generate_rsa(2048), "sha256WithRSAEncryption"},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(k.key);
        const SigningIdentity identity = new_identity(*k.key);
        const Certificate& c = identity.certificate;
        EXPECT_TRUE(c.is_self_signed());
        EXPECT_EQ(c.version, 2u);
        EXPECT_EQ(c.key_usage, key_usage::kDigitalSignature | key_usage::kNonRepudiation);
        EXPECT_EQ(c.extended_key_usage, (std::vector<std::string>{"1.3.6.1.5.5.7.3.4", "1.2.840.113583.1.1.5"}));
        EXPECT_FALSE(c.is_ca);
        EXPECT_TRUE(c.unrecognized_critical_extensions.empty());
        EXPECT_EQ(c.serial, (ByteVec{0x00, 0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}));
        EXPECT_EQ(check_signer_certificate(c), std::nullopt);
        EXPECT_EQ(c.subject_name(), "Alice Example");

        const auto pem = dir_ / "id.pem";
        std::ofstream(pem) << c.to_pem();
        const auto text = run("openssl x509 -noout -text -in " + q(pem));
        ASSERT_TRUE(text);
        for (const std::string& part :
             {"Signature Algorithm: " + k.signature, std::string("X509v3 Key Usage: critical"),
              std::string("Digital Signature, Non Repudiation"), std::string("X509v3 Subject Key Identifier"),
              std::string("E-mail Protection, 1.2.840.113583.1.1.5"), std::string("C = DE, O = Acme, CN = Alice Example"),
              std::string("Not After : Dec 19 10:30:00 2031 GMT")})
            EXPECT_NE(text->find(part), std::string::npos) << part << "\n" << *text;
        EXPECT_TRUE(sh("openssl verify -CAfile " + q(pem) + " " + q(pem)));
    }
}

TEST_F(NewIdentities, ValidityDatesAndEmptyNames) {
    auto key = PrivateKey::generate_ec();
    ASSERT_TRUE(key);
    const DistinguishedName empty = DistinguishedName::for_new_identity("", " ", "", "Germany", "");
    const struct {
        DerTime start;
        DerTime end;
        std::string openssl_end;
    } cases[] = {
        {{2046, 6, 1, 0, 0, 0}, {2051, 6, 1, 0, 0, 0}, "Jun  1 00:00:00 2051 GMT"},
        {{2028, 2, 29, 12, 0, 0}, {2033, 2, 28, 12, 0, 0}, "Feb 28 12:00:00 2033 GMT"},
        {{2024, 2, 29, 12, 0, 0}, {2029, 2, 28, 12, 0, 0}, "Feb 28 12:00:00 2029 GMT"},
    };
    for (const auto& c : cases) {
        auto certificate = create_self_signed_certificate(empty, *key, c.start, 5, ByteVec{1});
        ASSERT_TRUE(certificate) << certificate.error().message();
        EXPECT_EQ(certificate->not_before, c.start);
        EXPECT_EQ(certificate->not_after, c.end);
        EXPECT_EQ(certificate->subject.der, (ByteVec{0x30, 0x00}));
        const auto pem = dir_ / "dates.pem";
        std::ofstream(pem) << certificate->to_pem();
        const auto end = run("openssl x509 -noout -enddate -in " + q(pem));
        ASSERT_TRUE(end) << c.openssl_end;
        EXPECT_EQ(*end, "notAfter=" + c.openssl_end + "\n");
    }
    // 2046 starts as UTCTime and ends as GeneralizedTime.
    auto late = create_self_signed_certificate(empty, *key, cases[0].start, 5, ByteVec{1});
    EXPECT_NE(std::ranges::search(late->tbs, der_time(cases[0].start)).begin(), late->tbs.end());
    EXPECT_EQ(der_time(cases[0].end).front(), der_tag::kGeneralizedTime);
}

TEST_F(NewIdentities, WrittenFilesOpenEverywhere) {
    auto key = PrivateKey::generate_ec();
    ASSERT_TRUE(key);
    SigningIdentity identity = new_identity(*key);
    // Two other certificates of their own names and serials.
    for (const char* other : {"Other One", "Other Two"}) {
        auto other_key = PrivateKey::generate_ec();
        ASSERT_TRUE(other_key);
        auto certificate = create_self_signed_certificate(DistinguishedName::for_new_identity(other, "", "", "", ""),
                                                          *other_key, kStart, 5, base::as_bytes(other));
        ASSERT_TRUE(certificate);
        identity.chain.push_back(*certificate);
    }

    auto written = write_pkcs12(identity, "secret pw");
    ASSERT_TRUE(written) << written.error().message();
    auto loaded = load_identity_file(*written, "secret pw");
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(loaded->certificate, identity.certificate);
    EXPECT_EQ(loaded->chain, identity.chain);
    EXPECT_EQ(loaded->name, identity.name);
    EXPECT_EQ(loaded->key.public_key(), identity.key.public_key());
    EXPECT_EQ(load_identity_file(*written, "other").error().kind(), SignError::Kind::WrongPassword);

    // Three certificate bags, attributes on the first only, its local key id the key's.
    auto bags = read_pfx_bags(*written, "secret pw");
    ASSERT_TRUE(bags);
    ASSERT_EQ(bags->size(), 4u);
    EXPECT_TRUE((*bags)[0].local_key_id);
    EXPECT_FALSE((*bags)[1].local_key_id);
    EXPECT_FALSE((*bags)[2].friendly_name);
    EXPECT_EQ((*bags)[3].kind, Pkcs12Bag::Kind::Key);
    EXPECT_EQ((*bags)[3].local_key_id, (*bags)[0].local_key_id);
    EXPECT_EQ((*bags)[3].friendly_name, "Alice Example");

    const auto path = dir_ / "ours.p12";
    write_bytes(path, *written);
    const auto info = run("openssl pkcs12 -info -nodes -passin 'pass:secret pw' -in " + q(path) + " 2>&1");
    ASSERT_TRUE(info);
    for (const char* part : {"MAC: sha256, Iteration 2048", "PBES2, PBKDF2, AES-256-CBC, Iteration 2048, PRF hmacWithSHA256",
                             "friendlyName: Alice Example", "BEGIN PRIVATE KEY"})
        EXPECT_NE(info->find(part), std::string::npos) << part << "\n" << *info;
    ASSERT_TRUE(sh("command -v pk12util")) << "pk12util is missing (scripts/install-deps installs it)";
    const auto db = dir_ / "nssdb";
    std::filesystem::create_directories(db);
    ASSERT_TRUE(sh("certutil -N -d sql:" + q(db) + " --empty-password"));
    const std::string import = "pk12util -i " + q(path) + " -d sql:" + q(db) + " -W 'secret pw'";
    EXPECT_TRUE(sh(import)) << run(import + " 2>&1").value_or("");
    const auto listed = run("certutil -L -d sql:" + q(db));
    ASSERT_TRUE(listed);
    EXPECT_NE(listed->find("Alice Example"), std::string::npos) << *listed;

    // Fresh salts each time; the empty password works too; no name, one attribute.
    auto again = write_pkcs12(identity, "secret pw");
    EXPECT_NE(*again, *written);
    EXPECT_TRUE(load_identity_file(*again, "secret pw"));
    identity.name.reset();
    auto unnamed = write_pkcs12(identity, "");
    ASSERT_TRUE(unnamed);
    auto read = load_identity_file(*unnamed, "");
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->name, std::nullopt);
    write_bytes(path, *unnamed);
    EXPECT_TRUE(sh("openssl pkcs12 -info -nodes -passin pass: -in " + q(path)));
}

}  // namespace
}  // namespace zantorel::sign
