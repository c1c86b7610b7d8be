// RSA padding checks on encoded messages made by hand and raised to the private
// exponent by OpenSSL (raw RSA), and the public-key rules.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>

#include "platform_sign.hpp"
#include "sign_test_util.hpp"
#include "zantorel/sign/rsa_pad.hpp"

namespace zantorel::sign::rsa_pad {
namespace {

using zt_sign_test::tohex;
using zt_sign_test::unhex;


class RawRsa {
public:
    explicit RawRsa(unsigned bits) : key_(EVP_RSA_gen(bits)) {
        BIGNUM* n = nullptr;
        BIGNUM* e = nullptr;
        EVP_PKEY_get_bn_param(key_.get(), OSSL_PKEY_PARAM_RSA_N, &n);
        EVP_PKEY_get_bn_param(key_.get(), OSSL_PKEY_PARAM_RSA_E, &e);
        modulus_.resize(static_cast<std::size_t>(BN_num_bytes(n)));
        exponent_.resize(static_cast<std::size_t>(BN_num_bytes(e)));
        BN_bn2bin(n, modulus_.data());
        BN_bn2bin(e, exponent_.data());
        BN_free(n);
        BN_free(e);
    }

    // EM^d mod n, as many bytes as the modulus.
    ByteVec raw_sign(const ByteVec& em) const {
        return zt_sign_test::platform_sign(key_.get(), em, [](EVP_PKEY_CTX* ctx) {
            EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING), 1);
        });
    }

    // A signature by the platform's own PSS with the salt length and digests.
    ByteVec pss_sign(const ByteVec& digest, const EVP_MD* md, const EVP_MD* mgf1, int salt) const {
        return zt_sign_test::platform_sign(key_.get(), digest, [&](EVP_PKEY_CTX* ctx) {
            EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PSS_PADDING), 1);
            EXPECT_EQ(EVP_PKEY_CTX_set_signature_md(ctx, md), 1);
            EXPECT_EQ(EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, mgf1), 1);
            EXPECT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, salt), 1);
        });
    }

    const ByteVec& modulus() const { return modulus_; }
    const ByteVec& exponent() const { return exponent_; }

private:
    Pkey key_;
    ByteVec modulus_, exponent_;
};

ByteVec pkcs1_encoded(std::size_t k, const ByteVec& t) {
    ByteVec em;
    em.reserve(k);
    em.push_back(0x00);
    em.push_back(0x01);
    em.insert(em.end(), k - t.size() - 3, 0xFF);
    em.push_back(0x00);
    em.insert(em.end(), t.begin(), t.end());
    return em;
}

const ByteVec& digest_of_abc() {
    static const ByteVec d = DigestAlgorithm(DigestAlgorithm::Sha256).digest({base::as_bytes("abc")});
    return d;
}

TEST(RsaPkcs1, DigestInfoWithAndWithoutNull) {
    const RawRsa key(2048);
    const ByteVec& digest = digest_of_abc();
    EXPECT_EQ(tohex(digest_info(DigestAlgorithm::Sha256, digest, true)).substr(0, 38),
              "3031300d060960864801650304020105000420");
    EXPECT_EQ(tohex(digest_info(DigestAlgorithm::Sha256, digest, false)).substr(0, 34), "302f300b06096086480165030402010420");
    for (const bool with_null : {true, false}) {
        const ByteVec sig = key.raw_sign(pkcs1_encoded(256, digest_info(DigestAlgorithm::Sha256, digest, with_null)));
        Notes notes;
        EXPECT_TRUE(verify_pkcs1v15(key.modulus(), key.exponent(), DigestAlgorithm::Sha256, digest, sig, notes).value());
        EXPECT_EQ(notes, with_null ? Notes{} : Notes{std::string(kNoNullNote)});
        // The digest length is not compared: a shorter digest never matches.
        EXPECT_FALSE(verify_pkcs1v15(key.modulus(), key.exponent(), DigestAlgorithm::Sha256, ByteView(digest).first(20),
                                     sig, notes)
                         .value());
        // Another digest algorithm writes another DigestInfo.
        EXPECT_FALSE(
            verify_pkcs1v15(key.modulus(), key.exponent(), DigestAlgorithm::Sha3_256, digest, sig, notes).value());
    }
    // A block type other than 01, or a short padding run, does not verify.
    ByteVec em = pkcs1_encoded(256, digest_info(DigestAlgorithm::Sha256, digest, true));
    em[1] = 0x02;
    Notes notes;
    EXPECT_FALSE(verify_pkcs1v15(key.modulus(), key.exponent(), DigestAlgorithm::Sha256, digest, key.raw_sign(em), notes).value());
    em[1] = 0x01;
    em[5] = 0x00;
    EXPECT_FALSE(verify_pkcs1v15(key.modulus(), key.exponent(), DigestAlgorithm::Sha256, digest, key.raw_sign(em), notes).value());
}

TEST(RsaPkcs1, SignatureLengthsAndRanges) {
    const RawRsa key(2048);
    const ByteVec& digest = digest_of_abc();
    const ByteVec t = digest_info(DigestAlgorithm::Sha256, digest, true);
    // Encoded messages until one signature starts with a zero byte, which a signer may
    // drop.
    ByteVec short_sig;
    for (int i = 0; i < 4096 && short_sig.empty(); ++i) {
        const ByteVec d = DigestAlgorithm(DigestAlgorithm::Sha256).digest({base::as_bytes(std::to_string(i))});
        const ByteVec sig = key.raw_sign(pkcs1_encoded(256, digest_info(DigestAlgorithm::Sha256, d, true)));
        if (sig[0] == 0) {
            short_sig.assign(sig.begin() + 1, sig.end());
            Notes notes;
            EXPECT_TRUE(verify_pkcs1v15(key.modulus(), key.exponent(), DigestAlgorithm::Sha256, d, short_sig, notes).value());
            EXPECT_EQ(notes, Notes{std::string(kLengthNote)});
        }
    }
    EXPECT_FALSE(short_sig.empty());
    ByteVec longer = key.raw_sign(pkcs1_encoded(256, t));
    longer.insert(longer.begin(), 0x00);
    Notes notes;
    EXPECT_TRUE(verify_pkcs1v15(key.modulus(), key.exponent(), DigestAlgorithm::Sha256, digest, longer, notes).value());
    EXPECT_EQ(notes, Notes{std::string(kLengthNote)});
    notes.clear();
    for (const ByteVec& bad : {ByteVec(256, 0x00), key.modulus(), ByteVec(256, 0xFF), ByteVec()}) {
        auto em = recover_encoded_message(key.modulus(), key.exponent(), bad, notes);
        ASSERT_TRUE(em);
        EXPECT_FALSE(*em);
        EXPECT_FALSE(verify_pkcs1v15(key.modulus(), key.exponent(), DigestAlgorithm::Sha256, digest, bad, notes).value());
    }
    // A key too short for either DigestInfo answers false, without an error.
    const RawRsa tiny(512);
    const ByteVec d512 = DigestAlgorithm(DigestAlgorithm::Sha512).digest({base::as_bytes("abc")});
    EXPECT_FALSE(verify_pkcs1v15(tiny.modulus(), tiny.exponent(), DigestAlgorithm::Sha512, d512, ByteVec(64, 1), notes).value());
}

TEST(RsaKeys, RefusedPublicKeys) {
    ByteVec big(1025, 0xFF);
    big[0] = 0x01;  // 8193 bits
    ByteVec max(1024, 0xFF);  // 8192 bits
    const ByteVec f4 = unhex("010001");
    const std::tuple<ByteVec, ByteVec, const char*> cases[] = {
        {big, f4, "modulus too large"},
        {unhex("c4"), f4, "invalid modulus"},
        {ByteVec{}, f4, "invalid modulus"},
        {unhex("010001"), unhex("010003"), "invalid modulus"},
        {max, unhex("010000"), "invalid exponent"},
        {max, unhex("00"), "invalid exponent"},
        {max, unhex("01"), "public exponent too small"},
        {max, unhex("0200000001"), "public exponent too large"},
    };
    for (const auto& [n, e, reason] : cases) {
        Notes notes;
        auto r = verify_pkcs1v15(n, e, DigestAlgorithm::Sha256, digest_of_abc(), ByteVec(n.size(), 1), notes);
        ASSERT_FALSE(r) << reason;
        EXPECT_EQ(r.error().message(), std::string("malformed data: RSA key: ") + reason);
        EXPECT_EQ(verify_pss(n, e, DigestAlgorithm::Sha256, {}, digest_of_abc(), ByteVec(1, 1), notes).error(), r.error());
    }
    Notes notes;
    EXPECT_TRUE(recover_encoded_message(max, unhex("01ffffffff"), ByteVec(10, 1), notes));  // 2^33 − 1 is accepted
}

TEST(RsaPss, ModulusLengthsSaltsAndDigests) {
    // 2049 bits: the encoded message is one byte shorter than the modulus.
    for (const unsigned bits : {2048u, 2049u, 2055u}) {
        const RawRsa key(bits);
        const ByteVec& digest = digest_of_abc();
        for (const int salt : {0, 20, 32}) {
            const ByteVec sig = key.pss_sign(digest, EVP_sha256(), EVP_sha1(), salt);
            Notes notes;
            const PssParams params{DigestAlgorithm::Sha1, static_cast<std::uint64_t>(salt)};
            EXPECT_TRUE(verify_pss(key.modulus(), key.exponent(), DigestAlgorithm::Sha256, params, digest, sig, notes).value())
                << bits << " bits, salt " << salt;
            EXPECT_TRUE(notes.empty());
            const PssParams twenty{DigestAlgorithm::Sha1, 20};
            EXPECT_EQ(verify_pss(key.modulus(), key.exponent(), DigestAlgorithm::Sha256, twenty, digest, sig, notes).value(),
                      salt == 20);
            // The given digest must have the length of the signature's digest.
            EXPECT_FALSE(verify_pss(key.modulus(), key.exponent(), DigestAlgorithm::Sha384, {DigestAlgorithm::Sha1, std::nullopt},
                                    digest, sig, notes)
                             .value());
        }
    }
    // Python's hashlib: SHA-1(b"abc" + counter 0)[:5].
    EXPECT_EQ(tohex(mgf1(DigestAlgorithm::Sha1, base::as_bytes("abc"), 5)), "a03eb8ac3e");
    const ByteVec mask = mgf1(DigestAlgorithm::Sha256, base::as_bytes("x"), 100);
    ASSERT_EQ(mask.size(), 100u);
    const Byte counter2[] = {0, 0, 0, 2};
    const ByteVec third = DigestAlgorithm(DigestAlgorithm::Sha256).digest({base::as_bytes("x"), ByteView(counter2)});
    EXPECT_EQ(tohex(ByteView(mask).subspan(64, 32)), tohex(third));
}

}  // namespace
}  // namespace zantorel::sign::rsa_pad
