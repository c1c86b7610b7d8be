// LZWDecode.
#include "support.hpp"

namespace zantorel::filters::testing {
namespace {

// Packs codes of the given widths, most significant bit first.
ByteVec pack_codes(std::initializer_list<std::pair<unsigned, unsigned>> codes) {
    ByteVec out;
    std::uint64_t acc = 0;
    unsigned n = 0;
    for (auto [code, width] : codes) {
        acc = (acc << width) | code;
        n += width;
        while (n >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc >> (n - 8)));
            n -= 8;
        }
    }
    if (n) out.push_back(static_cast<std::uint8_t>(acc << (8 - n)));
    return out;
}

TEST(Lzw, DecodesTheClassicExample) {
    // The well-known example: "-----A---B" with early change.
    const ByteVec data = {0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01};
    auto out = lzw_decode(data, true, 100);
    ASSERT_TRUE(out) << out.error().error;
    EXPECT_EQ(S(*out), "-----A---B");
}

TEST(Lzw, RoundTripsAndAgreesWithQpdf) {
    struct Case {
        const char* name;
        ByteVec input;
        bool early;
        bool clear_when_full;
    };
    const Case cases[] = {
        {"text, early change", sample_text(60000), true, true},
        {"text, late change", sample_text(60000), false, true},
        {"random, table refilled", random_bytes(20000, 5), true, true},
        {"random, table left full", random_bytes(20000, 6), true, false},
        {"random, late change, full", random_bytes(20000, 8), false, false},
        {"one run of a byte", ByteVec(5000, 'x'), true, true},
        {"empty", ByteVec{}, true, true},
    };
    ASSERT_TRUE(have_tool("qpdf"));
    for (const auto& c : cases) {
        const ByteVec packed = lzw_encode(c.input, c.early, c.clear_when_full);
        auto out = lzw_decode(packed, c.early, c.input.size());
        ASSERT_TRUE(out) << c.name << ": " << out.error().error;
        EXPECT_EQ(*out, c.input) << c.name;
        if (c.clear_when_full && !c.input.empty()) {
            auto theirs = qpdf_decode(std::string("/Filter /LZWDecode /DecodeParms << /EarlyChange ") +
                                          (c.early ? "1" : "0") + " >>",
                                      packed);
            ASSERT_TRUE(theirs) << c.name;
            EXPECT_EQ(*theirs, c.input) << c.name << ": qpdf reads the data differently";
        }
    }
}

TEST(Lzw, EarlyChangeMovesTheWidthSwitchByOneCode) {
    // After a clear code, codes 0 to 253 are read at 9 bits in both modes. With
    // early change code 254 is read at 10 bits; without it, code 254 is still
    // 9 bits wide and code 255 is the first at 10.
    auto build = [](bool early) {
        ByteVec out;
        std::uint64_t acc = 0;
        unsigned n = 0;
        auto put = [&](unsigned code, unsigned width) {
            acc = (acc << width) | code;
            n += width;
            while (n >= 8) {
                out.push_back(static_cast<std::uint8_t>(acc >> (n - 8)));
                n -= 8;
            }
        };
        put(256, 9);
        for (unsigned i = 0; i < 254; ++i) put('a' + i % 26, 9);
        put('Y', early ? 10 : 9);
        put('Z', 10);
        put(257, 10);
        if (n) out.push_back(static_cast<std::uint8_t>(acc << (8 - n)));
        return out;
    };
    std::string expected;
    for (unsigned i = 0; i < 254; ++i) expected += static_cast<char>('a' + i % 26);
    expected += "YZ";
    const ByteVec early = build(true), late = build(false);
    EXPECT_EQ(S(lzw_decode(early, true, 1000).value()), expected);
    EXPECT_EQ(S(lzw_decode(late, false, 1000).value()), expected);
    EXPECT_NE(S(lzw_decode(early, false, 1000).value_or(ByteVec{})), expected);
    EXPECT_NE(S(lzw_decode(late, true, 1000).value_or(ByteVec{})), expected);
}

TEST(Lzw, EndsAtTheEndCodeOrTheEndOfData) {
    // 'A' 'B' then end; then the same without the end code; then data after the end code.
    EXPECT_EQ(S(*lzw_decode(pack_codes({{256, 9}, {65, 9}, {66, 9}, {257, 9}}), true, 10)), "AB");
    EXPECT_EQ(S(*lzw_decode(pack_codes({{256, 9}, {65, 9}, {66, 9}}), true, 10)), "AB");
    EXPECT_EQ(S(*lzw_decode(pack_codes({{65, 9}, {257, 9}, {66, 9}}), true, 10)), "A");
    // A clear code in the middle resets the table: 258 is unknown again after it.
    EXPECT_EQ(S(*lzw_decode(pack_codes({{65, 9}, {66, 9}, {258, 9}, {257, 9}}), true, 10)), "ABAB");
}

TEST(Lzw, RejectsCodesOutsideTheTable) {
    struct Case {
        const char* name;
        ByteVec data;
        const char* message;
        const char* partial;
    };
    const Case cases[] = {
        {"first code above 255", pack_codes({{300, 9}}), "code 300 before any table entry", ""},
        {"above 255 right after clear", pack_codes({{65, 9}, {256, 9}, {258, 9}}), "code 258 before any table entry",
         "A"},
        {"beyond the next free entry", pack_codes({{256, 9}, {65, 9}, {300, 9}}), "code 300 not in table (next 258)",
         "A"},
        {"two past the next free entry", pack_codes({{65, 9}, {66, 9}, {260, 9}}), "code 260 not in table (next 259)",
         "AB"},
    };
    for (const auto& c : cases) {
        auto out = lzw_decode(c.data, true, 100);
        ASSERT_FALSE(out) << c.name;
        EXPECT_EQ(out.error().error.message(), std::string("LZWDecode: corrupt data: ") + c.message) << c.name;
        EXPECT_EQ(S(out.error().partial), c.partial) << c.name;
    }
}

TEST(Lzw, OutputLimitIsExact) {
    const ByteVec input = sample_text(10000);
    const ByteVec packed = lzw_encode(input, true);
    ASSERT_TRUE(lzw_decode(packed, true, input.size()));
    for (std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{input.size() - 1}}) {
        auto out = lzw_decode(packed, true, limit);
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error().error, FilterError::limit_exceeded(limit));
        EXPECT_TRUE(out.error().partial.empty());
    }
    // A long repeated string: the code that would cross the limit is refused whole.
    const ByteVec run(100000, 'q');
    const ByteVec packed_run = lzw_encode(run, true);
    EXPECT_TRUE(lzw_decode(packed_run, true, run.size()));
    EXPECT_FALSE(lzw_decode(packed_run, true, run.size() - 1));
}

}  // namespace
}  // namespace zantorel::filters::testing
