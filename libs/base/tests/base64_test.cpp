#include <gtest/gtest.h>

#include <random>
#include <string>

#include "zantorel/base/base64.hpp"

namespace zantorel::base {
namespace {

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(Base64, TheTestVectorsOfTheStandard) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(encode_base64(plain), encoded);
        auto decoded = decode_base64(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(text_of(*decoded), plain);
    }
}

TEST(Base64, RefusesEverythingButTheCanonicalForm) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Zg", "invalid base64 length 2"},                      // padding left out
        {"Zg=", "invalid base64 length 3"},
        {"Zh==", "invalid base64 trailing bits at offset 1"},   // "f" with a stray low bit
        {"Zm9=", "invalid base64 trailing bits at offset 2"},
        {"Zg==Zg==", "invalid base64 character at offset 2"},  // padding inside the text
        {"Z===", "invalid base64 character at offset 1"},
        {"Zm=v", "invalid base64 character at offset 2"},
        {"Zm9v\n", "invalid base64 length 5"},
        {"Zm 9", "invalid base64 character at offset 2"},
        {"Zm9-", "invalid base64 character at offset 3"},      // the URL alphabet
        {"Zm9_", "invalid base64 character at offset 3"},
    };
    for (const auto& [text, message] : cases) {
        auto decoded = decode_base64(text);
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.error(), message) << text;
    }
}

TEST(Base64, EveryByteValueAndLengthRoundTrips) {
    std::mt19937 random(7);
    for (std::size_t length = 0; length < 70; ++length) {
        std::vector<std::uint8_t> bytes(length);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        const std::string text = encode_base64(bytes);
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        auto back = decode_base64(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, bytes);
    }
    std::vector<std::uint8_t> all(256);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(decode_base64(encode_base64(all)).value(), all);
}

}  // namespace
}  // namespace zantorel::base
