// The certificate store's identities: the sorting logic over a simulated store speaking
// the platform's codes, and the certificate folder filled with openssl-made entries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "../../base/tests/unprivileged.hpp"
#include "openssl_certs.hpp"
#include "zantorel/sign/store.hpp"

namespace zantorel::sign {
namespace {

using namespace zt_sign_test;

struct FakeKey : StoreKey {
    std::expected<StoreKeyGroup, StoreError> group_answer = StoreKeyGroup::Ecdsa;
    std::expected<std::uint32_t, StoreError> bits_answer = 256;
    std::expected<StoreKeyGroup, StoreError> group() const override { return group_answer; }
    std::expected<std::uint32_t, StoreError> bits() const override { return bits_answer; }
    std::expected<ByteVec, StoreError> sign_hash(ByteView) const override {
        return std::unexpected(StoreError::of(0x80090036));
    }
};

struct FakeCertificate : StoreCertificate {
    ByteVec bytes;
    std::optional<StoreError> open_error;
    FakeKey key;
    std::optional<std::vector<ByteVec>> chain_answer;
    mutable int opened = 0;

    ByteView der() const override { return bytes; }
    std::expected<std::unique_ptr<StoreKey>, StoreError> open_key(bool) const override {
        ++opened;
        if (open_error) return std::unexpected(*open_error);
        return std::make_unique<FakeKey>(key);
    }
    std::optional<std::vector<ByteVec>> chain() const override { return chain_answer; }
};

struct FakeStore : CertStore {
    std::vector<std::shared_ptr<FakeCertificate>> entries;
    std::optional<Failure> failure;
    std::expected<std::vector<std::shared_ptr<const StoreCertificate>>, Failure> certificates() const override {
        if (failure) return std::unexpected(*failure);
        return std::vector<std::shared_ptr<const StoreCertificate>>(entries.begin(), entries.end());
    }
};

TEST(StoreErrors, DescriptionsAndArticles) {
    EXPECT_EQ(describe_store_error(StoreError::of(0x80090016)),
              "the key is missing from its key store (deleted, or imported under another Windows account) (Windows "
              "error 0x80090016)");
    EXPECT_EQ(describe_store_error(StoreError::of(0x8010001D)), "the smart card isn't available (Windows error 0x8010001D)");
    EXPECT_EQ(describe_store_error(StoreError::of(0x80070005)), "Windows error 0x80070005");
    EXPECT_EQ(describe_store_error({StoreError::Kind::HashLength, 0}), "Invalid hash length");
    EXPECT_EQ(describe_store_error({StoreError::Kind::UnsupportedKeyGroup, 0}), "Unsupported key algorithm group");
    EXPECT_EQ(key_group_article(StoreKeyGroup::Rsa), "an RSA");
    EXPECT_EQ(key_group_article(StoreKeyGroup::Ecdh), "a Ecdh");

    FakeStore closed;
    closed.failure = CertStore::Failure{CertStore::Step::Open, StoreError::of(0x80070005)};
    EXPECT_EQ(scan_store(closed).error().message(),
              "the Windows Current User Personal store couldn't be opened: Windows error 0x80070005");
    closed.failure->step = CertStore::Step::Search;
    EXPECT_EQ(scan_store(closed).error().message(),
              "the Windows certificate store couldn't be searched: Windows error 0x80070005");
}

class SimulatedStore : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_openssl()) GTEST_SKIP() << "openssl is not installed";
    }
    std::shared_ptr<FakeCertificate> add(const std::string& name, const std::string& key, const std::string& cn) {
        maker_.make(name, key, "/CN=" + cn, "keyUsage=digitalSignature\n");
        auto entry = std::make_shared<FakeCertificate>();
        entry->bytes = maker_.certificate(name).der;
        store_.entries.push_back(entry);
        return entry;
    }
    CertMaker maker_{"store-fake"};
    FakeStore store_;
};

TEST_F(SimulatedStore, SortsCertificatesWithTheirReasons) {
    add("pin", "ec-P-256", "Needs PIN")->open_error = StoreError::of(store_code::kUiRequired);
    add("good", "ec-P-384", "Good One")->key.bits_answer = 384;
    add("nokey", "ec-P-256", "No Key")->open_error = StoreError::of(store_code::kNoKeyProperty);
    const auto ed = add("ed", "ed25519", "Edwards");
    add("size", "ec-P-256", "Wrong Size")->key.bits_answer = 384;
    add("group", "rsa2048", "Wrong Group")->key.group_answer = StoreKeyGroup::Ecdh;
    add("denied", "rsa2048", "Denied")->open_error = StoreError::of(store_code::kPermission);
    add("groupless", "rsa2048", "Groupless")->key.group_answer = std::unexpected(StoreError{StoreError::Kind::UnsupportedKeyGroup, 0});
    auto broken = std::make_shared<FakeCertificate>();
    broken->bytes = {0x30, 0x03, 0x02, 0x01, 0x00};
    store_.entries.push_back(broken);

    auto listing = scan_store(store_);
    ASSERT_TRUE(listing) << listing.error().message();
    ASSERT_EQ(listing->identities.size(), 2u);
    EXPECT_EQ(listing->identities[0].identity.name, "Needs PIN");
    EXPECT_EQ(listing->identities[1].identity.name, "Good One");
    EXPECT_EQ(listing->identities[1].identity.key.kind(), PrivateKey::Kind::External);
    EXPECT_TRUE(listing->identities[1].identity.key.pkcs8().empty());
    EXPECT_EQ(ed->opened, 0);

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"No Key", "it has no private key in the store"},
        {"Edwards", "its Ed25519 key can't sign through Zantorel yet (RSA, P-256 and P-384 only)"},
        {"Wrong Size", "its certificate holds a P-256 key but the store's private key has 384 bits"},
        {"Wrong Group", "its certificate holds an RSA key but the store's private key is a Ecdh key"},
        {"Denied", "its private key can't be opened: access to the key was denied (Windows error 0x80090010)"},
        {"Groupless", "its private key's algorithm couldn't be read: Unsupported key algorithm group"},
        {"(unreadable certificate)", "the certificate can't be read: "},
    };
    ASSERT_EQ(listing->unusable.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(listing->unusable[i].name, expected[i].first);
        EXPECT_TRUE(listing->unusable[i].reason.starts_with(expected[i].second)) << listing->unusable[i].reason;
        EXPECT_EQ(listing->unusable[i].no_private_key, i == 0);
        EXPECT_EQ(listing->unusable[i].fingerprint.size(), 95u);
    }
    EXPECT_EQ(listing->unusable[0].fingerprint, store_fingerprint_text(store_.entries[2]->bytes));

    // Signing asks the store, which here answers that the user cancelled.
    auto refused = listing->identities[1].identity.key.sign(DigestAlgorithm::Sha384, base::as_bytes("x"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "the Windows certificate store didn't sign (key use may have been cancelled): the request was cancelled "
              "(Windows error 0x80090036)");
}

TEST_F(SimulatedStore, OpensByKeyTextOrCommonName) {
    const auto first = add("first", "ec-P-256", "Same Name");
    const auto second = add("second", "ec-P-256", "Same Name");
    second->chain_answer = std::vector<ByteVec>{second->bytes, {0x01}};
    const Certificate second_certificate = *Certificate::from_der(second->bytes);

    auto by_name = open_store_identity(store_, "windows:Same Name");
    ASSERT_TRUE(by_name) << by_name.error().message();
    EXPECT_EQ(by_name->certificate.der, first->bytes);
    EXPECT_TRUE(by_name->chain.empty());
    auto by_key = open_store_identity(store_, windows_identity_key(second_certificate));
    ASSERT_TRUE(by_key) << by_key.error().message();
    EXPECT_EQ(by_key->certificate.der, second->bytes);
    ASSERT_EQ(by_key->chain.size(), 1u);
    EXPECT_EQ(by_key->chain[0].der, second->bytes);
    EXPECT_EQ(open_store_identity(store_, "windows:Nobody").error().message(),
              "no Windows certificate store identity windows:Nobody");
    const std::string key = windows_identity_key(second_certificate);
    EXPECT_EQ(key.size(), 8u + 64u);
    EXPECT_EQ(key, windows_identity_key(second_certificate));
}

// The certificate folder under a temporary XDG_DATA_HOME, with a CA bundle of its own.
class CertificateFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_openssl()) GTEST_SKIP() << "openssl is not installed";
        data_ = maker_.file("data");
        folder_ = data_ / "zantorel" / "certificates";
        std::filesystem::create_directories(folder_);
        for (const char* name : {"XDG_DATA_HOME", "SSL_CERT_FILE"})
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
        ::setenv("SSL_CERT_FILE", maker_.file("root.pem").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("SSL_CERT_FILE");
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }
    void place(const std::string& name, const std::string& as, bool with_key, const std::string& key_format = "pkcs8") {
        const auto target = folder_ / as;
        if (as.ends_with(".der"))
            ASSERT_TRUE(sh("openssl x509 -in " + q(maker_.file(name + ".pem")) + " -outform DER -out " + q(target)));
        else
            std::filesystem::copy_file(maker_.file(name + ".pem"), target);
        if (!with_key) return;
        const auto key = std::filesystem::path(target).replace_extension(".key");
        if (key_format == "pkcs8") {
            ASSERT_TRUE(sh("openssl pkcs8 -topk8 -nocrypt -in " + q(maker_.file(name + ".key")) + " -out " + q(key)));
        } else if (key_format == "pkcs8-der") {
            ASSERT_TRUE(sh("openssl pkcs8 -topk8 -nocrypt -outform DER -in " + q(maker_.file(name + ".key")) + " -out " + q(key)));
        } else if (key_format == "encrypted") {
            ASSERT_TRUE(sh("openssl pkcs8 -topk8 -passout pass:pw -in " + q(maker_.file(name + ".key")) + " -out " + q(key)));
        }
    }

    CertMaker maker_{"store-folder"};
    std::filesystem::path data_, folder_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(CertificateFolder, EntriesKeysChainsAndSigning) {
    const std::string ca = "basicConstraints=critical,CA:TRUE\nkeyUsage=keyCertSign\n";
    const std::string leaf = "keyUsage=critical,digitalSignature,nonRepudiation\n";
    maker_.make("root", "ec-P-384", "/CN=Folder Root", ca);
    maker_.make("inter", "ec-P-256", "/CN=Folder Intermediate", ca, "", "root");
    maker_.make("rsa", "rsa2048", "/CN=RSA Signer", leaf, "", "inter");
    maker_.make("p256", "new:P-256", "/CN=P256 Signer", leaf, "", "inter");
    maker_.make("p384", "new:P-384", "/CN=P384 Signer", leaf, "", "root");
    maker_.make("ed", "ed25519", "/CN=Ed Signer", leaf, "", "root");
    maker_.make("locked", "new:P-256", "/CN=Locked Signer", leaf, "", "root");
    maker_.make("bare", "new:P-256", "/CN=Bare Signer", leaf, "", "root");

    place("inter", "a-intermediate.crt", false);
    place("rsa", "b-rsa.pem", true);
    place("p256", "c-p256.der", true, "pkcs8-der");
    place("p384", "d-p384.pem", true);
    place("ed", "e-ed.pem", true);
    place("locked", "f-locked.pem", true, "encrypted");
    place("bare", "g-bare.pem", true, "none");
    // A second certificate in a file has no key of its own.
    std::ofstream(folder_ / "b-rsa.pem", std::ios::app) << read_text(maker_.file("root.pem"));
    std::ofstream(folder_ / "ignored.txt") << read_text(maker_.file("root.pem"));

    auto listing = scan_store();
    ASSERT_TRUE(listing) << listing.error().message();
    std::vector<std::string> usable;
    for (const StoreIdentity& entry : listing->identities) usable.push_back(*entry.identity.name);
    EXPECT_EQ(usable, (std::vector<std::string>{"RSA Signer", "P256 Signer", "P384 Signer"}));
    std::vector<std::string> unusable;
    for (const UnusableCertificate& entry : listing->unusable) unusable.push_back(entry.name + ": " + entry.reason);
    EXPECT_EQ(unusable, (std::vector<std::string>{
                            "Folder Intermediate: it has no private key in the store",
                            "Folder Root: it has no private key in the store",
                            "Ed Signer: its Ed25519 key can't sign through Zantorel yet (RSA, P-256 and P-384 only)",
                            "Locked Signer: its private key can't be opened: its key provider doesn't support the "
                            "operation (Windows error 0x80090029)",
                            "Bare Signer: it has no private key in the store",
                        }));

    const auto message = maker_.file("message");
    std::ofstream(message) << "signed through the folder";
    for (const auto& [name, digest, md] : {std::tuple{"RSA Signer", DigestAlgorithm::Sha256, "sha256"},
                                           std::tuple{"P256 Signer", DigestAlgorithm::Sha512, "sha512"},
                                           std::tuple{"P384 Signer", DigestAlgorithm::Sha384, "sha384"}}) {
        SCOPED_TRACE(name);
        auto identity = open_store_identity(std::string("windows:") + name);
        ASSERT_TRUE(identity) << identity.error().message();
        auto signature = identity->key.sign(digest, read_bytes(message));
        ASSERT_TRUE(signature) << signature.error().message();
        write_bytes(maker_.file("sig"), *signature);
        std::ofstream(maker_.file("id.pem")) << identity->certificate.to_pem();
        const auto pub = run("openssl x509 -in " + q(maker_.file("id.pem")) + " -pubkey -noout");
        ASSERT_TRUE(pub);
        std::ofstream(maker_.file("pub.pem")) << *pub;
        EXPECT_TRUE(sh(std::string("openssl dgst -") + md + " -verify " + q(maker_.file("pub.pem")) + " -signature " +
                       q(maker_.file("sig")) + " " + q(message)));
        // The chain runs up to, not including, the self-signed root of the CA bundle.
        std::vector<std::string> chain;
        for (const Certificate& c : identity->chain) chain.push_back(c.subject_name());
        if (std::string(name) == "P384 Signer")
            EXPECT_EQ(chain, (std::vector<std::string>{"P384 Signer"}));
        else
            EXPECT_EQ(chain, (std::vector<std::string>{name, "Folder Intermediate"}));
    }

    // A missing folder is an empty store.
    std::filesystem::remove_all(folder_);
    auto empty = list_store_identities();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->identities.empty());
    EXPECT_TRUE(empty->unusable.empty());
}

// The reason the folder's one unusable entry gives, read as an unprivileged user.
std::string unusable_reason_as_unprivileged_user() {
    return test_users::as_unprivileged_user([] {
        auto listing = scan_store();
        if (!listing) return "the folder could not be scanned: " + listing.error().message();
        if (listing->unusable.size() != 1) return std::to_string(listing->unusable.size()) + " unusable entries";
        return listing->unusable[0].reason;
    });
}

TEST_F(CertificateFolder, AnUnreadableKeyIsAccessDenied) {
    maker_.make("leaf", "new:P-256", "/CN=Leaf", "keyUsage=digitalSignature\n");
    place("leaf", "leaf.pem", true);
    std::filesystem::permissions(folder_ / "leaf.key", std::filesystem::perms::none);
    EXPECT_EQ(unusable_reason_as_unprivileged_user(),
              "its private key can't be opened: access to the key was denied (Windows error 0x80090010)");
}

}  // namespace
}  // namespace zantorel::sign
