// PKCS #12 files from openssl, certtool and pk12util loaded as identities, and the
// password-based cryptography under them.
#include <gtest/gtest.h>

#include "openssl_certs.hpp"
#include "zantorel/base/base64.hpp"
#include "zantorel/crypt/aes_cbc.hpp"
#include "zantorel/sign/identity.hpp"
#include "zantorel/sign/pkcs12.hpp"

namespace zantorel::sign {
namespace {

using namespace zt_sign_test;

std::string error_of(const SignResult<SigningIdentity>& loaded) { return loaded ? "" : loaded.error().message(); }

class Pkcs12Files : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(have_openssl()) << "openssl is not installed";
        maker_ = new CertMaker("pkcs12");
        maker_->make("ca", "ec-P-384", "/CN=P12 Root", "basicConstraints=critical,CA:TRUE\nkeyUsage=keyCertSign\n");
        maker_->make("rsa", "rsa2048", "/CN=RSA holder", "keyUsage=digitalSignature\n", "", "ca");
        maker_->make("ec", "ec-P-256", "/CN=EC holder", "keyUsage=digitalSignature\n", "", "ca");
    }
    static void TearDownTestSuite() {
        delete maker_;
        maker_ = nullptr;
    }
    void SetUp() override {
        if (!maker_) GTEST_SKIP() << "openssl is not installed";
    }

    // `openssl pkcs12 -export` of the holder with the CA, password "pw"; the DER bytes.
    static ByteVec export_p12(const std::string& holder, const std::string& options, const std::string& name = "Holder") {
        const auto out = maker_->file("out.p12");
        std::filesystem::remove(out);
        const std::string cmd = "openssl pkcs12 -export -passout pass:pw -in " + q(maker_->file(holder + ".pem")) +
                                " -inkey " + q(maker_->file(holder + ".key")) + " -certfile " +
                                q(maker_->file("ca.pem")) + " -name '" + name + "' -out " + q(out) + " " + options;
        EXPECT_TRUE(sh(cmd)) << cmd;
        return read_bytes(out);
    }

    // The identity must be what `openssl pkcs12 -nodes` shows of the same file.
    // `der` is the file as openssl reads it, when `file` is armoured.
    static void expect_identity(const ByteVec& file, const std::string& holder, const std::optional<std::string>& name,
                                const std::string& what, const ByteVec* der = nullptr) {
        auto loaded = load_identity_file(file, "pw");
        ASSERT_TRUE(loaded) << what << ": " << error_of(loaded);
        const auto path = maker_->file("check.p12");
        write_bytes(path, der ? *der : file);
        const auto shown = run("openssl pkcs12 -legacy -nodes -passin pass:pw -in " + q(path) + " 2>/dev/null");
        ASSERT_TRUE(shown) << what;
        const Certificate expected = maker_->certificate(holder);
        EXPECT_EQ(loaded->certificate.der, expected.der) << what;
        EXPECT_EQ(loaded->key.public_key(), expected.public_key) << what;
        EXPECT_NE(shown->find(loaded->certificate.to_pem()), std::string::npos) << what;
        ASSERT_EQ(loaded->chain.size(), 1u) << what;
        EXPECT_EQ(loaded->chain[0].der, maker_->certificate("ca").der) << what;
        EXPECT_EQ(loaded->name, name) << what;
        if (name && *name == "Holder") { EXPECT_NE(shown->find("friendlyName: " + *name), std::string::npos) << what; }
        // The key openssl prints is the key we signed with.
        write_bytes(maker_->file("shown.pem"), base::as_bytes(*shown));
        const auto pub = run("openssl pkey -in " + q(maker_->file("shown.pem")) + " -pubout -outform DER");
        ASSERT_TRUE(pub) << what;
        EXPECT_EQ(*pub, std::string(base::as_chars(ByteView(expected.public_key.to_spki())))) << what;

        auto wrong = load_identity_file(file, "not the password");
        ASSERT_FALSE(wrong) << what;
        EXPECT_EQ(wrong.error().kind(), SignError::Kind::WrongPassword) << what;
    }

    static CertMaker* maker_;
};

CertMaker* Pkcs12Files::maker_ = nullptr;

TEST_F(Pkcs12Files, OpensslExportsInEveryScheme) {
    const struct {
        std::string options;
        std::string holder = "rsa";
    } cases[] = {
        {""},
        {"-legacy"},
        {"-keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES"},
        {"-keypbe PBE-SHA1-2DES -certpbe PBE-SHA1-RC2-128 -legacy"},
        {"-keypbe PBE-SHA1-RC2-40 -certpbe PBE-SHA1-RC2-40 -legacy", "ec"},
        {"-keypbe AES-128-CBC -certpbe AES-192-CBC", "ec"},
        {"-keypbe AES-256-CBC -certpbe DES-EDE3-CBC"},
        {"-keypbe NONE -certpbe NONE"},
        {"-nomac"},
        {"-macalg sha512 -iter 10"},
        {"-macalg sha1 -iter 1"},
    };
    for (const auto& c : cases) expect_identity(export_p12(c.holder, c.options), c.holder, "Holder", c.options);
    expect_identity(export_p12("ec", "", "Zoë Müller – 签名"), "ec", "Zoë Müller – 签名", "non-ASCII name");
}

// Without a MAC, a wrong password shows only in what it decrypts to; about one wrong password in 256 decrypts
// the certificates or the key to noise that ends in valid padding, and that is still the wrong password.
TEST_F(Pkcs12Files, WithoutAMacEveryWrongPasswordIsSaidSo) {
    for (const std::string options : {"-iter 1 -nomac", "-iter 1 -nomac -certpbe AES-256-CBC"}) {
        const ByteVec file = export_p12("ec", options);
        for (int i = 0; i < 1500; ++i) {
            auto wrong = load_identity_file(file, "wrong " + std::to_string(i));
            ASSERT_FALSE(wrong) << options << ", try " << i;
            ASSERT_EQ(wrong.error().kind(), SignError::Kind::WrongPassword) << options << ", try " << i << ": "
                                                                            << wrong.error().message();
        }
    }
}

TEST_F(Pkcs12Files, ArmouredBase64AndTrailingWhitespace) {
    // -iter 10 ends the file with the count 0x0A, which must not be cut off.
    const ByteVec der = export_p12("rsa", "-iter 10");
    ASSERT_EQ(der.back(), 0x0A);
    const std::string base64 = base::encode_base64(std::string_view(base::as_chars(ByteView(der))));
    std::string lines;
    for (std::size_t at = 0; at < base64.size(); at += 64) lines += base64.substr(at, 64) + "\r\n";
    ByteVec with_newline = der;
    with_newline.insert(with_newline.end(), {'\r', '\n', ' '});
    const struct {
        std::string what;
        ByteVec bytes;
    } forms[] = {
        {"DER", der},
        {"DER and a line break", with_newline},
        {"PEM PKCS12", [&] {
             const std::string t = "-----BEGIN PKCS12-----\n" + lines + "-----END PKCS12-----\n";
             return ByteVec(t.begin(), t.end());
         }()},
        {"PEM other label", [&] {
             const std::string t = "\n-----BEGIN ENCRYPTED PRIVATE KEY-----\n" + lines + "-----END X-----\ntrailer";
             return ByteVec(t.begin(), t.end());
         }()},
        {"Base64 one line", ByteVec(base64.begin(), base64.end())},
        {"Base64 lines", ByteVec(lines.begin(), lines.end())},
    };
    for (const auto& form : forms) expect_identity(form.bytes, "rsa", "Holder", form.what, &der);

    const struct {
        std::string text;
        std::string error;
    } broken[] = {
        {"-----BEGINX\nAAAA\n-----END X-----\n", "malformed data: PKCS #12: PEM file has no BEGIN marker"},
        {"-----BEGIN X-----", "malformed data: PKCS #12: PEM file has no END marker"},
        {"-----BEGIN X-----\n \r\n-----END X-----\n", "malformed data: PKCS #12: PEM file has an empty body"},
        {"QUJD\nRA", "malformed data: PKCS #12: base64: Invalid padding"},
        {"QUJDR", "malformed data: PKCS #12: base64: Invalid input length: 5"},
        {"-----BEGIN X-----\nQUJ*\n-----END X-----\n", "malformed data: PKCS #12: base64: Invalid symbol 42, offset 3."},
        {"QUJ*", "malformed data: PKCS #12: not a PKCS #12 file: "},
        {"QR==", "malformed data: PKCS #12: base64: Invalid last symbol 82, offset 1."},
        {"", "malformed data: PKCS #12: not a PKCS #12 file: "},
    };
    for (const auto& b : broken) {
        auto loaded = load_identity_file(base::as_bytes(b.text), "pw");
        ASSERT_FALSE(loaded) << b.text;
        EXPECT_TRUE(loaded.error().message().starts_with(b.error)) << b.text << " -> " << loaded.error().message();
    }
    // A PEM certificate is not an identity.
    auto certificate = load_identity_file(read_bytes(maker_->file("rsa.pem")), "pw");
    ASSERT_FALSE(certificate);
    EXPECT_NE(certificate.error().kind(), SignError::Kind::WrongPassword) << certificate.error().message();
}

TEST_F(Pkcs12Files, OtherToolsAndFileShapes) {
    // certtool writes its own layout.
    const auto certtool_out = maker_->file("certtool.p12");
    ASSERT_TRUE(sh("command -v certtool")) << "certtool is missing (scripts/install-deps installs it)";
    ASSERT_TRUE(sh("certtool --load-privkey " + q(maker_->file("ec.key")) + " --load-certificate " +
                   q(maker_->file("ec.pem")) + " --load-ca-certificate " + q(maker_->file("ca.pem")) +
                   " --to-p12 --outder --p12-name Holder --password pw --outfile " + q(certtool_out)));
    auto from_certtool = load_identity_file(read_bytes(certtool_out), "pw");
    ASSERT_TRUE(from_certtool) << error_of(from_certtool);
    EXPECT_EQ(from_certtool->certificate.der, maker_->certificate("ec").der);
    EXPECT_EQ(from_certtool->name, "Holder");
    // pk12util exports from an NSS database what openssl made.
    ASSERT_TRUE(sh("command -v pk12util")) << "pk12util is missing (scripts/install-deps installs it)";
    const auto db = maker_->file("nssdb");
    std::filesystem::create_directories(db);
    write_bytes(maker_->file("in.p12"), export_p12("rsa", "-keypbe AES-256-CBC -certpbe AES-256-CBC"));
    const auto out = maker_->file("nss.p12");
    ASSERT_TRUE(sh("certutil -N -d sql:" + q(db) + " --empty-password"));
    ASSERT_TRUE(sh("pk12util -i " + q(maker_->file("in.p12")) + " -d sql:" + q(db) + " -W pw"));
    ASSERT_TRUE(sh("pk12util -o " + q(out) + " -n Holder -d sql:" + q(db) + " -W pw"));
    auto from_nss = load_identity_file(read_bytes(out), "pw");
    ASSERT_TRUE(from_nss) << error_of(from_nss);
    EXPECT_EQ(from_nss->certificate.der, maker_->certificate("rsa").der);

    // Two keys: the first is used, the second key's certificate is in the chain. With
    // local key ids missing the signer is the certificate of the key.
    const auto two = maker_->file("two.pem");
    std::ofstream(two) << read_text(maker_->file("ca.pem")) << read_text(maker_->file("ec.pem"))
                       << read_text(maker_->file("rsa.pem")) << read_text(maker_->file("rsa.key"))
                       << read_text(maker_->file("ec.key"));
    ASSERT_TRUE(sh("openssl pkcs12 -export -passout pass:pw -nomac -keypbe NONE -certpbe NONE -in " + q(two) +
                   " -nokeys -out " + q(maker_->file("certs.p12"))));
    ASSERT_TRUE(sh("openssl pkcs12 -export -passout pass:pw -in " + q(maker_->file("rsa.pem")) + " -inkey " +
                   q(maker_->file("rsa.key")) + " -certfile " + q(two) + " -out " + q(maker_->file("two.p12"))));
    auto loaded = load_identity_file(read_bytes(maker_->file("two.p12")), "pw");
    ASSERT_TRUE(loaded) << error_of(loaded);
    EXPECT_EQ(loaded->certificate.der, maker_->certificate("rsa").der);
    // The CA, the EC holder and the signer's second copy from -certfile, in file order.
    EXPECT_EQ(loaded->chain.size(), 3u);

    auto no_key = load_identity_file(read_bytes(maker_->file("certs.p12")), "pw");
    ASSERT_FALSE(no_key);
    EXPECT_EQ(no_key.error().message(), "malformed data: PKCS #12: no private key");
}

TEST_F(Pkcs12Files, IterationBudgetIsSharedByTheFile) {
    const ByteVec file = export_p12("ec", "-iter 3000");
    // MAC, certificate encryption and key encryption: 9,000 iterations in all.
    IterationBudget enough(9000);
    EXPECT_TRUE(read_pfx_bags(file, "pw", enough));
    IterationBudget short_of_it(8999);
    auto refused = read_pfx_bags(file, "pw", short_of_it);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "not supported: PKCS #12 files needing more than 10000000 key-derivation iterations");
    // The legacy schemes derive key and IV separately: 3,000 more.
    IterationBudget legacy(11999);
    EXPECT_FALSE(read_pfx_bags(export_p12("ec", "-iter 3000 -legacy"), "pw", legacy));
}

TEST_F(Pkcs12Files, OurEncryptedKeyOpensInOpenssl) {
    const ByteVec pkcs8 = [] {
        const auto der = run("openssl pkcs8 -topk8 -nocrypt -in " + q(maker_->file("ec.key")) + " -outform DER");
        return ByteVec(der->begin(), der->end());
    }();
    auto encrypted = pbes2_encrypt("pässword", pkcs8);
    ASSERT_TRUE(encrypted);
    const auto path = maker_->file("ours.p8");
    write_bytes(path, *encrypted);
    const auto decrypted = run("openssl pkey -inform DER -in " + q(path) +
                               " -passin pass:pässword | openssl pkcs8 -topk8 -nocrypt -outform DER");
    ASSERT_TRUE(decrypted);
    EXPECT_EQ(ByteVec(decrypted->begin(), decrypted->end()), pkcs8);
    const auto structure = run("openssl asn1parse -inform DER -in " + q(path));
    ASSERT_TRUE(structure);
    for (const char* part : {"PBES2", "PBKDF2", "hmacWithSHA256", "aes-256-cbc", ":0800"})
        EXPECT_NE(structure->find(part), std::string::npos) << part << "\n" << *structure;

    // And back through our reader: the AlgorithmIdentifier, the password, the ciphertext.
    auto element = parse_der_element(*encrypted);
    ASSERT_TRUE(element);
    auto parts = read_children(*element);
    ASSERT_TRUE(parts);
    IterationBudget budget;
    auto plain = pbe_decrypt((*parts)[0], "pässword", (*parts)[1].contents, budget);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->copy(), pkcs8);
    IterationBudget again;
    EXPECT_EQ(pbe_decrypt((*parts)[0], "password", (*parts)[1].contents, again).error().kind(),
              SignError::Kind::WrongPassword);
    auto second = pbes2_encrypt("pässword", pkcs8);
    EXPECT_NE(*second, *encrypted);
}

TEST(PasswordBasedEncryption, PasswordFormsAndDerivations) {
    EXPECT_EQ(pkcs12_password_bytes("ab").copy(), unhex("006100620000"));
    EXPECT_EQ(pkcs12_password_bytes("").copy(), unhex("0000"));
    EXPECT_EQ(pkcs12_password_bytes("\xF0\x9F\x98\x80").copy(), unhex("d83dde000000"));

    const ByteVec salt = unhex("0a58cf64530d823f");
    const auto password = pkcs12_password_bytes("smeg");
    // The published test vectors of the derivation (key and IV for "smeg").
    EXPECT_EQ(tohex(pkcs12_kdf(DigestAlgorithm::Sha1, password.view(), salt, 1, 1, 24)->view()),
              "8aaae6297b6cb04642ab5b077851284eb7128f1a2a7fbca3");
    EXPECT_EQ(tohex(pkcs12_kdf(DigestAlgorithm::Sha1, password.view(), salt, 2, 1, 8)->view()), "79993dfe048d3b76");
    EXPECT_EQ(pkcs12_kdf(DigestAlgorithm::Sha256, password.view(), salt, 3, 0, 32)->copy(),
              pkcs12_kdf(DigestAlgorithm::Sha256, password.view(), salt, 3, 1, 32)->copy());
    EXPECT_EQ(pbkdf2_derive(DigestAlgorithm::Sha256, base::as_bytes("pw"), salt, 0, 32)->copy(),
              pbkdf2_derive(DigestAlgorithm::Sha256, base::as_bytes("pw"), salt, 1, 32)->copy());
    // A 66-byte password form is repeated to two SHA-1 blocks; a long output needs
    // several rounds of the block update.
    const auto long_password = pkcs12_password_bytes(std::string(32, 'x'));
    ASSERT_EQ(long_password.size(), 66u);
    EXPECT_EQ(pkcs12_kdf(DigestAlgorithm::Sha1, long_password.view(), ByteVec(20, 7), 1, 2, 100)->size(), 100u);
}

TEST(PasswordBasedEncryption, DecryptionFailuresReadAsTheWrongPassword) {
    const ByteVec key(16, 1), iv(16, 2);
    EXPECT_EQ(cbc_decrypt(CipherKind::Aes128, key, iv, {}).error().kind(), SignError::Kind::WrongPassword);
    EXPECT_EQ(cbc_decrypt(CipherKind::Aes128, key, iv, ByteVec(17)).error().kind(), SignError::Kind::WrongPassword);
    EXPECT_EQ(cbc_decrypt(CipherKind::Aes128, ByteVec(15), iv, ByteVec(16)).error().kind(),
              SignError::Kind::WrongPassword);
    for (const ByteVec& tail : {unhex("00"), unhex("11"), unhex("0302")}) {
        crypt::AesIv aes_iv{};
        std::fill(aes_iv.begin(), aes_iv.end(), 2);
        ByteVec plain(16 - tail.size(), 0x03);
        plain.insert(plain.end(), tail.begin(), tail.end());
        const ByteVec cipher = crypt::aes_cbc_encrypt(key, aes_iv, plain, false);
        EXPECT_EQ(cbc_decrypt(CipherKind::Aes128, key, iv, cipher).error().kind(), SignError::Kind::WrongPassword)
            << tohex(tail);
    }

    const ByteVec salt_count = der_sequence({der_tlv(der_tag::kOctetString, ByteVec(8)), unhex("020101")});
    const ByteVec pbkdf2 = der_sequence({der_oid("1.2.840.113549.1.5.12"), salt_count});
    const ByteVec sha224_prf = der_sequence({der_oid("1.2.840.113549.1.5.12"),
                                             der_sequence({der_tlv(der_tag::kOctetString, ByteVec(8)), unhex("020101"),
                                                           unhex("020110"), der_algorithm_identifier("1.2.840.113549.2.8")})});
    const ByteVec aes = der_sequence({der_oid("2.16.840.1.101.3.4.1.2"), der_tlv(der_tag::kOctetString, ByteVec(16))});
    const ByteVec rc4_params = salt_count;
    const struct {
        ByteVec bytes;
        std::string error;
    } cases[] = {
        {der_sequence({der_oid("1.2.840.113549.1.12.1.1"), rc4_params}),
         "not supported: PKCS #12 encryption 1.2.840.113549.1.12.1.1"},
        {der_sequence({der_oid("1.2.840.113549.1.5.13"), der_sequence({pbkdf2, aes, aes})}),
         "malformed data: PKCS #12: PBES2 parameters"},
        {der_sequence({der_oid("1.2.840.113549.1.5.13"), der_sequence({sha224_prf, aes})}),
         "not supported: PBKDF2 PRF 1.2.840.113549.2.8"},
        {der_sequence({der_oid("1.2.840.113549.1.5.13"),
                       der_sequence({pbkdf2, der_sequence({der_oid("1.3.14.3.2.7"), der_tlv(0x04, ByteVec(8))})})}),
         "not supported: PBES2 cipher 1.3.14.3.2.7"},
        {der_sequence({der_oid("1.2.840.113549.1.5.13"), der_sequence({der_sequence({der_oid("1.2.3")}), aes})}),
         "not supported: PBES2 key derivation other than PBKDF2"},
        {der_sequence({der_oid("1.2.840.113549.1.5.13")}), "malformed data: PKCS #12: algorithm parameters"},
    };
    for (const auto& c : cases) {
        auto element = parse_der_element(c.bytes);
        ASSERT_TRUE(element);
        IterationBudget budget;
        auto result = pbe_decrypt(*element, "pw", ByteVec(16), budget);
        ASSERT_FALSE(result) << c.error;
        EXPECT_EQ(result.error().message(), c.error);
    }
}

}  // namespace
}  // namespace zantorel::sign
