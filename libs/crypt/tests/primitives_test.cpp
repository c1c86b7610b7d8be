#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "test_util.hpp"
#include "zantorel/crypt/aes_cbc.hpp"
#include "zantorel/crypt/primitives.hpp"

namespace zantorel::crypt {
namespace {

using zt_test::bytes_of;
using zt_test::tohex;
using zt_test::unhex;

TEST(CryptDigest, KnownAnswersAndPartsConcatenate) {
    const auto abc = bytes_of("abc");
    const auto a = bytes_of("a"), bc = bytes_of("bc");
    EXPECT_EQ(tohex(md5({abc})), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(tohex(md5({a, {}, bc})), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(tohex(sha256({a, bc})), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(tohex(sha384({abc})),
              "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7");
    EXPECT_EQ(tohex(sha512({abc})).substr(0, 32), "ddaf35a193617abacc417349ae204131");
}

TEST(CryptDigest, ByNameWithTheKnownAnswersOfAbc) {
    const auto a = bytes_of("a"), bc = bytes_of("bc");
    const std::pair<const char*, const char*> cases[] = {
        {"SHA1", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"SHA224", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {"SHA512-224", "4634270f707b6a54daae7530460842e20e37ed265ceee9a43e8924aa"},
        {"SHA512-256", "53048e2681941ef99b2e29b76b4c7dabe4c2d0c634fc6d46e0e2f13107e7af23"},
        {"SHA3-256", "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
        {"RIPEMD160", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    };
    for (const auto& [name, hex] : cases) {
        auto d = digest(name, {a, {}, bc});
        ASSERT_TRUE(d) << name;
        EXPECT_EQ(tohex(*d), hex) << name;
    }
    const Sha256Digest fixed = sha256({a, bc});
    EXPECT_EQ(digest("SHA256", {a, bc}), ByteVec(fixed.begin(), fixed.end()));
    EXPECT_FALSE(digest("NO-SUCH-DIGEST", {a}));
    EXPECT_FALSE(digest("NO-SUCH-DIGEST", {a}));  // asked again from the kept answer
}

// RFC 4231 test cases 1, 2 and 6 (a key longer than a block), and RFC 6070's PBKDF2 vectors.
// A file hashed in pieces of every awkward size gives the digest sha256sum computes of it,
// and the digest of the empty input when nothing is fed.
TEST(CryptDigest, Sha256InPiecesMatchesSha256sum) {
    ASSERT_TRUE(zt_test::have_tool("sha256sum")) << "sha256sum (coreutils) is needed";
    const auto dir = zt_test::temp_dir("sha256");
    ByteVec data(3 * 65536 + 1234);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 9));
    zt_test::write_bytes(dir / "in", data);
    const auto expected = zt_test::run("sha256sum " + (dir / "in").string() + " | cut -c1-64");
    ASSERT_TRUE(expected);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{65536},
                                    data.size()}) {
        Sha256Hasher hasher;
        for (std::size_t at = 0; at < data.size(); at += piece)
            hasher.update(ByteView(data).subspan(at, std::min(piece, data.size() - at)));
        EXPECT_EQ(tohex(hasher.finish()) + "\n", *expected) << "pieces of " << piece;
    }
    Sha256Hasher empty;
    empty.update({});
    EXPECT_EQ(tohex(empty.finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    std::filesystem::remove_all(dir);
}

TEST(CryptHmac, KnownAnswersOverParts) {
    const ByteVec key20(20, 0x0b), key131(131, 0xaa);
    const auto hi = bytes_of("Hi "), there = bytes_of("There"), jefe = bytes_of("Jefe");
    const auto what = bytes_of("what do ya want for nothing?");
    const auto big = bytes_of("Test Using Larger Than Block-Size Key - Hash Key First");
    EXPECT_EQ(tohex(*hmac("SHA256", key20, {hi, there})),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(tohex(*hmac("SHA512", jefe, {what})).substr(0, 32), "164b7a7bfcf819e2e395fbe73b56e0a3");
    EXPECT_EQ(tohex(*hmac("SHA256", key131, {big})),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    EXPECT_EQ(tohex(*hmac("SHA1", {}, {})), "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d");
    EXPECT_FALSE(hmac("NO-SUCH-DIGEST", key20, {hi}));
    EXPECT_EQ(digest_block_size("SHA256"), 64u);
    EXPECT_EQ(digest_block_size("SHA384"), 128u);
}

TEST(CryptPbkdf2, KnownAnswersAndCountZeroAsOne) {
    const auto password = bytes_of("password"), salt = bytes_of("salt");
    EXPECT_EQ(tohex(*pbkdf2("SHA1", password, salt, 1, 20)), "0c60c80f961f0e71f3a9b524af6012062fe037a6");
    EXPECT_EQ(tohex(*pbkdf2("SHA1", password, salt, 4096, 20)), "4b007901b765489abead49d926f721d065a429c1");
    EXPECT_EQ(pbkdf2("SHA256", password, salt, 0, 32), pbkdf2("SHA256", password, salt, 1, 32));
    EXPECT_EQ(pbkdf2("SHA256", {}, {}, 1, 16)->size(), 16u);
    EXPECT_FALSE(pbkdf2("NO-SUCH-DIGEST", password, salt, 1, 16));
}

TEST(CryptRandom, TryRandomBytesGivesFreshBytes) {
    const auto a = try_random_bytes(32), b = try_random_bytes(32);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    EXPECT_NE(*a, *b);
    ByteVec secret = *a;
    cleanse(secret);
    EXPECT_EQ(secret, ByteVec(32, 0));
}

TEST(CryptRc4, KnownKeystreams) {
    const ByteVec zeros(16, 0);
    EXPECT_EQ(tohex(rc4(unhex("0102030405"), zeros)), "b2396305f03dc027ccc3524a0a1118a8");
    EXPECT_EQ(tohex(rc4(unhex("0102030405060708090a0b0c0d0e0f10"), zeros)), "9ac7cc9a609d1ef7b2932899cde41b97");
    const auto plain = bytes_of("attack at dawn");
    EXPECT_EQ(rc4(unhex("0a0b0c"), rc4(unhex("0a0b0c"), plain)), plain);
    EXPECT_EQ(rc4({}, plain), plain);
}

TEST(CryptRc4, MatchesOpenssl) {
    if (!zt_test::have_tool("openssl")) GTEST_SKIP() << "openssl not installed";
    const auto dir = zt_test::temp_dir("rc4");
    ByteVec data(1000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    zt_test::write_bytes(dir / "in", data);
    struct Case { const char* cipher; const char* key; };
    for (const Case c : {Case{"rc4-40", "1f2e3d4c5b"}, Case{"rc4", "00112233445566778899aabbccddeeff"}}) {
        const auto out = zt_test::run(std::string("openssl enc -") + c.cipher + " -provider legacy -provider default -K " +
                                      c.key + " -in " + (dir / "in").string() + " | xxd -p | tr -d '\\n'");
        if (!out) GTEST_SKIP() << "openssl has no legacy provider";
        EXPECT_EQ(tohex(rc4(unhex(c.key), data)), *out) << c.cipher;
    }
    std::filesystem::remove_all(dir);
}

TEST(CryptAesCbc, NistVectors) {
    struct Case { const char* key; const char* cipher; };
    const AesIv iv = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const auto plain = unhex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    for (const Case c : {Case{"2b7e151628aed2a6abf7158809cf4f3c",
                              "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
                         Case{"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
                              "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"}}) {
        EXPECT_EQ(tohex(aes_cbc_encrypt(unhex(c.key), iv, plain, false)), c.cipher);
        EXPECT_EQ(aes_cbc_decrypt(unhex(c.key), iv, unhex(c.cipher), false), plain);
    }
}

TEST(CryptAesCbc, PaddedEncryptionMatchesOpenssl) {
    if (!zt_test::have_tool("openssl")) GTEST_SKIP() << "openssl not installed";
    const auto dir = zt_test::temp_dir("aes");
    const std::string iv_hex = "0f0e0d0c0b0a09080706050403020100";
    AesIv iv{};
    const auto ivb = unhex(iv_hex);
    std::copy(ivb.begin(), ivb.end(), iv.begin());
    for (const char* key : {"000102030405060708090a0b0c0d0e0f",
                            "101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f"}) {
        const std::string cipher = std::strlen(key) == 32 ? "aes-128-cbc" : "aes-256-cbc";
        for (std::size_t len : {0, 1, 15, 16, 17, 33, 100}) {
            ByteVec data(len);
            for (std::size_t i = 0; i < len; ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 5);
            zt_test::write_bytes(dir / "in", data);
            const auto out = zt_test::run("openssl enc -" + cipher + " -K " + key + " -iv " + iv_hex + " -in " +
                                          (dir / "in").string() + " | xxd -p | tr -d '\\n'");
            ASSERT_TRUE(out);
            const ByteVec mine = aes_cbc_encrypt(unhex(key), iv, data, true);
            EXPECT_EQ(tohex(mine), *out) << cipher << " length " << len;
            EXPECT_EQ(aes_cbc_decrypt(unhex(key), iv, mine, true), data) << cipher << " length " << len;
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(CryptAesCbc, LengthsWithAndWithoutPadding) {
    const ByteVec key(16, 7);
    const AesIv iv{};
    EXPECT_EQ(aes_cbc_encrypt(key, iv, ByteVec(20, 1), false).size(), 32u);
    EXPECT_EQ(aes_cbc_encrypt(key, iv, ByteVec(16, 1), true).size(), 32u);
    EXPECT_EQ(aes_cbc_encrypt(key, iv, ByteVec(16, 1), false).size(), 16u);
    EXPECT_EQ(aes_cbc_encrypt(key, iv, {}, true).size(), 16u);
    // Unpadded encryption fills with zeros, so decryption shows them.
    ByteVec expect(32, 0);
    std::fill_n(expect.begin(), 20, std::uint8_t{1});
    EXPECT_EQ(aes_cbc_decrypt(key, iv, aes_cbc_encrypt(key, iv, ByteVec(20, 1), false), false), expect);
}

TEST(CryptAesCbc, LenientUnpadding) {
    const ByteVec key(16, 9);
    const AesIv iv{};
    auto block_ending = [](std::vector<std::uint8_t> tail) {
        ByteVec b(16 - tail.size(), 0x41);
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    struct Case { const char* what; ByteVec plain; std::size_t kept; };
    const Case cases[] = {
        {"valid padding of 3", block_ending({3, 3, 3}), 13},
        {"last byte 0", block_ending({0}), 16},
        {"last byte 17", block_ending({17}), 16},
        {"tail not all equal", block_ending({2, 3, 3}), 16},
        {"whole block of 16", ByteVec(16, 16), 0},
    };
    for (const Case& c : cases) {
        const ByteVec cipher = aes_cbc_encrypt(key, iv, c.plain, false);
        const ByteVec plain = aes_cbc_decrypt(key, iv, cipher, true);
        EXPECT_EQ(plain.size(), c.kept) << c.what;
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), c.plain.begin())) << c.what;
    }
    // A trailing partial block is ignored.
    ByteVec cipher = aes_cbc_encrypt(key, iv, ByteVec(32, 5), false);
    cipher.resize(40, 0xEE);
    EXPECT_EQ(aes_cbc_decrypt(key, iv, cipher, false), ByteVec(32, 5));
    EXPECT_TRUE(aes_cbc_decrypt(key, iv, ByteVec(10, 1), true).empty());
}

TEST(CryptAesCbc, ShortKeysAreZeroFilledAndLongKeysSelectAes256) {
    const AesIv iv{};
    const ByteVec data(32, 0x33);
    ByteVec ten = unhex("00112233445566778899");
    ByteVec sixteen = ten;
    sixteen.resize(16, 0);
    EXPECT_EQ(aes_cbc_encrypt(ten, iv, data, false), aes_cbc_encrypt(sixteen, iv, data, false));
    EXPECT_FALSE(aes_cipher_for_key(ten).aes256);
    ByteVec forty(40, 0x5A);
    EXPECT_TRUE(aes_cipher_for_key(forty).aes256);
    EXPECT_EQ(aes_cbc_encrypt(forty, iv, data, false), aes_cbc_encrypt(ByteVec(32, 0x5A), iv, data, false));
    EXPECT_NE(aes_cbc_encrypt(ByteVec(32, 0x5A), iv, data, false), aes_cbc_encrypt(ByteVec(16, 0x5A), iv, data, false));
}

// SipHash-1-3 with 8-byte output, computed by OpenSSL.
std::uint64_t openssl_siphash13(const std::string& data, const unsigned char (&key)[16]) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
    unsigned int size = 8, c = 1, d = 3;
    OSSL_PARAM params[] = {OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_SIZE, &size),
                           OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c),
                           OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d), OSSL_PARAM_construct_end()};
    EXPECT_EQ(EVP_MAC_init(ctx, key, sizeof key, params), 1);
    EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    unsigned char out[8];
    std::size_t written = 0;
    EVP_MAC_final(ctx, out, &written, sizeof out);
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | out[i];
    return value;
}

TEST(CryptSipHash13, MatchesOpenSslInPiecesOfAnySize) {
    const unsigned char zero[16] = {};
    const unsigned char key[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    for (std::size_t length : {0, 1, 7, 8, 9, 15, 16, 63, 1000}) {
        std::string data;
        for (std::size_t i = 0; i < length; ++i) data.push_back(static_cast<char>(i * 7 + 3));
        const ByteView bytes = base::as_bytes(data);
        for (std::size_t piece : {1, 5, 8, 13}) {
            SipHasher13 plain, keyed(k0, k1);
            for (std::size_t i = 0; i < bytes.size(); i += piece) {
                const ByteView part = bytes.subspan(i, std::min(piece, bytes.size() - i));
                plain.write(part);
                keyed.write(part);
            }
            EXPECT_EQ(plain.finish(), openssl_siphash13(data, zero)) << length << " in pieces of " << piece;
            EXPECT_EQ(keyed.finish(), openssl_siphash13(data, key)) << length << " in pieces of " << piece;
        }
        EXPECT_EQ(siphash13(k0, k1, bytes), openssl_siphash13(data, key)) << length;
    }
}

TEST(CryptSipHash13, IntegersAreWrittenAsLittleEndianBytes) {
    SipHasher13 integers, bytes;
    integers.write_u8(1);
    integers.write_u16(0x0302);
    integers.write_u32(0x07060504);
    integers.write_u64(0x0f0e0d0c0b0a0908ULL);
    bytes.write(unhex("0102030405060708090a0b0c0d0e0f"));
    EXPECT_EQ(integers.finish(), bytes.finish());
}

TEST(CryptSipHash13, ZeroKeyDigests) {
    // Reference values from an independent SipHash-1-3 implementation with zero keys.
    struct Case { const char* hex; std::uint64_t digest; };
    const Case cases[] = {
        {"61", 0x407448d2b89b1813ULL},
        {"61626364656667", 0x6db12aae9070f506ULL},
        {"6162636465666768", 0x3f7b849c0b8e35eaULL},
        {"000102030405060708090a0b0c0d0e", 0xf30eb725bb91c9eaULL},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f3031"
         "32333435363738393a3b3c3d3e3f",
         0x75e05fd5bbc870c6ULL},
    };
    for (const Case& c : cases) EXPECT_EQ(siphash13(0, 0, unhex(c.hex)), c.digest) << c.hex;
}

}  // namespace
}  // namespace zantorel::crypt
