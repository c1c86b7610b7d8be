// FlateDecode and the zlib encoder.
#include <zlib.h>

#include <limits>
#include <optional>

#include "internal.hpp"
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

// Deflate data written bit by bit: fields go least significant bit first, Huffman codes
// most significant first.
class DeflateBits {
public:
    void field(unsigned value, int bits) {
        for (int i = 0; i < bits; ++i) bit((value >> i) & 1);
    }
    void code(unsigned value, int bits) {
        for (int i = bits - 1; i >= 0; --i) bit((value >> i) & 1);
    }
    // A symbol of the fixed literal/length code (the reserved 286 and 287 included).
    void fixed_symbol(unsigned symbol) {
        if (symbol < 144) code(0x30 + symbol, 8);
        else if (symbol < 256) code(0x190 + symbol - 144, 9);
        else if (symbol < 280) code(symbol - 256, 7);
        else code(0xC0 + symbol - 280, 8);
    }
    ByteVec bytes() const { return bytes_; }

private:
    void bit(unsigned b) {
        if (used_ == 8) {
            bytes_.push_back(0);
            used_ = 0;
        }
        bytes_.back() |= static_cast<std::uint8_t>(b << used_++);
    }
    ByteVec bytes_;
    int used_ = 8;
};

// A zlib stream: header, the deflate data, then the Adler-32 of `checked`.
ByteVec zlib_wrapped(ByteView deflate, ByteView checked) {
    ByteVec out;
    out.reserve(2 + deflate.size() + 4);
    out.push_back(0x78);
    out.push_back(0x01);
    out.insert(out.end(), deflate.begin(), deflate.end());
    const uLong check = adler32_z(adler32(0L, Z_NULL, 0), checked.data(), checked.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>((check >> shift) & 0xFF));
    return out;
}

// A fixed-code block of `count` letters, then a match whose length or distance code is
// one of the reserved ones zlib refuses, then the end of the block.
ByteVec reserved_code_block(std::size_t count, unsigned length_symbol, unsigned distance_code) {
    DeflateBits bits;
    bits.field(1, 1);  // the final block
    bits.field(1, 2);  // fixed codes
    for (std::size_t i = 0; i < count; ++i) bits.fixed_symbol('a' + i % 26);
    bits.fixed_symbol(length_symbol);
    bits.code(distance_code, 5);
    if (distance_code >= 4) bits.field(0, static_cast<int>(distance_code / 2 - 1));
    bits.fixed_symbol(256);
    return bits.bytes();
}

ByteVec letters(std::size_t count) {
    ByteVec out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>('a' + i % 26);
    return out;
}

// A fixed-code block of `count` letters that is not the last, then a block of the invalid
// type 3 and bytes that never come to be read.
ByteVec invalid_block_after(std::size_t count) {
    DeflateBits bits;
    bits.field(0, 1);
    bits.field(1, 2);
    for (std::size_t i = 0; i < count; ++i) bits.fixed_symbol('a' + i % 26);
    bits.fixed_symbol(256);
    bits.field(1, 1);
    bits.field(3, 2);
    ByteVec out = bits.bytes();
    for (int i = 0; i < 64; ++i) out.push_back(static_cast<std::uint8_t>(i * 37));
    return out;
}

// Sound zlib streams are decoded whole; every stream, sound or not, decodes exactly as
// zlib's streaming inflater reads it: the same bytes, or the same error with the same
// bytes before the damage. The one exception: a longest-match code damage turned into a
// reserved one, where the checksum confirms the whole of the writer's bytes.
TEST(Flate, EveryStreamDecodesAsTheStreamingInflaterReadsIt) {
    const ByteVec text = sample_text(200000);
    const ByteVec packed = flate_encode(text);
    const ByteView deflate = ByteView(packed).subspan(2, packed.size() - 6);
    const auto changed = [&](std::size_t at, std::size_t count) {
        ByteVec out = packed;
        for (std::size_t i = at; i < at + count; ++i) out[i] ^= 0x5A;
        return out;
    };
    const auto followed_by = [](ByteVec data, std::string_view tail) {
        data.insert(data.end(), tail.begin(), tail.end());
        return data;
    };
    const ByteVec zeros(std::size_t{64} << 20, 0);
    const ByteVec many_zeros = flate_encode(zeros);
    const ByteVec some_zeros = flate_encode(ByteView(zeros).first(std::size_t{20} << 20));
    const ByteVec noise = random_bytes(100000, 21);
    const ByteVec packed_noise = flate_encode(noise);
    // A stored block of 60,000 bytes of which only 100 came, under a limit of 1,000.
    ByteVec cut_stored{0x78, 0x01, 0x01, 0x60, 0xEA, 0x9F, 0x15};
    cut_stored.insert(cut_stored.end(), text.begin(), text.begin() + 100);

    struct Case {
        const char* name;
        ByteVec data;
        std::uint64_t limit;
        bool whole;                    // decoded whole, without the streaming inflater
        std::optional<bool> decodes;   // none: damage zlib may read either way
        std::optional<ByteVec> bytes;  // the output, or the bytes kept before the failure
        bool streaming_stops = false;  // the checksum confirms more than zlib reads
    };
    ByteVec letters_and_run = letters(100);
    letters_and_run.insert(letters_and_run.end(), 258, letters_and_run.back());
    const Case cases[] = {
        {"sound", packed, 1 << 20, true, true, text},
        {"bytes after the end", followed_by(packed, "\r\nendstream\nendobj"), 1 << 20, true, true, text},
        {"output exactly the limit", packed_noise, noise.size(), true, true, noise},
        {"more output than first room", some_zeros, 32 << 20, true, true,
         ByteVec(zeros.begin(), zeros.begin() + (20 << 20))},
        {"wrong Adler-32", changed(packed.size() - 2, 1), 1 << 20, false, true, text},
        {"no Adler-32", ByteVec(packed.begin(), packed.end() - 4), 1 << 20, false, true, text},
        {"raw deflate", ByteVec(deflate.begin(), deflate.end()), 1 << 20, false, true, text},
        {"raw deflate that looks wrapped", fake_header_deflate(), 1000, false, true,
         B("abcdefghijklmnopqrstuvwxyzabc")},
        {"cut in the middle", ByteVec(packed.begin(), packed.begin() + packed.size() / 2), 1 << 20, false, false, {}},
        {"changed in the middle", changed(packed.size() / 2, 8), 1 << 20, false, {}, {}},
        {"invalid block in the middle", zlib_wrapped(invalid_block_after(5000), letters(5000)), 1 << 20, false, false,
         letters(5000)},
        {"zero-length", ByteVec{}, 1 << 20, false, false, ByteVec{}},
        {"header only", ByteVec{0x78, 0x9C}, 1 << 20, false, false, ByteVec{}},
        {"preset dictionary", ByteVec{0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00}, 1 << 20, false, false,
         ByteVec{}},
        {"one byte over the limit", packed_noise, noise.size() - 1, false, false, ByteVec{}},
        {"large ratio past the limit", many_zeros, 16 << 20, false, false, ByteVec{}},
        {"stored block cut short before the limit", cut_stored, 1000, false,
         false, ByteVec(text.begin(), text.begin() + 100)},
        {"reserved length code", zlib_wrapped(reserved_code_block(100, 286, 0), letters(100)), 1 << 20, false, false,
         letters(100)},
        {"reserved distance code", zlib_wrapped(reserved_code_block(33000, 257, 30), letters(33000)), 1 << 20, false,
         false, letters(33000)},
        {"longest match written as the reserved 287", zlib_wrapped(reserved_code_block(100, 287, 0), letters_and_run),
         1 << 20, true, true, letters_and_run, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detail::inflate_sound_zlib(c.data, c.limit).has_value(), c.whole);
        const DecodeResult ours = flate_decode(c.data, c.limit);
        // The size a stream states, right or wrong, is only a hint: the result is the same.
        const std::size_t size = ours ? ours->size() : ours.error().partial.size();
        for (const std::uint64_t stated : {std::uint64_t{size}, std::uint64_t{size / 2}, std::uint64_t{size * 2 + 1},
                                           std::uint64_t{1}, c.limit, std::numeric_limits<std::uint64_t>::max()}) {
            const DecodeResult hinted = flate_decode(c.data, c.limit, stated);
            ASSERT_EQ(hinted.has_value(), ours.has_value()) << "stated " << stated;
            EXPECT_TRUE((hinted ? *hinted : hinted.error().partial) == (ours ? *ours : ours.error().partial))
                << "stated " << stated;
            if (!ours) {
                EXPECT_EQ(hinted.error().error, ours.error().error) << "stated " << stated;
            }
        }
        const DecodeResult streaming = detail::inflate_streaming(c.data, c.limit);
        if (c.streaming_stops) {
            ASSERT_TRUE(ours) << ours.error().error.message();
            EXPECT_TRUE(*ours == *c.bytes);
            ASSERT_FALSE(streaming);
            const ByteVec& kept = streaming.error().partial;
            EXPECT_TRUE(std::equal(kept.begin(), kept.end(), ours->begin())) << "streaming kept no prefix";
            continue;
        }
        EXPECT_EQ(ours.has_value(), streaming.has_value());
        if (ours.has_value() != streaming.has_value()) continue;
        if (c.decodes) {
            EXPECT_EQ(ours.has_value(), *c.decodes) << (ours ? "" : ours.error().error.message());
        }
        const ByteVec& got = ours ? *ours : ours.error().partial;
        const ByteVec& read = streaming ? *streaming : streaming.error().partial;
        if (!ours) {
            EXPECT_EQ(ours.error().error, streaming.error().error);
        }
        EXPECT_EQ(got.size(), read.size());
        EXPECT_TRUE(got == read);
        if (c.bytes) {
            EXPECT_TRUE(got == *c.bytes) << got.size() << " bytes, " << c.bytes->size() << " meant";
        }
    }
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
