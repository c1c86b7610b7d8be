// FlateDecode and the zlib encoder.
#include "support.hpp"

namespace zantorel::filters::testing {
namespace {

// Raw deflate data whose first two bytes (08 1D) also read as a valid zlib
// header: a non-final stored block of 29 bytes followed by an empty final one.
ByteVec fake_header_deflate() {
    ByteVec d = {0x08, 0x1D, 0x00, 0xE2, 0xFF};
    for (int i = 0; i < 29; ++i) d.push_back(static_cast<std::uint8_t>('a' + i % 26));
    for (std::uint8_t b : {0x01, 0x00, 0x00, 0xFF, 0xFF}) d.push_back(b);
    return d;
}

TEST(Flate, DecodesZlibRawAndDamagedTrailers) {
    const ByteVec text = sample_text(50000);
    auto zlib_data = python_bytes("zlib.compress(data, 9)", text);
    auto raw_data = python_bytes("(lambda c: c.compress(data) + c.flush())(zlib.compressobj(6, zlib.DEFLATED, -15))",
                                 text);
    if (!zlib_data || !raw_data) GTEST_SKIP() << "python3 not available";

    ByteVec bad_adler = *zlib_data;
    bad_adler.back() ^= 0xFF;
    ByteVec trailing = *zlib_data;
    for (char c : std::string_view("\r\nendstream garbage")) trailing.push_back(static_cast<std::uint8_t>(c));

    const std::pair<const char*, ByteVec> cases[] = {
        {"zlib", *zlib_data},
        {"wrong Adler-32", bad_adler},
        {"no Adler-32 at all", ByteVec(zlib_data->begin(), zlib_data->end() - 4)},
        {"bytes after the end", trailing},
        {"raw deflate", *raw_data},
    };
    for (const auto& [name, data] : cases) {
        auto out = flate_decode(data, 1 << 20);
        ASSERT_TRUE(out) << name << ": " << out.error().error;
        EXPECT_EQ(*out, text) << name;
    }
}

TEST(Flate, RetriesAsRawDeflateWhenTheHeaderIsAccidental) {
    auto out = flate_decode(fake_header_deflate(), 1000);
    ASSERT_TRUE(out) << out.error().error;
    EXPECT_EQ(S(*out), "abcdefghijklmnopqrstuvwxyzabc");
}

TEST(Flate, ReportsCorruptDataWithPartialOutput) {
    const ByteVec text = sample_text(200000);
    const ByteVec packed = flate_encode(text);

    struct Case {
        const char* name;
        ByteVec data;
        const char* message;
    };
    const Case cases[] = {
        {"cut in the middle", ByteVec(packed.begin(), packed.begin() + packed.size() / 2),
         "unexpected end of deflate data"},
        {"header only", ByteVec{0x78, 0x9C}, "unexpected end of deflate data"},
        {"empty", ByteVec{}, "unexpected end of deflate data"},
        {"preset dictionary", ByteVec{0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00},
         "zlib preset dictionary is not allowed in PDF"},
    };
    for (const auto& c : cases) {
        auto out = flate_decode(c.data, 1 << 20);
        ASSERT_FALSE(out) << c.name;
        EXPECT_EQ(out.error().error, FilterError::corrupt("FlateDecode", c.message)) << c.name;
        EXPECT_EQ(out.error().error.message(), std::string("FlateDecode: corrupt data: ") + c.message);
        const ByteVec& partial = out.error().partial;
        ASSERT_LE(partial.size(), text.size()) << c.name;
        EXPECT_TRUE(std::equal(partial.begin(), partial.end(), text.begin())) << c.name << ": partial is no prefix";
    }
    // A stored block of "abc" followed by a block of the invalid type 3.
    auto bad = flate_decode(ByteVec{0x00, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c', 0x07}, 100);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().error.message(), "FlateDecode: corrupt data: deflate decompression error");
    EXPECT_EQ(S(bad.error().partial), "abc");
    // Cutting the stream in half still hands on a good share of the data.
    auto cut = flate_decode(ByteView(packed).first(packed.size() / 2), 1 << 20);
    EXPECT_GT(cut.error().partial.size(), text.size() / 4);
}

TEST(Flate, OutputLimitIsExact) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{4097},
                             std::size_t{100000}}) {
        const ByteVec data = random_bytes(size, 3, 4);
        const ByteVec packed = flate_encode(data);
        auto exact = flate_decode(packed, size);
        ASSERT_TRUE(exact) << size << ": " << exact.error().error;
        EXPECT_EQ(*exact, data);
        if (size == 0) continue;
        auto over = flate_decode(packed, size - 1);
        ASSERT_FALSE(over) << size;
        EXPECT_EQ(over.error().error.message(),
                  "decoded output exceeds the limit of " + std::to_string(size - 1) + " bytes");
        EXPECT_TRUE(over.error().partial.empty());
    }
}

// One thread decodes streams of very different sizes one after another (a document's
// object streams, then a picture): each result is its own data only, whole or cut.
TEST(Flate, StreamsDecodedInTurnGiveOnlyTheirOwnBytes) {
    const std::size_t sizes[] = {6 << 20, 300, 70000, 5 << 20, 900, 200000};
    for (const std::size_t size : sizes) {
        const ByteVec data = random_bytes(size, static_cast<unsigned>(size), 16);
        const ByteVec packed = flate_encode(data);
        auto whole = flate_decode(packed, 16 << 20);
        ASSERT_TRUE(whole) << size << ": " << whole.error().error;
        EXPECT_EQ(*whole, data) << size;
        auto cut = flate_decode(ByteView(packed).first(packed.size() / 2), 16 << 20);
        ASSERT_FALSE(cut) << size;
        const ByteVec& partial = cut.error().partial;
        ASSERT_LT(partial.size(), data.size()) << size;
        EXPECT_TRUE(std::equal(partial.begin(), partial.end(), data.begin())) << size << ": partial is no prefix";
    }
}

TEST(Flate, BombStopsAtTheLimit) {
    // 64 MiB of zeros pack into about 64 KiB.
    ByteVec bomb;
    {
        const ByteVec chunk(1 << 20, 0);
        ByteVec raw;
        raw.reserve(std::size_t{64} << 20);
        for (int i = 0; i < 64; ++i) raw.insert(raw.end(), chunk.begin(), chunk.end());
        bomb = flate_encode(raw);
    }
    ASSERT_LT(bomb.size(), std::size_t{1} << 20);
    auto out = flate_decode(bomb, 16 << 20);
    ASSERT_FALSE(out);
    EXPECT_TRUE(out.error().error.is_limit_exceeded());
    const std::vector<FilterSpec> chain{FilterSpec{.kind = FilterKind::Flate}};
    EXPECT_EQ(decode_filters(chain, bomb, 16 << 20).error(), FilterError::limit_exceeded(16 << 20));
}

TEST(FlateEncode, RoundTripsThroughZlibAndOurDecoder) {
    // Short inputs get smaller windows, the sizes around each step included.
    const ByteVec inputs[] = {ByteVec{},           B("x"),
                              sample_text(249),    sample_text(250),
                              sample_text(251),    random_bytes(763, 5),
                              sample_text(5000),   sample_text(32506),
                              sample_text(300000), random_bytes(70000, 11)};
    for (const ByteVec& input : inputs) {
        const ByteVec packed = flate_encode(input);
        ASSERT_GE(packed.size(), 6u);
        EXPECT_EQ(packed[0], 0x78);
        EXPECT_EQ(packed[1], 0x9C) << "level 6 header";
        auto ours = flate_decode(packed, input.size());
        ASSERT_TRUE(ours) << ours.error().error;
        EXPECT_EQ(*ours, input);
        auto theirs = python_bytes("zlib.decompress(data)", packed);  // checks the Adler-32 too
        if (!theirs) GTEST_SKIP() << "python3 not available";
        EXPECT_EQ(*theirs, input);
    }
    // Same bytes as zlib's own level-6 compressor.
    const ByteVec text = sample_text(100000);
    auto reference = python_bytes("zlib.compress(data, 6)", text);
    ASSERT_TRUE(reference);
    EXPECT_EQ(flate_encode(text), *reference);
}

}  // namespace
}  // namespace zantorel::filters::testing
