#include <gtest/gtest.h>

#include "zantorel/base/utf8.hpp"

namespace zantorel::base {
namespace {

// Every library reads invalid UTF-8 by one rule: one U+FFFD per maximal subpart.
TEST(Utf8Test, InvalidBytesReadAsOneReplacementPerMaximalSubpart) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a\xE2\x82" "b", "a" + r + "b"},              // truncated three-byte sequence
        {"\xF0\x9F\x98", r},                            // truncated at the end
        {"\x80\xBF", r + r},                            // stray continuation bytes
        {"\xC0\x80", r + r},                            // overlong form
        {"\xE0\x80\x80", r + r + r},                    // overlong three-byte form
        {"\xED\xA0\x80", r + r + r},                    // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},            // above U+10FFFF
        {"\xF5\x80", r + r},                            // never a lead byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
        EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
    }
    const Utf8Char truncated = decode_utf8("\xE2\x82", 0);
    EXPECT_FALSE(truncated.valid);
    EXPECT_EQ(truncated.length, 2);
}

TEST(Utf8Test, Utf16UnitsAndBigEndianBytes) {
    EXPECT_EQ(utf16_units(U'A').count, 1);
    const Utf16Units pair = utf16_units(U'\U0001F600');
    ASSERT_EQ(pair.count, 2);
    EXPECT_EQ(pair.unit[0], 0xD83D);
    EXPECT_EQ(pair.unit[1], 0xDE00);
    EXPECT_EQ(utf16_units(0xD800).unit[0], 0xFFFD);
    std::string out;
    append_utf16be(out, U'\u00E9');
    append_utf16be(out, U'\U0001F600');
    EXPECT_EQ(out, std::string("\x00\xE9\xD8\x3D\xDE\x00", 6));
}

}  // namespace
}  // namespace zantorel::base
