// Signer rules and chains over certificates made by openssl; `openssl verify` accepts
// the complete chains we build and refuses where we reject an issuer.
#include <gtest/gtest.h>

#include "openssl_certs.hpp"
#include "zantorel/sign/chain.hpp"

namespace zantorel::sign {
namespace {

using namespace zt_sign_test;

constexpr const char* kCa = "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n";

std::vector<std::string> names_of(const IssuerChain& chain) {
    std::vector<std::string> names;
    for (const Certificate& c : chain.chain) names.push_back(c.subject_name());
    return names;
}

class Chains : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_openssl()) GTEST_SKIP() << "openssl is not installed";
        maker_.emplace("chain");
    }

    Certificate make(const std::string& name, const std::string& subject, const std::string& ext,
                     const std::string& ca = "", const std::string& key = "") {
        maker_->make(name, key.empty() ? "new:P-256" : key, subject, ext, "", ca);
        return maker_->certificate(name);
    }

    // `openssl verify` of the leaf with the root as anchor and the others as untrusted.
    bool openssl_accepts(const std::string& leaf, const std::string& root, const std::vector<std::string>& others,
                         const std::string& options = "") {
        std::string untrusted;
        for (const std::string& o : others) untrusted += read_text(maker_->file(o + ".pem"));
        std::ofstream(maker_->file("untrusted.pem")) << untrusted;
        std::string cmd = "openssl verify " + options + " -CAfile " + q(maker_->file(root + ".pem"));
        if (!others.empty()) cmd += " -untrusted " + q(maker_->file("untrusted.pem"));
        return sh(cmd + " " + q(maker_->file(leaf + ".pem")));
    }

    std::optional<CertMaker> maker_;
};

TEST_F(Chains, SignerCertificateRules) {
    const auto line_of = [&](const std::string& name, const std::string& ext) {
        const auto message = check_signer_certificate(make(name, "/CN=" + name, ext));
        return message ? message->text() : std::string();
    };
    const std::string digital =
        "The signer's certificate does not allow digital signatures (its key usage has neither digital signature nor "
        "non-repudiation).";
    const std::string documents =
        "The signer's certificate is not issued for signing documents (its extended key usage has no document-signing "
        "purpose).";
    EXPECT_EQ(line_of("plain", ""), "");
    EXPECT_EQ(line_of("encipher", "keyUsage=keyEncipherment\nextendedKeyUsage=clientAuth\n"), digital);
    EXPECT_EQ(line_of("nonrep", "keyUsage=nonRepudiation\n"), "");
    EXPECT_EQ(line_of("client", "extendedKeyUsage=clientAuth\n"), documents);
    EXPECT_EQ(line_of("adobe", "extendedKeyUsage=clientAuth,1.2.840.113583.1.1.5\n"), "");
    EXPECT_EQ(line_of("any", "extendedKeyUsage=anyExtendedKeyUsage\n"), "");
    EXPECT_EQ(line_of("docsign", "extendedKeyUsage=1.3.6.1.5.5.7.3.36\n"), "");
    EXPECT_EQ(line_of("critical", "1.2.3.4=critical,DER:05:00\n1.2.3.5=critical,DER:05:00\n1.2.3.6=DER:05:00\n"),
              "The signer's certificate has critical extensions Zantorel does not recognize (1.2.3.4, 1.2.3.5).");
    const auto critical = check_signer_certificate(maker_->certificate("critical"));
    EXPECT_EQ(critical->args().kind(), MessageArgs::Kind::Text);
    EXPECT_EQ(critical->template_text(),
              "The signer's certificate has critical extensions Zantorel does not recognize ({}).");
}

TEST_F(Chains, CompleteChainsAgreeWithOpensslVerify) {
    const Certificate root = make("root", "/CN=Root", kCa);
    const Certificate mid = make("mid", "/O=Mid Org", kCa, "root");
    const Certificate leaf = make("leaf", "/CN=Leaf", "keyUsage=digitalSignature\n", "mid");
    const Certificate stray = make("stray", "/CN=Root", kCa);  // same name, another key
    const std::vector<Certificate> pool = {stray, leaf, root, mid};
    const IssuerChain chain = build_chain(leaf, pool, std::nullopt);
    EXPECT_EQ(names_of(chain), (std::vector<std::string>{"Leaf", "Mid Org", "Root"}));
    EXPECT_EQ(chain.chain.front(), leaf);
    EXPECT_EQ(chain.chain[2], root);
    EXPECT_FALSE(chain.last_rejection);
    EXPECT_TRUE(openssl_accepts("leaf", "root", {"mid"}));
    // From the middle, and a self-issued certificate stands alone whatever the pool.
    EXPECT_EQ(names_of(build_chain(mid, pool, std::nullopt)), (std::vector<std::string>{"Mid Org", "Root"}));
    EXPECT_EQ(build_chain(root, pool, std::nullopt).chain.size(), 1u);
    const Certificate self = make("self", "/CN=Self", "keyUsage=digitalSignature\n");
    const IssuerChain alone = build_chain(self, std::vector<Certificate>{root, mid, self}, std::nullopt);
    EXPECT_EQ(alone.chain.size(), 1u);
    EXPECT_FALSE(alone.last_rejection);
    // Without the intermediate the chain stops at the leaf, without a rejection.
    const IssuerChain short_chain = build_chain(leaf, std::vector<Certificate>{root}, std::nullopt);
    EXPECT_EQ(short_chain.chain.size(), 1u);
    EXPECT_FALSE(short_chain.last_rejection);
}

TEST_F(Chains, CaRulesAgreeWithOpensslVerify) {
    make("root", "/CN=Root", kCa);
    // The same name and key twice: A is not a CA, B is.
    make("a", "/CN=Issuer", "basicConstraints=CA:FALSE\n", "root", "ec-P-256");
    make("b", "/CN=Issuer", kCa, "root", "ec-P-256");
    const Certificate leaf = make("leaf", "/CN=Leaf", "", "b");
    const Certificate a = maker_->certificate("a"), b = maker_->certificate("b"), root = maker_->certificate("root");
    const IssuerChain ab = build_chain(leaf, std::vector<Certificate>{a, b, root}, std::nullopt);
    EXPECT_EQ(ab.chain.size(), 3u);
    EXPECT_EQ(ab.chain[1], b);
    EXPECT_FALSE(ab.last_rejection);
    const IssuerChain a_only = build_chain(leaf, std::vector<Certificate>{a, root}, std::nullopt);
    EXPECT_EQ(a_only.chain.size(), 1u);
    ASSERT_TRUE(a_only.last_rejection);
    EXPECT_EQ(a_only.last_rejection->text(),
              "The certificate of Issuer is not a CA certificate that may issue certificates, so it is not used to "
              "vouch for Leaf.");
    EXPECT_EQ(a_only.last_rejection->args(), MessageArgs::pair("Issuer", "Leaf"));
    EXPECT_TRUE(openssl_accepts("leaf", "root", {"b"}));
    EXPECT_FALSE(openssl_accepts("leaf", "root", {"a"}));

    // Path length 0 directly above the leaf, and above another intermediate.
    make("zero", "/CN=Zero", "basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=keyCertSign\n", "root");
    make("inter", "/CN=Inter", kCa, "zero");
    const Certificate below_zero = make("below0", "/CN=Below Zero", "", "zero");
    const Certificate below_inter = make("below1", "/CN=Below Inter", "", "inter");
    const std::vector<Certificate> pool = {maker_->certificate("zero"), maker_->certificate("inter"), root};
    EXPECT_EQ(build_chain(below_zero, pool, std::nullopt).chain.size(), 3u);
    EXPECT_TRUE(openssl_accepts("below0", "root", {"zero"}));
    const IssuerChain too_deep = build_chain(below_inter, pool, std::nullopt);
    EXPECT_EQ(names_of(too_deep), (std::vector<std::string>{"Below Inter", "Inter"}));
    ASSERT_TRUE(too_deep.last_rejection);
    EXPECT_EQ(too_deep.last_rejection->text(),
              "The certificate of Zero does not allow this many CA certificates below it (path length), so it is not "
              "used to vouch for Inter.");
    EXPECT_FALSE(openssl_accepts("below1", "root", {"inter", "zero"}));

    // A key usage without keyCertSign.
    make("nocertsign", "/CN=No Sign", "basicConstraints=critical,CA:TRUE\nkeyUsage=digitalSignature\n", "root");
    const Certificate under = make("under", "/CN=Under", "", "nocertsign");
    const IssuerChain refused = build_chain(under, std::vector<Certificate>{maker_->certificate("nocertsign"), root}, std::nullopt);
    EXPECT_EQ(refused.chain.size(), 1u);
    EXPECT_TRUE(refused.last_rejection->text().starts_with("The certificate of No Sign is not a CA certificate"));
    EXPECT_FALSE(openssl_accepts("under", "root", {"nocertsign"}));
}

TEST_F(Chains, LegacyRootsValidityAndLoops) {
    // A v1 self-signed root without extensions may issue; with a key usage it is no
    // longer a v1 certificate and must carry the cA flag.
    const Certificate v1 = make("v1", "/CN=Old Root", "");
    ASSERT_EQ(v1.version, 0u);
    const Certificate leaf = make("leaf", "/CN=Leaf", "", "v1");
    EXPECT_EQ(build_chain(leaf, std::vector<Certificate>{v1}, std::nullopt).chain.size(), 2u);
    EXPECT_TRUE(openssl_accepts("leaf", "v1", {}));
    const Certificate ku_root = make("kuroot", "/CN=KU Root", "keyUsage=digitalSignature\n");
    const Certificate ku_leaf = make("kuleaf", "/CN=KU Leaf", "", "kuroot");
    const IssuerChain ku = build_chain(ku_leaf, std::vector<Certificate>{ku_root}, std::nullopt);
    EXPECT_EQ(ku.chain.size(), 1u);
    EXPECT_TRUE(ku.last_rejection->text().starts_with("The certificate of KU Root is not a CA certificate"));

    // One second after the issuer's end of validity it is not used; without a time it is.
    const DerTime after = time_add_seconds(v1.not_after, 1);
    const IssuerChain late = build_chain(leaf, std::vector<Certificate>{v1}, after);
    EXPECT_EQ(late.chain.size(), 1u);
    EXPECT_EQ(late.last_rejection->text(),
              "The certificate of Old Root was not valid at the time of signing, so it is not used to vouch for Leaf.");
    EXPECT_EQ(build_chain(leaf, std::vector<Certificate>{v1}, v1.not_after).chain.size(), 2u);

    // Two CAs that issued each other: the chain ends when the next issuer is already in it.
    maker_->make("self-a", "ec-P-256", "/CN=Cross A", "");
    maker_->make("self-b", "ec-P-384", "/CN=Cross B", "");
    maker_->make("a", "ec-P-256", "/CN=Cross A", kCa, "", "self-b");
    maker_->make("b", "ec-P-384", "/CN=Cross B", kCa, "", "self-a");
    const Certificate a = maker_->certificate("a"), b = maker_->certificate("b");
    ASSERT_TRUE(a.is_signed_by(b));
    ASSERT_TRUE(b.is_signed_by(a));
    const Certificate cross_leaf = make("cross-leaf", "/CN=Cross Leaf", "", "a");
    const IssuerChain loop = build_chain(cross_leaf, std::vector<Certificate>{b, a}, std::nullopt);
    EXPECT_EQ(names_of(loop), (std::vector<std::string>{"Cross Leaf", "Cross A", "Cross B"}));
    EXPECT_FALSE(loop.last_rejection);
}

TEST_F(Chains, LengthAndSignatureCheckLimits) {
    // Eleven CAs in a line: the chain stops at ten certificates.
    make("ca0", "/CN=CA 0", kCa);
    for (int i = 1; i <= 10; ++i)
        make("ca" + std::to_string(i), "/CN=CA " + std::to_string(i), kCa, "ca" + std::to_string(i - 1));
    const Certificate leaf = make("leaf", "/CN=Leaf", "", "ca10");
    std::vector<Certificate> pool;
    for (int i = 0; i <= 10; ++i) pool.push_back(maker_->certificate("ca" + std::to_string(i)));
    const IssuerChain ten = build_chain(leaf, pool, std::nullopt);
    EXPECT_EQ(ten.chain.size(), kMaxChainLength);
    EXPECT_EQ(ten.chain.back().subject_name(), "CA 2");
    EXPECT_FALSE(ten.last_rejection);

    // A hundred certificates under the leaf's issuer name that do not sign it: after
    // 64 signature checks no more candidates are tried.
    const Certificate impostor = make("impostor", "/CN=CA 10", kCa);
    std::vector<Certificate> crowd(100, impostor);
    crowd.push_back(pool[10]);
    EXPECT_EQ(build_chain(leaf, crowd, std::nullopt).chain.size(), 1u);
    crowd.erase(crowd.begin() + 60, crowd.end() - 1);
    EXPECT_EQ(build_chain(leaf, crowd, std::nullopt).chain.size(), 2u);
}

TEST(ValidationMessages, LocalizedTexts) {
    const ValidationMessage plain("The signature contents are not hexadecimal.");
    EXPECT_EQ(plain.text(), plain.template_text());
    const auto upper = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return out;
    };
    EXPECT_EQ(plain.localized(upper), "THE SIGNATURE CONTENTS ARE NOT HEXADECIMAL.");
    const ValidationMessage list = ValidationMessage::with_args("Changes: {}.", MessageArgs::list({"form fields", "comments"}));
    EXPECT_EQ(list.text(), "Changes: form fields, comments.");
    EXPECT_EQ(list.localized(upper), "CHANGES: FORM FIELDS, COMMENTS.");
    EXPECT_EQ(ValidationMessage::with_args("Changes: {}.", MessageArgs::list({})).text(), "Changes: .");
    const ValidationMessage detail = ValidationMessage::with_args("Read ({}) and {}.", MessageArgs::detail("a {} b"));
    EXPECT_EQ(detail.text(), "Read (a {} b) and {}.");
    EXPECT_EQ(detail.localized([](std::string_view s) { return std::string(s); }), detail.text());
    const ValidationMessage pair = ValidationMessage::with_args("{} over {}, {} more", MessageArgs::pair("A", "B"));
    EXPECT_EQ(pair.text(), "A over B, ");
    EXPECT_EQ(pair.localized([](std::string_view) { return std::string("only {} one"); }), "only {} one");
    EXPECT_EQ(ValidationMessage::with_args("{} and {}", MessageArgs::pair("x", "y")).text(), "x and y");
    EXPECT_EQ(ValidationMessage::with_args("At {}.", MessageArgs::text("2024.01.02 03:04:05 UTC")).text(),
              "At 2024.01.02 03:04:05 UTC.");
}

}  // namespace
}  // namespace zantorel::sign
