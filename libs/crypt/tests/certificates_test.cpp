// Trusted certificates: read from PEM and DER as openssl writes them, written as PEM.
#include <gtest/gtest.h>

#include "test_util.hpp"
#include "zantorel/crypt/certificates.hpp"

namespace zantorel::crypt {
namespace {

class Certificates : public ::testing::Test {
protected:
    void SetUp() override {
        if (!zt_test::have_tool("openssl")) GTEST_SKIP() << "openssl is not installed";
        dir_ = zt_test::temp_dir("certs");
        for (const char* name : {"one", "two"}) {
            const std::string base = (dir_ / name).string();
            ASSERT_TRUE(zt_test::run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + std::string(name) +
                                     " -keyout " + base + ".key -out " + base + ".pem 2>/dev/null"));
            ASSERT_TRUE(zt_test::run("openssl x509 -in " + base + ".pem -outform DER -out " + base + ".der"));
        }
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string file(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path dir_;
};

TEST_F(Certificates, PemAndDerGiveTheSameCertificates) {
    const std::string pem = file("one.pem"), der = file("one.der");
    auto from_pem = parse_certificates(base::as_bytes(pem));
    auto from_der = parse_certificates(base::as_bytes(der));
    ASSERT_TRUE(from_pem);
    ASSERT_TRUE(from_der);
    ASSERT_EQ(from_pem->size(), 1u);
    EXPECT_EQ(*from_pem, *from_der);
    EXPECT_EQ(base::to_string(from_pem->front()), der);
    // openssl writes the same PEM text.
    EXPECT_EQ(certificate_to_pem(from_der->front()), pem);
}

TEST_F(Certificates, SeveralBlocksInOrderOtherBlocksPassedOver) {
    const std::string text = "trusted:\n" + file("one.pem") + file("one.key") + file("two.pem");
    auto all = parse_certificates(base::as_bytes(text));
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ(base::to_string((*all)[1]), file("two.der"));
    auto both_der = parse_certificates(base::as_bytes(file("one.der") + file("two.der")));
    ASSERT_TRUE(both_der);
    EXPECT_EQ(both_der->size(), 2u);
}

TEST(CertificateText, WithoutACertificate) {
    for (std::string_view text : {"", "hello", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"}) {
        auto r = parse_certificates(base::as_bytes(text));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "no certificate found (expected DER or PEM)");
    }
}

}  // namespace
}  // namespace zantorel::crypt
