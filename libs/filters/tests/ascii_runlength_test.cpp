// ASCIIHexDecode, ASCII85Decode and RunLengthDecode.
#include "support.hpp"

namespace zantorel::filters::testing {
namespace {

struct Case {
    const char* input;
    const char* output;  // the answer, or the partial output on failure
    const char* error;   // null when decoding succeeds
};

void run_table(const char* filter, DecodeResult (*decode)(ByteView, std::uint64_t), std::span<const Case> cases) {
    for (const auto& c : cases) {
        // String literals may hold NULs: sizes come from the std::string_view of a fixed length below.
        const std::string_view input(c.input);
        auto out = decode(B(input), 1000);
        if (!c.error) {
            ASSERT_TRUE(out) << filter << " '" << input << "': " << out.error().error;
            EXPECT_EQ(S(*out), c.output) << filter << " '" << input << "'";
        } else {
            ASSERT_FALSE(out) << filter << " '" << input << "'";
            EXPECT_EQ(out.error().error.message(), std::string(filter) + ": corrupt data: " + c.error)
                << "'" << input << "'";
            EXPECT_EQ(S(out.error().partial), c.output) << filter << " '" << input << "'";
        }
    }
}

TEST(AsciiHex, DecodesAndRejects) {
    const Case cases[] = {
        {"48656c6C6F", "Hello", nullptr},
        {" 48 65\t6c\r\n6c\f6F >", "Hello", nullptr},
        {"4", "\x40", nullptr},
        {"414>", "A\x40", nullptr},
        {"41>zz not read", "A", nullptr},
        {"", "", nullptr},
        {">", "", nullptr},
        {"4G", "", "invalid character 0x47 at offset 1"},
        {"4142 43x", "ABC", "invalid character 0x78 at offset 7"},
        {"41~", "A", "invalid character 0x7e at offset 2"},
    };
    run_table("ASCIIHexDecode", ascii_hex_decode, cases);
    // White space includes NUL.
    EXPECT_EQ(S(*ascii_hex_decode(B(std::string_view("4\0" "1", 3)), 10)), "A");
}

TEST(Ascii85, DecodesAndRejects) {
    const Case cases[] = {
        {"87cURD]i,\"Ebo80~>", "Hello World!", nullptr},
        {"<~87cURD]i,\"Ebo80~>", "Hello World!", nullptr},
        {" \r\n<~87cU RD]i\n,\"Ebo80~>", "Hello World!", nullptr},
        {"87cURD]i,\"Ebo80", "Hello World!", nullptr},
        {"s8W-!", "\xFF\xFF\xFF\xFF", nullptr},
        {"", "", nullptr},
        {"!~", "", "final group has a single character"},
        {"87cURD]i,\"Ebo80!~>", "Hello World!", "final group has a single character"},
        {"uuuuu", "", "group ending at 4 exceeds 2^32"},
        {"<~87cUR uuuuu~>", "Hell", "group ending at 10 exceeds 2^32"},
        {"uuuu~", "", "final group exceeds 2^32"},
        {"!!z", "", "'z' inside a group at 2"},
        {"87cURv", "Hell", "invalid character 0x76 at 5"},
        {"<~{", "", "invalid character 0x7b at 0"},
    };
    run_table("ASCII85Decode", ascii85_decode, cases);
    for (const char* zeros : {"z~", "<~z~>", "  <~z"}) {
        auto out = ascii85_decode(B(zeros), 100);
        ASSERT_TRUE(out) << zeros;
        EXPECT_EQ(*out, ByteVec(4, 0)) << zeros;
    }
}

TEST(Ascii85, AgreesWithPython) {
    for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{5},
                             std::size_t{9999}}) {
        ByteVec data = random_bytes(size, static_cast<unsigned>(size));
        if (size == 9999)
            for (std::size_t i = 100; i < 200; ++i) data[i] = 0;  // several "z" groups
        auto encoded = python_bytes("base64.a85encode(data, adobe=True, wrapcol=64)", data);
        if (!encoded) GTEST_SKIP() << "python3 not available";
        auto out = ascii85_decode(*encoded, data.size());
        ASSERT_TRUE(out) << size << ": " << out.error().error;
        EXPECT_EQ(*out, data) << size;
        // And the other way round: python reads what we read.
        auto back = python_bytes("base64.a85decode(data, adobe=True)", *encoded);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, *out);
    }
}

TEST(RunLength, DecodesAndRejects) {
    struct RlCase {
        ByteVec input;
        std::string output;
        const char* error;
    };
    using namespace std::literals;
    const RlCase cases[] = {
        {B("\x02" "abc" "\xFE" "z" "\x80" "ignored"sv), "abczzz", nullptr},
        {B("\x00" "a" "\x81" "b"sv), "a" + std::string(128, 'b'), nullptr},
        {B("\x01" "ab"), "ab", nullptr},
        {ByteVec{}, "", nullptr},
        {ByteVec{0x80}, "", nullptr},
        {ByteVec{0x00}, "", "truncated literal run"},
        {B("\x00" "a" "\x04" "bc"sv), "abc", "truncated literal run"},
        {ByteVec{0xFF}, "", "truncated repeat run"},
        {B("\x00" "q" "\xFF"sv), "q", "truncated repeat run"},
    };
    for (const auto& c : cases) {
        auto out = run_length_decode(c.input, 1000);
        if (!c.error) {
            ASSERT_TRUE(out) << c.output << ": " << out.error().error;
            EXPECT_EQ(S(*out), c.output);
        } else {
            ASSERT_FALSE(out) << c.output;
            EXPECT_EQ(out.error().error.message(), std::string("RunLengthDecode: corrupt data: ") + c.error);
            EXPECT_EQ(S(out.error().partial), c.output);
        }
    }
}

TEST(AsciiAndRunLength, OutputLimitIsExact) {
    struct LimitCase {
        const char* name;
        DecodeResult (*decode)(ByteView, std::uint64_t);
        ByteVec input;
        std::size_t decoded_size;
    };
    using namespace std::literals;
    const LimitCase cases[] = {
        {"hex", ascii_hex_decode, B("41424344454"), 6},
        {"hex pairs", ascii_hex_decode, B("4142434445"), 5},
        {"a85 full group", ascii85_decode, B("87cURD]i,\"Ebo80~>"), 12},
        {"a85 final group", ascii85_decode, B("87cURD]i,\"Ebo8~>"), 11},
        {"a85 z", ascii85_decode, B("zz"), 8},
        {"rl literal", run_length_decode, B("\x04" "abcde"), 5},
        {"rl repeat", run_length_decode, B("\x00" "a" "\x81" "b"sv), 129},
    };
    for (const auto& c : cases) {
        auto exact = c.decode(c.input, c.decoded_size);
        ASSERT_TRUE(exact) << c.name << ": " << exact.error().error;
        EXPECT_EQ(exact->size(), c.decoded_size) << c.name;
        auto over = c.decode(c.input, c.decoded_size - 1);
        ASSERT_FALSE(over) << c.name;
        EXPECT_EQ(over.error().error.message(),
                  "decoded output exceeds the limit of " + std::to_string(c.decoded_size - 1) + " bytes")
            << c.name;
        EXPECT_TRUE(over.error().partial.empty()) << c.name;
    }
}

}  // namespace
}  // namespace zantorel::filters::testing
