// Digest, key and signature algorithm identifiers, and SubjectPublicKeyInfo.
#include <gtest/gtest.h>

#include "sign_test_util.hpp"
#include "zantorel/sign/algorithms.hpp"

namespace zantorel::sign {
namespace {

using zt_sign_test::tohex;
using zt_sign_test::unhex;
using Scheme = SignatureAlgorithm::Scheme;

SignResult<SignatureAlgorithm> algorithm_of(const ByteVec& der) {
    auto element = parse_der_element(der);
    if (!element) return std::unexpected(element.error());
    return SignatureAlgorithm::from_der(*element);
}

ByteVec oid_sequence(std::string_view oid, std::optional<ByteVec> params = std::nullopt) {
    if (!params) return der_algorithm_identifier(oid);
    return der_algorithm_identifier(oid, ByteView(*params));
}

TEST(DigestAlgorithms, NamesOidsAndLengths) {
    const std::tuple<DigestAlgorithm, const char*, const char*, std::size_t> rows[] = {
        {DigestAlgorithm::Sha1, "SHA-1", "1.3.14.3.2.26", 20},
        {DigestAlgorithm::Sha512_224, "SHA-512/224", "2.16.840.1.101.3.4.2.5", 28},
        {DigestAlgorithm::Sha3_512, "SHA3-512", "2.16.840.1.101.3.4.2.10", 64},
        {DigestAlgorithm::Ripemd160, "RIPEMD-160", "1.3.36.3.2.1", 20},
    };
    for (const auto& [d, name, oid, length] : rows) {
        EXPECT_EQ(d.name(), name);
        EXPECT_EQ(DigestAlgorithm::from_oid(oid), d);
        EXPECT_EQ(d.digest({base::as_bytes("abc")}).size(), length);
    }
    for (std::size_t i = 0; i < DigestAlgorithm::kCount; ++i) {
        const DigestAlgorithm d(static_cast<DigestAlgorithm::Id>(i));
        EXPECT_EQ(DigestAlgorithm::from_oid(d.oid()), d);
        EXPECT_EQ(d.digest({}).size(), d.length()) << d.name();
    }
    EXPECT_FALSE(DigestAlgorithm::from_oid("1.2.840.113549.2.5"));  // MD5
    EXPECT_FALSE(DigestAlgorithm::from_oid("1.3.14.3.2.26.0"));
    EXPECT_EQ(tohex(DigestAlgorithm(DigestAlgorithm::Ripemd160).digest({base::as_bytes("abc")})),
              "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc");
}

TEST(SignatureAlgorithms, TableRowsAndKeyOids) {
    struct Case {
        std::string_view oid;
        Scheme scheme;
        std::optional<DigestAlgorithm> digest;
    };
    const Case cases[] = {
        {"1.2.840.113549.1.1.11", Scheme::RsaPkcs1v15, DigestAlgorithm::Sha256},
        {"1.3.36.3.3.1.2", Scheme::RsaPkcs1v15, DigestAlgorithm::Ripemd160},
        {"2.16.840.1.101.3.4.3.16", Scheme::RsaPkcs1v15, DigestAlgorithm::Sha3_512},
        {"1.2.840.10045.4.3.3", Scheme::Ecdsa, DigestAlgorithm::Sha384},
        {"0.4.0.127.0.7.1.1.4.1.6", Scheme::Ecdsa, DigestAlgorithm::Ripemd160},
        {"1.3.101.112", Scheme::Ed25519, std::nullopt},
        {"1.2.840.10045.2.1", Scheme::Ecdsa, std::nullopt},
        {"1.2.840.113549.1.1.1", Scheme::RsaPkcs1v15, std::nullopt},
    };
    for (const Case& c : cases) {
        for (const bool with_null : {false, true}) {
            auto a = algorithm_of(oid_sequence(c.oid, with_null ? std::optional(unhex("0500")) : std::nullopt));
            ASSERT_TRUE(a) << c.oid;
            EXPECT_EQ(a->scheme, c.scheme) << c.oid;
            EXPECT_EQ(a->digest, c.digest) << c.oid;
        }
    }
    EXPECT_EQ(algorithm_of(unhex("3000")).error().message(), "malformed data: empty algorithm");
    EXPECT_EQ(algorithm_of(oid_sequence("1.2.840.10040.4.3")).error().message(),
              "not supported: signature algorithm 1.2.840.10040.4.3");
    EXPECT_EQ(algorithm_of(unhex("30020500")).error().message(), "malformed data: expected an OID");
}

TEST(SignatureAlgorithms, PssParameters) {
    const ByteVec sha256 = der_algorithm_identifier("2.16.840.1.101.3.4.2.1", ByteView(unhex("0500")));
    const auto mgf1 = [](const ByteVec& hash) {
        return der_algorithm_identifier("1.2.840.113549.1.1.8", ByteView(hash));
    };
    const auto pss = [](std::initializer_list<ByteView> fields) {
        return der_algorithm_identifier("1.2.840.113549.1.1.10", ByteView(der_sequence(fields)));
    };
    const auto tagged = [](unsigned n, const ByteVec& inner) { return der_tlv(der_tag::context_constructed(n), inner); };

    for (const ByteVec& defaults : {oid_sequence("1.2.840.113549.1.1.10"),
                                    oid_sequence("1.2.840.113549.1.1.10", unhex("0500"))}) {
        auto a = algorithm_of(defaults);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->scheme, Scheme::RsaPss);
        EXPECT_EQ(a->digest, DigestAlgorithm::Sha1);
        EXPECT_EQ(a->mgf1_digest, DigestAlgorithm::Sha1);
        EXPECT_EQ(a->salt_length, 20u);
    }
    // Each field on its own; a trailer field of any value is passed over.
    auto only_hash = algorithm_of(pss({tagged(0, sha256), tagged(3, unhex("020102"))}));
    ASSERT_TRUE(only_hash);
    EXPECT_EQ(only_hash->digest, DigestAlgorithm::Sha256);
    EXPECT_EQ(only_hash->mgf1_digest, DigestAlgorithm::Sha1);
    EXPECT_EQ(only_hash->salt_length, 20u);
    auto full = algorithm_of(pss({tagged(0, sha256), tagged(1, mgf1(sha256)), tagged(2, unhex("020120"))}));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->mgf1_digest, DigestAlgorithm::Sha256);
    EXPECT_EQ(full->salt_length, 32u);

    const std::pair<ByteVec, const char*> bad[] = {
        {pss({tagged(1, der_algorithm_identifier("1.2.3.4"))}),
         "not supported: PSS mask generation function other than MGF1"},
        {pss({tagged(1, unhex("3000"))}), "not supported: PSS mask generation function other than MGF1"},
        {pss({tagged(1, der_algorithm_identifier("1.2.840.113549.1.1.8"))}), "malformed data: MGF1 hash"},
        {pss({tagged(2, unhex("020180"))}), "malformed data: expected a small non-negative INTEGER"},
        {pss({tagged(2, unhex("0101ff"))}), "malformed data: expected a small non-negative INTEGER"},
        {pss({tagged(0, unhex("3000"))}), "malformed data: PSS hash"},
        {pss({tagged(0, der_algorithm_identifier("1.2.840.113549.2.5"))}), "not supported: digest 1.2.840.113549.2.5"},
        {pss({der_tlv(0xA0, unhex("3000 3000"))}), "malformed data: trailing bytes after DER element"},
    };
    for (const auto& [der, error] : bad) EXPECT_EQ(algorithm_of(der).error().message(), error) << tohex(der);
}

TEST(SignatureAlgorithms, NewSignatureIdentifiers) {
    const KeyAlgorithm rsa = KeyAlgorithm::rsa(unhex("c1"), unhex("03"));
    const KeyAlgorithm ec = KeyAlgorithm::ec(EcCurve::P384, unhex("04"));
    EXPECT_EQ(tohex(signature_algorithm_der(ec, DigestAlgorithm::Sha384)), tohex(der_algorithm_identifier("1.2.840.10045.4.3.3")));
    EXPECT_EQ(tohex(signature_algorithm_der(rsa, DigestAlgorithm::Sha512)),
              tohex(der_algorithm_identifier("1.2.840.113549.1.1.13", ByteView(unhex("0500")))));
    EXPECT_EQ(tohex(signature_algorithm_der(rsa, DigestAlgorithm::Sha256)), "300d06092a864886f70d01010b0500");
    // No row for the combination: SHA-256 of the key's kind.
    EXPECT_EQ(tohex(signature_algorithm_der(ec, DigestAlgorithm::Sha512_256)),
              tohex(der_algorithm_identifier("1.2.840.10045.4.3.2")));
    EXPECT_EQ(tohex(signature_algorithm_der(KeyAlgorithm::ed25519({}), DigestAlgorithm::Sha1)),
              tohex(der_algorithm_identifier("1.2.840.10045.4.1")));
}

SignResult<KeyAlgorithm> key_of(const ByteVec& spki) {
    auto element = parse_der_element(spki);
    if (!element) return std::unexpected(element.error());
    return KeyAlgorithm::from_spki(*element);
}

TEST(PublicKeys, SpkiReadingWritingAndNames) {
    ByteVec modulus(384, 0xC5);
    modulus[0] = 0x00;  // written with its sign byte
    modulus.insert(modulus.begin() + 1, 0xC5);
    const ByteVec rsa_key = der_sequence({ByteView(der_tlv(0x02, modulus)), ByteView(der_integer(unhex("010001")))});
    const ByteVec rsa_spki = der_sequence({ByteView(der_algorithm_identifier("1.2.840.113549.1.1.1", ByteView(unhex("0500")))),
                                           ByteView(der_bit_string(rsa_key))});
    auto rsa = key_of(rsa_spki);
    ASSERT_TRUE(rsa);
    EXPECT_EQ(rsa->kind(), KeyAlgorithm::Kind::Rsa);
    EXPECT_EQ(rsa->name(), "RSA 3072-bit");
    EXPECT_EQ(rsa->modulus().size(), 384u);
    EXPECT_EQ(tohex(rsa->exponent()), "010001");
    EXPECT_EQ(rsa->to_spki(), rsa_spki);
    EXPECT_EQ(rsa->subject_public_key(), rsa_key);

    const ByteVec point = unhex("04" + std::string(128, 'a'));
    const ByteVec p256 = der_sequence({ByteView(der_algorithm_identifier("1.2.840.10045.2.1", ByteView(der_oid("1.2.840.10045.3.1.7")))),
                                       ByteView(der_bit_string(point))});
    auto ec = key_of(p256);
    ASSERT_TRUE(ec);
    EXPECT_EQ(ec->kind(), KeyAlgorithm::Kind::EcP256);
    EXPECT_EQ(ec->name(), "ECDSA P-256");
    EXPECT_EQ(ec->to_spki(), p256);
    EXPECT_EQ(ec->subject_public_key(), point);
    const ByteVec bp512 = der_sequence(
        {ByteView(der_algorithm_identifier("1.2.840.10045.2.1", ByteView(der_oid("1.3.36.3.3.2.8.1.1.13")))),
         ByteView(der_bit_string(point))});
    EXPECT_EQ(key_of(bp512)->name(), "ECDSA brainpoolP512r1");

    const ByteVec ed = der_sequence({ByteView(der_algorithm_identifier("1.3.101.112")), ByteView(der_bit_string(ByteVec(31, 1)))});
    EXPECT_EQ(key_of(ed)->name(), "Ed25519");
    EXPECT_EQ(key_of(ed)->to_spki(), ed);

    const std::tuple<ByteVec, const char*, ByteVec> unsupported[] = {
        {der_sequence({ByteView(der_algorithm_identifier("1.2.840.10045.2.1")), ByteView(der_bit_string(point))}),
         "unsupported (elliptic curve ?)", point},
        {der_sequence({ByteView(der_algorithm_identifier("1.2.840.10045.2.1", ByteView(der_oid("1.3.132.0.10")))),
                       ByteView(der_bit_string(point))}),
         "unsupported (elliptic curve 1.3.132.0.10)", point},
        {der_sequence({ByteView(der_algorithm_identifier("1.2.840.10040.4.1")), ByteView(der_bit_string(point))}),
         "unsupported (public key algorithm 1.2.840.10040.4.1)", point},
        {der_sequence({ByteView(der_algorithm_identifier("1.2.840.113549.1.1.10")), ByteView(der_bit_string(rsa_key))}),
         "unsupported (public key algorithm 1.2.840.113549.1.1.10)", rsa_key},
    };
    for (const auto& [spki, name, key_bits] : unsupported) {
        auto key = key_of(spki);
        ASSERT_TRUE(key) << name;
        EXPECT_EQ(key->kind(), KeyAlgorithm::Kind::Unsupported);
        EXPECT_EQ(key->name(), name);
        EXPECT_EQ(key->to_spki(), spki);
        EXPECT_EQ(key->subject_public_key(), key_bits);
    }
    EXPECT_TRUE(KeyAlgorithm::unsupported("x", unhex("3003030104")).subject_public_key().empty());
    EXPECT_TRUE(KeyAlgorithm::unsupported("x", unhex("30")).subject_public_key().empty());

    const std::pair<ByteVec, const char*> bad[] = {
        {der_sequence({ByteView(der_algorithm_identifier("1.2.840.10045.2.1", ByteView(unhex("0500")))),
                       ByteView(der_bit_string(point))}),
         "malformed data: expected an OID"},
        {der_sequence({ByteView(der_algorithm_identifier("1.2.840.113549.1.1.1")),
                       ByteView(der_bit_string(der_sequence({unhex("020101"), unhex("020101"), unhex("020101")})))}),
         "malformed data: RSAPublicKey"},
        {der_sequence({ByteView(der_algorithm_identifier("1.2.840.113549.1.1.1")),
                       ByteView(der_bit_string(unhex("3006020101020101 00")))}),
         "malformed data: trailing bytes after DER element"},
        {der_sequence({ByteView(unhex("3000")), ByteView(der_bit_string(point))}), "malformed data: key algorithm"},
        {der_sequence({ByteView(der_algorithm_identifier("1.3.101.112"))}), "malformed data: SubjectPublicKeyInfo"},
        {der_sequence({ByteView(der_algorithm_identifier("1.3.101.112")), ByteView(unhex("03020701"))}),
         "malformed data: expected a whole-byte BIT STRING"},
    };
    for (const auto& [spki, error] : bad) EXPECT_EQ(key_of(spki).error().message(), error) << tohex(spki);
}

}  // namespace
}  // namespace zantorel::sign
