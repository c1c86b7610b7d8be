// Private keys read from openssl's PKCS #8, made here, and signing: RSA signatures that
// openssl verifies, ECDSA nonces equal to RFC 6979's (libgcrypt's rfc6979 flag is the
// reference on the same keys and digests), and the key store's raw signatures.
#include <gcrypt.h>
#include <gtest/gtest.h>

#include "keys/ecdsa_sign.hpp"
#include "openssl_keys.hpp"
#include "zantorel/sign/private_key.hpp"
#include "zantorel/sign/verify.hpp"

namespace zantorel::sign {
namespace {

using namespace zt_sign_test;

// The PKCS #8 DER of a kept key.
std::string error_of(const SignResult<PrivateKey>& key) { return key ? "(read)" : key.error().message(); }

ByteVec bytes_of(std::string_view text) { return ByteVec(text.begin(), text.end()); }

// `openssl pkeyutl -verify` (or dgst -verify for a message) of a signature.
bool openssl_verifies(const std::filesystem::path& dir, const std::filesystem::path& key, ByteView message,
                      ByteView signature, const std::string& digest) {
    write_bytes(dir / "msg", message);
    write_bytes(dir / "sig", signature);
    return sh("openssl pkey -in " + q(key) + " -pubout -out " + q(dir / "pub.pem")) &&
           sh("openssl dgst -" + digest + " -verify " + q(dir / "pub.pem") + " -signature " + q(dir / "sig") + " " +
              q(dir / "msg"));
}

class PrivateKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_openssl()) GTEST_SKIP() << "openssl is not installed";
        dir_ = temp_dir("keys");
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(PrivateKeys, ReadsOpensslKeysWithTheirPublicKeys) {
    for (const std::string name : {"rsa2048", "ec-P-256", "ec-P-384"}) {
        const ByteVec der = pkcs8_of(name);
        auto key = PrivateKey::from_pkcs8(der);
        ASSERT_TRUE(key) << name << ": " << error_of(key);
        EXPECT_EQ(key->public_key(), public_key(*key_file(name))) << name;
        EXPECT_TRUE(std::ranges::equal(key->pkcs8(), der)) << name;
    }
    EXPECT_EQ(PrivateKey::from_pkcs8(pkcs8_of("rsa2048"))->kind(), PrivateKey::Kind::Rsa);
    EXPECT_EQ(PrivateKey::from_pkcs8(pkcs8_of("ec-P-384"))->kind(), PrivateKey::Kind::EcP384);
}

// A PrivateKeyInfo put together from its parts.
ByteVec private_key_info(const ByteVec& algorithm, const ByteVec& key, const std::vector<ByteVec>& extra = {}) {
    std::vector<ByteVec> parts = {der_integer(ByteVec{0}), algorithm, der_tlv(der_tag::kOctetString, key)};
    parts.insert(parts.end(), extra.begin(), extra.end());
    return der_sequence(std::span<const ByteVec>(parts));
}

TEST_F(PrivateKeys, EcCurveFromEitherPlaceAndRefusals) {
    // openssl's own ECPrivateKey of the P-256 key, with [0] parameters.
    const auto pem = key_file("ec-P-256");
    const auto sec1 = run("openssl ec -in " + q(*pem) + " -outform DER -param_enc named_curve 2>/dev/null");
    ASSERT_TRUE(sec1);
    const ByteVec ec_private_key(sec1->begin(), sec1->end());
    const ByteVec bare_algorithm = der_algorithm_identifier(kEcPublicKeyOid);
    auto key = PrivateKey::from_pkcs8(private_key_info(bare_algorithm, ec_private_key));
    ASSERT_TRUE(key) << error_of(key);
    EXPECT_EQ(key->public_key(), public_key(*pem));

    const ByteVec p521 = der_oid("1.3.132.0.35");
    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(private_key_info(der_algorithm_identifier(kEcPublicKeyOid, ByteView(p521)),
                                                                 ec_private_key))),
              "not supported: elliptic curve 1.3.132.0.35");
    const ByteVec no_curve_anywhere =
        der_sequence({ByteView(der_integer(ByteVec{1})), ByteView(der_tlv(der_tag::kOctetString, ByteVec(32, 7)))});
    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(private_key_info(bare_algorithm, no_curve_anywhere))),
              "malformed data: EC curve");
    const ByteVec zero_scalar =
        der_sequence({ByteView(der_integer(ByteVec{1})), ByteView(der_tlv(der_tag::kOctetString, ByteVec(32, 0)))});
    const ByteVec p256_algorithm = der_algorithm_identifier(kEcPublicKeyOid, ByteView(der_oid("1.2.840.10045.3.1.7")));
    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(private_key_info(p256_algorithm, zero_scalar))),
              "malformed data: P-256 key");
    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(private_key_info(p256_algorithm, der_sequence({ByteView(der_integer(ByteVec{1}))})))),
              "malformed data: ECPrivateKey");

    const auto ed = key_file("ed25519");
    const auto ed_der = run("openssl pkey -in " + q(*ed) + " -outform DER");
    ASSERT_TRUE(ed_der);
    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(ByteVec(ed_der->begin(), ed_der->end()))),
              "not supported: private key algorithm 1.3.101.112");
}

TEST_F(PrivateKeys, PrivateKeyInfoShapes) {
    ByteVec der = pkcs8_of("ec-P-256");
    der.push_back(0);
    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(der)), "malformed data: trailing bytes after DER element");
    const ByteVec two = der_sequence({ByteView(der_integer(ByteVec{0})), ByteView(der_algorithm_identifier(kRsaEncryptionOid))});
    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(two)), "malformed data: PrivateKeyInfo");
    const ByteVec empty_algorithm =
        der_sequence({ByteView(der_integer(ByteVec{0})), ByteView(der_sequence({})), ByteView(der_sequence({}))});
    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(empty_algorithm)), "malformed data: key algorithm");
    const ByteVec sequence_key = der_sequence(
        {ByteView(der_integer(ByteVec{0})), ByteView(der_algorithm_identifier(kRsaEncryptionOid)), ByteView(der_sequence({}))});
    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(sequence_key)),
              "malformed data: private key: expected tag 0x04, found 0x30");
}

// The RSAPrivateKey inside a kept RSA key's PKCS #8.
ByteVec rsa_private_key_of(const ByteVec& pkcs8) {
    auto outer = read_children(*parse_der_element(pkcs8));
    return ByteVec((*outer)[2].contents.begin(), (*outer)[2].contents.end());
}

TEST_F(PrivateKeys, RsaWindowAndReasons) {
    const ByteVec rsa_algorithm = der_algorithm_identifier(kRsaEncryptionOid, ByteView(der_tlv(der_tag::kNull, {})));
    // Refused as PKCS #8 (an attribute field that is not one), accepted as RSAPrivateKey.
    const ByteVec inner = rsa_private_key_of(pkcs8_of("rsa2048"));
    auto odd_wrapper = PrivateKey::from_pkcs8(private_key_info(rsa_algorithm, inner, {der_integer(ByteVec{5})}));
    ASSERT_TRUE(odd_wrapper) << error_of(odd_wrapper);
    EXPECT_EQ(odd_wrapper->public_key().name(), "RSA 2048-bit");

    auto children = read_children(*parse_der_element(inner));
    const ByteVec two_children = der_sequence({(*children)[0].raw, (*children)[1].raw});
    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(private_key_info(rsa_algorithm, two_children))),
              "malformed data: RSAPrivateKey");
    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(private_key_info(rsa_algorithm, der_sequence({(*children)[0].raw,
                                                                                            (*children)[1].raw,
                                                                                            (*children)[2].raw})))),
              "malformed data: RSA private key: UnexpectedError");

    // A private exponent that does not belong to the primes.
    std::vector<ByteVec> fields;
    for (const DerElement& c : *children) fields.emplace_back(c.raw.begin(), c.raw.end());
    ByteVec d((*children)[3].contents.begin(), (*children)[3].contents.end());
    d.back() ^= 0x02;
    fields[3] = der_integer(d);
    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(private_key_info(rsa_algorithm, der_sequence(std::span<const ByteVec>(fields))))),
              "malformed data: RSA private key: Unspecified");

    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(pkcs8_of("rsa1024"))), "malformed data: RSA private key: TooSmall");
    auto big = PrivateKey::from_pkcs8(pkcs8_of("rsa8192"));
    ASSERT_TRUE(big) << error_of(big);
    EXPECT_EQ(big->public_key().name(), "RSA 8192-bit");
    // 9216 bits: refused by size before the pair is looked at.
    ByteVec modulus(1152, 0xC5);
    modulus.back() = 0x01;
    std::vector<ByteVec> large = {der_integer(ByteVec{0}), der_integer(modulus), der_integer(ByteVec{1, 0, 1})};
    for (int i = 0; i < 6; ++i) large.push_back(der_integer(ByteVec(576, 0x33)));
    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(private_key_info(rsa_algorithm, der_sequence(std::span<const ByteVec>(large))))),
              "malformed data: RSA private key: TooLarge");
}

TEST_F(PrivateKeys, SigningDigestsAndSignaturesOpensslVerifies) {
    const ByteVec message = bytes_of("the bytes of a signed attributes SET");
    for (const std::string name : {"rsa2048", "ec-P-256", "ec-P-384"}) {
        auto key = PrivateKey::from_pkcs8(pkcs8_of(name));
        ASSERT_TRUE(key) << name;
        for (DigestAlgorithm refused : {DigestAlgorithm::Sha1, DigestAlgorithm::Sha224, DigestAlgorithm::Sha3_256})
            EXPECT_EQ(key->sign(refused, message).error().message(),
                      "not supported: " + std::string(refused.name()) + " for new signatures")
                << name;
        for (auto [digest, md] : {std::pair{DigestAlgorithm(DigestAlgorithm::Sha256), "sha256"},
                                  {DigestAlgorithm::Sha384, "sha384"},
                                  {DigestAlgorithm::Sha512, "sha512"}}) {
            auto signature = key->sign(digest, message);
            ASSERT_TRUE(signature) << name << " " << md;
            EXPECT_TRUE(openssl_verifies(dir_, *key_file(name), message, *signature, md)) << name << " " << md;
            if (key->kind() == PrivateKey::Kind::Rsa) {
                EXPECT_EQ(signature->size(), 256u);
            } else {
                // Deterministic, a DER SEQUENCE of two INTEGERs within the widths.
                EXPECT_EQ(key->sign(digest, message), signature) << name;
                auto parts = read_children(*parse_der_element(*signature));
                ASSERT_TRUE(parts);
                EXPECT_EQ(parts->size(), 2u);
                EXPECT_LE(signature->size(), key->kind() == PrivateKey::Kind::EcP256 ? 72u : 104u);
            }
            auto prehashed = sign_prehashed(*key, digest, digest.digest({message}));
            ASSERT_TRUE(prehashed);
            EXPECT_TRUE(openssl_verifies(dir_, *key_file(name), message, *prehashed, md)) << name << " " << md;
        }
        EXPECT_EQ(key->signature_algorithm(DigestAlgorithm::Sha256),
                  signature_algorithm_der(key->public_key(), DigestAlgorithm::Sha256));
    }
}

TEST_F(PrivateKeys, NewKeys) {
    EXPECT_EQ(PrivateKey::generate_rsa(1024).error().message(), "not supported: 1024-bit RSA keys");
    auto rsa = PrivateKey::generate_rsa(3072);
    ASSERT_TRUE(rsa) << error_of(rsa);
    EXPECT_EQ(rsa->public_key().name(), "RSA 3072-bit");
    auto ec = PrivateKey::generate_ec();
    ASSERT_TRUE(ec) << error_of(ec);
    EXPECT_EQ(ec->public_key().name(), "ECDSA P-256");
    EXPECT_EQ(ec->public_key().key_bytes().size(), 65u);
    EXPECT_EQ(PrivateKey::from_pkcs8(ec->pkcs8())->public_key(), ec->public_key());
    EXPECT_NE(PrivateKey::generate_ec()->public_key(), ec->public_key());
    // openssl reads both encodings and finds the same public keys.
    for (const PrivateKey* key : {&*rsa, &*ec}) {
        write_bytes(dir_ / "new.p8", key->pkcs8());
        const auto spki = run("openssl pkey -inform DER -in " + q(dir_ / "new.p8") + " -pubout -outform DER");
        ASSERT_TRUE(spki);
        EXPECT_EQ(ByteVec(spki->begin(), spki->end()), key->public_key().to_spki());
    }
}

TEST(StoreSignatures, RawSignaturesBecomeDer) {
    const ByteVec modulus(256, 0xC1);
    const KeyAlgorithm rsa = KeyAlgorithm::rsa(modulus, ByteVec{1, 0, 1});
    EXPECT_EQ(store_signature_to_der(rsa, ByteVec{1, 2, 3}), (ByteVec{1, 2, 3}));
    const KeyAlgorithm p256 = KeyAlgorithm::ec(EcCurve::P256, ByteVec(65, 4));
    ByteVec raw(64, 0);
    raw[31] = 0x05;
    raw[32] = 0x80;
    EXPECT_EQ(tohex(*store_signature_to_der(p256, raw)),
              "3026020105022100" + tohex(ByteView(raw).subspan(32)));
    EXPECT_EQ(store_signature_to_der(p256, ByteVec(63, 1)).error().message(),
              "the key store returned an invalid P-256 signature: signature error");
    EXPECT_EQ(store_signature_to_der(p256, ByteVec(64, 0)).error().message(),
              "the key store returned an invalid P-256 signature: signature error");
    EXPECT_EQ(store_signature_to_der(p256, ByteVec(64, 0xFF)).error().message(),
              "the key store returned an invalid P-256 signature: signature error");
    const KeyAlgorithm p384 = KeyAlgorithm::ec(EcCurve::P384, ByteVec(97, 4));
    EXPECT_TRUE(store_signature_to_der(p384, ByteVec(96, 1)));
    EXPECT_EQ(store_signature_to_der(p384, ByteVec(64, 1)).error().message(),
              "the key store returned an invalid P-384 signature: signature error");
    const KeyAlgorithm p521 = KeyAlgorithm::ec(EcCurve::P521, ByteVec(133, 4));
    EXPECT_EQ(store_signature_to_der(p521, ByteVec(132, 1)).error().message(),
              "not supported: signing with ECDSA P-521 keys");
}

// --- RFC 6979 ---------------------------------------------------------------------------------

TEST(Rfc6979, TheRfcsP256SampleVector) {
    const ByteVec x = unhex("C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721");
    const ByteVec order = unhex("FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551");
    const ByteVec h = DigestAlgorithm(DigestAlgorithm::Sha256).digest({bytes_of("sample")});
    ecdsa::NonceGenerator nonces(order, x, DigestAlgorithm::Sha256, h);
    EXPECT_EQ(tohex(nonces.next().view()), "a6e3c57dd01abe90086538398355dd4c3b17aa873382b0f24d6129493d8aad60");
    auto key = ecdsa::SigningKey::from_scalar(EcCurve::P256, x);
    ASSERT_TRUE(key);
    EXPECT_EQ(tohex(*key->sign(DigestAlgorithm::Sha256, h)),
              "efd48b2aacb6a8fd1140dd9cd45e81d69d2c877b56aaf991c34d0ea84eaf3716"
              "f7cb1c942d657c41d436c7a1b6e29f65f3e900dbb9aff4064dc4ab2f843acda8");
}

// r ‖ s of libgcrypt's deterministic ECDSA.
ByteVec gcrypt_rfc6979(const char* curve, std::size_t width, ByteView point, ByteView scalar, const char* hash,
                       ByteView digest) {
    static const bool ready = [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)ready;
    gcry_sexp_t key = nullptr, data = nullptr, sig = nullptr;
    EXPECT_EQ(gcry_sexp_build(&key, nullptr, "(private-key (ecc (curve %s) (q %b) (d %b)))", curve,
                              static_cast<int>(point.size()), point.data(), static_cast<int>(scalar.size()), scalar.data()),
              0);
    EXPECT_EQ(gcry_sexp_build(&data, nullptr, "(data (flags rfc6979) (hash %s %b))", hash,
                              static_cast<int>(digest.size()), digest.data()),
              0);
    EXPECT_EQ(gcry_pk_sign(&sig, data, key), 0);
    ByteVec out;
    for (const char* name : {"r", "s"}) {
        gcry_sexp_t token = gcry_sexp_find_token(sig, name, 0);
        gcry_mpi_t value = gcry_sexp_nth_mpi(token, 1, GCRYMPI_FMT_USG);
        ByteVec part(width, 0);
        std::size_t written = 0;
        EXPECT_EQ(gcry_mpi_print(GCRYMPI_FMT_USG, part.data(), part.size(), &written, value), 0);
        part.resize(written);
        part.insert(part.begin(), width - written, 0);
        out.insert(out.end(), part.begin(), part.end());
        gcry_mpi_release(value);
        gcry_sexp_release(token);
    }
    gcry_sexp_release(sig);
    gcry_sexp_release(data);
    gcry_sexp_release(key);
    return out;
}

TEST(Rfc6979, EqualsLibgcryptOnRandomKeysAndDigests) {
    struct Case {
        EcCurve curve;
        const char* gcrypt_curve;
    };
    for (const Case c : {Case{EcCurve::P256, "NIST P-256"}, Case{EcCurve::P384, "NIST P-384"}}) {
        const std::size_t width = curve_component_width(c.curve);
        for (int round = 0; round < 6; ++round) {
            std::optional<ecdsa::SigningKey> key;
            ByteVec scalar;
            while (!key) {
                scalar = crypt::random_bytes(width);
                key = ecdsa::SigningKey::from_scalar(c.curve, scalar);
            }
            for (auto [digest, name] : {std::pair{DigestAlgorithm(DigestAlgorithm::Sha256), "sha256"},
                                        {DigestAlgorithm::Sha384, "sha384"},
                                        {DigestAlgorithm::Sha512, "sha512"}}) {
                const ByteVec h = digest.digest({crypt::random_bytes(40)});
                const auto ours = key->sign(digest, h);
                ASSERT_TRUE(ours);
                EXPECT_EQ(tohex(*ours), tohex(gcrypt_rfc6979(c.gcrypt_curve, width, key->public_point(), scalar, name, h)))
                    << curve_name(c.curve) << " " << name;
                Notes notes;
                SignatureAlgorithm ecdsa_algorithm;
                ecdsa_algorithm.scheme = SignatureAlgorithm::Scheme::Ecdsa;
                EXPECT_TRUE(*verify_digest_signature(KeyAlgorithm::ec(c.curve, key->public_point()), ecdsa_algorithm,
                                                     digest, h, *ours, notes));
            }
        }
    }
}

}  // namespace
}  // namespace zantorel::sign
