#include <gtest/gtest.h>

#include "test_util.hpp"
#include "zantorel/crypt/password.hpp"
#include "zantorel/crypt/primitives.hpp"

namespace zantorel::crypt {
namespace {

using zt_test::bytes_of;

TEST(CryptPdfDocEncoding, EncodeCharacters) {
    struct Case { char32_t c; std::optional<Byte> b; };
    const Case cases[] = {
        {U'A', 0x41},     {0x20AC, 0xA0},       {0x00A0, std::nullopt}, {0x00E9, 0xE9},
        {0x02D8, 0x18},   {0x0018, std::nullopt}, {0x001F, std::nullopt}, {0x0080, std::nullopt},
        {0x2022, 0x80},   {0x017E, 0x9E},       {0xFFFD, std::nullopt}, {0x4E2D, std::nullopt},
        {0x007F, 0x7F},   {0x00AD, 0xAD},       {0x0100, std::nullopt}, {0x0009, 0x09},
    };
    for (const Case& c : cases) EXPECT_EQ(pdf_doc_encode_char(c.c), c.b) << std::hex << unsigned(c.c);
}

TEST(CryptPdfDocEncoding, DecodeInvertsEncodeForEveryByte) {
    EXPECT_EQ(pdf_doc_decode_byte(0x9F), char32_t{0xFFFD});
    EXPECT_EQ(pdf_doc_decode_byte(0xA0), char32_t{0x20AC});
    EXPECT_EQ(pdf_doc_decode_byte(0x7F), char32_t{0x7F});
    for (int b = 0; b < 256; ++b) {
        if (b == 0x9F) continue;
        EXPECT_EQ(pdf_doc_encode_char(pdf_doc_decode_byte(static_cast<Byte>(b))), static_cast<Byte>(b)) << b;
    }
}

TEST(CryptPdfDocEncoding, TextDropsUnencodableCharacters) {
    const PdfDocBytes plain = pdf_doc_encode("caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(plain.bytes, (ByteVec{'c', 'a', 'f', 0xE9, ' ', 0xA0}));
    EXPECT_FALSE(plain.dropped);
    const PdfDocBytes cjk = pdf_doc_encode("a\xE4\xB8\xAD" "b");
    EXPECT_EQ(cjk.bytes, bytes_of("ab"));
    EXPECT_TRUE(cjk.dropped);
    const PdfDocBytes broken = pdf_doc_encode("a\xFF" "b");
    EXPECT_EQ(broken.bytes, bytes_of("ab"));
    EXPECT_TRUE(broken.dropped);
    EXPECT_EQ(pdf_doc_password(std::string(40, 'x')).size(), 32u);
}

TEST(CryptPaddedPassword, FillsWithThePaddingString) {
    const auto empty = padded_password({});
    EXPECT_TRUE(std::equal(empty.begin(), empty.end(), kPasswordPadding.begin()));
    const auto abc = padded_password(bytes_of("abc"));
    EXPECT_EQ(ByteVec(abc.begin(), abc.begin() + 3), bytes_of("abc"));
    EXPECT_TRUE(std::equal(abc.begin() + 3, abc.end(), kPasswordPadding.begin()));
    const auto longer = padded_password(ByteVec(40, 'z'));
    EXPECT_EQ(ByteVec(longer.begin(), longer.end()), ByteVec(32, 'z'));
}

TEST(CryptSaslprep, PreparesOrFallsBackToRawBytes) {
    struct Case { const char* what; std::string in; std::string out; };
    const Case cases[] = {
        {"plain ascii", "user", "user"},
        {"case kept", "USER", "USER"},
        {"soft hyphen mapped to nothing", "I\xC2\xAD" "X", "IX"},
        {"compatibility form normalised", "\xC2\xAA", "a"},
        {"roman numeral nine", "\xE2\x85\xA8", "IX"},
        {"non-ascii space becomes space", "a\xC2\xA0" "b", "a b"},
        {"empty", "", ""},
        {"prohibited control character keeps raw bytes", "\xC2\xAA\x07", "\xC2\xAA\x07"},
        {"unassigned code point keeps raw bytes", "\xC2\xAA\xC8\xA1", "\xC2\xAA\xC8\xA1"},
        {"bidirectional rule keeps raw bytes", "\xD8\xA7\xC2\xAA", "\xD8\xA7\xC2\xAA"},
        {"invalid utf-8 keeps raw bytes", "\xC2\xAA\xFF", "\xC2\xAA\xFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(base::to_string(saslprep_password(c.in)), c.out) << c.what;
}

TEST(CryptSaslprep, CutsTo127Bytes) {
    EXPECT_EQ(saslprep_password(std::string(200, 'a')), ByteVec(127, 'a'));
    std::string euros;
    for (int i = 0; i < 50; ++i) euros += "\xE2\x82\xAC";
    const ByteVec cut = saslprep_password(euros);
    EXPECT_EQ(cut.size(), 127u);
    EXPECT_EQ(base::to_string(cut), euros.substr(0, 127));
}

TEST(CryptPreparePassword, ByMethod) {
    const ByteVec rc4 = prepare_password("abc", EncryptionMethod::Rc4_128);
    const auto padded = padded_password(bytes_of("abc"));
    EXPECT_EQ(rc4, ByteVec(padded.begin(), padded.end()));
    EXPECT_EQ(prepare_password("abc", EncryptionMethod::Aes128), rc4);
    EXPECT_EQ(prepare_password("\xC2\xAA", EncryptionMethod::Aes256), bytes_of("a"));
    // The empty password prepares to the bare padding string for the RC4 family.
    const ByteVec empty = prepare_password("", EncryptionMethod::Rc4_40);
    EXPECT_EQ(empty, ByteVec(kPasswordPadding.begin(), kPasswordPadding.end()));
    EXPECT_EQ(prepare_password("\xE4\xB8\xAD", EncryptionMethod::Rc4_40), empty);
}

}  // namespace
}  // namespace zantorel::crypt
