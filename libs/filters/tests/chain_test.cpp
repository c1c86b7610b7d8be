// Filter names, the error texts and the two chain decoders.
#include "support.hpp"

namespace zantorel::filters::testing {
namespace {

TEST(FilterNames, ParseFullNamesAndAbbreviations) {
    const std::pair<const char*, FilterKind::Id> known[] = {
        {"FlateDecode", FilterKind::Flate},       {"/FlateDecode", FilterKind::Flate},
        {"Fl", FilterKind::Flate},                {"/Fl", FilterKind::Flate},
        {"LZWDecode", FilterKind::LZW},           {"LZW", FilterKind::LZW},
        {"ASCIIHexDecode", FilterKind::ASCIIHex}, {"AHx", FilterKind::ASCIIHex},
        {"ASCII85Decode", FilterKind::ASCII85},   {"A85", FilterKind::ASCII85},
        {"RunLengthDecode", FilterKind::RunLength}, {"RL", FilterKind::RunLength},
        {"DCTDecode", FilterKind::DCT},           {"DCT", FilterKind::DCT},
        {"JPXDecode", FilterKind::JPX},           {"JBIG2Decode", FilterKind::JBIG2},
        {"CCITTFaxDecode", FilterKind::CCITTFax}, {"CCF", FilterKind::CCITTFax},
        {"Crypt", FilterKind::Crypt},
    };
    for (const auto& [name, id] : known) {
        const FilterKind kind = parse_filter_name(name);
        EXPECT_EQ(kind.id(), id) << name;
        EXPECT_EQ(kind, FilterKind(id)) << name;
        EXPECT_EQ(kind.is_decodable(), id <= FilterKind::RunLength) << name;
    }
    EXPECT_EQ(parse_filter_name("Fl").name(), "FlateDecode");
    EXPECT_EQ(parse_filter_name("CCF").name(), "CCITTFaxDecode");

    const std::pair<std::string_view, std::string_view> others[] = {
        {"flatedecode", "flatedecode"},   // case matters
        {"/Foo", "Foo"},                  // only the slash goes
        {"//Fl", "/Fl"},                  // and only one
        {"JPX", "JPX"},                   // no abbreviation
        {"", ""},
        {"Bad\xFFName", "Bad\xEF\xBF\xBDName"},
        {"\xC3\xA9t\xC3", "\xC3\xA9t\xEF\xBF\xBD"},
    };
    for (const auto& [name, text] : others) {
        const FilterKind kind = parse_filter_name(name);
        EXPECT_EQ(kind.id(), FilterKind::Other) << name;
        EXPECT_EQ(kind.name(), text) << name;
        EXPECT_FALSE(kind.is_decodable());
    }
    EXPECT_NE(parse_filter_name("Foo"), parse_filter_name("Bar"));
}

TEST(FilterError, DisplayTexts) {
    EXPECT_EQ(FilterError::corrupt("LZWDecode", "code 300 before any table entry").message(),
              "LZWDecode: corrupt data: code 300 before any table entry");
    EXPECT_EQ(FilterError::limit_exceeded(1073741824).message(),
              "decoded output exceeds the limit of 1073741824 bytes");
    EXPECT_EQ(FilterError::unsupported("DCTDecode").message(), "unsupported filter: DCTDecode");
    std::ostringstream os;
    os << FilterError::limit_exceeded(5);
    EXPECT_EQ(os.str(), "decoded output exceeds the limit of 5 bytes");
    std::ostringstream kind;
    kind << parse_filter_name("AHx") << " " << parse_filter_name("Foo");
    EXPECT_EQ(kind.str(), "ASCIIHexDecode Foo");
}

using Chain = std::vector<FilterSpec>;
using Decoder = ChainResult (*)(std::span<const FilterSpec>, ByteView, std::uint64_t);
constexpr std::pair<const char*, Decoder> kBoth[] = {{"lenient", decode_filters}, {"strict", decode_filters_strict}};

TEST(FilterChain, RefusesUnsupportedStepsBeforeDecoding) {
    const std::pair<Chain, const char*> cases[] = {
        {{{.kind = FilterKind::ASCIIHex}, {.kind = FilterKind::DCT}}, "DCTDecode"},
        {{{.kind = parse_filter_name("Foo")}}, "Foo"},
        {{{.kind = FilterKind::Crypt}, {.kind = FilterKind::Flate}}, "Crypt"},
        {{{.kind = FilterKind::Flate}, {.kind = FilterKind::JBIG2}, {.kind = FilterKind::JPX}}, "JBIG2Decode"},
    };
    for (const auto& [mode, decode] : kBoth) {
        for (const auto& [chain, name] : cases) {
            // The data is not valid for the first filter either: the refusal must come first.
            auto out = decode(chain, B("zz not hex"), 1000);
            ASSERT_FALSE(out) << mode << " " << name;
            EXPECT_EQ(out.error(), FilterError::unsupported(name)) << mode;
            EXPECT_EQ(out.error().message(), std::string("unsupported filter: ") + name);
        }
    }
}

TEST(FilterChain, RunsStepsInOrder) {
    const ByteVec text = sample_text(5000);
    const ByteVec packed = flate_encode(text);
    std::string hex;
    for (auto b : packed) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02X", b);
        hex += buf;
        if (hex.size() % 64 == 0) hex += '\n';
    }
    hex += '>';
    const Chain chain{{.kind = FilterKind::ASCIIHex}, {.kind = FilterKind::Flate}};
    for (const auto& [mode, decode] : kBoth) {
        auto out = decode(chain, B(hex), 1 << 20);
        ASSERT_TRUE(out) << mode << ": " << out.error();
        EXPECT_EQ(*out, text) << mode;
        // An empty chain copies the input, whatever its size.
        EXPECT_EQ(*decode(Chain{}, B(hex), 0), B(hex)) << mode;
    }
    // LZW with a predictor, in one step.
    const Chain lzw{{.kind = FilterKind::LZW, .predictor = 2, .colors = 1, .columns = 5000}};
    ByteVec deltas(text.size());
    deltas[0] = text[0];
    for (std::size_t i = 1; i < text.size(); ++i) deltas[i] = static_cast<std::uint8_t>(text[i] - text[i - 1]);
    EXPECT_EQ(*decode_filters_strict(lzw, lzw_encode(deltas, true), 1 << 20), text);
    const Chain late{{.kind = FilterKind::LZW, .early_change = 0}};
    EXPECT_EQ(*decode_filters_strict(late, lzw_encode(text, false), 1 << 20), text);
}

TEST(FilterChain, LenientKeepsWhatCorruptStepsDecoded) {
    const ByteVec text = sample_text(100000);
    const ByteVec packed = flate_encode(text);
    const ByteVec cut(packed.begin(), packed.begin() + packed.size() / 2);
    const Chain flate{{.kind = FilterKind::Flate}};

    auto strict = decode_filters_strict(flate, cut, 1 << 20);
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().message(), "FlateDecode: corrupt data: unexpected end of deflate data");
    auto lenient = decode_filters(flate, cut, 1 << 20);
    ASSERT_TRUE(lenient) << lenient.error();
    ASSERT_GT(lenient->size(), 0u);
    EXPECT_TRUE(std::equal(lenient->begin(), lenient->end(), text.begin()));

    // A corrupt first step hands its partial output to the next: "41 42 4" decodes to
    // "AB@" before the bad byte, and the run-length step reads that.
    const Chain two{{.kind = FilterKind::ASCIIHex}, {.kind = FilterKind::RunLength}};
    auto handed_on = decode_filters(two, B("014243 x"), 100);
    ASSERT_TRUE(handed_on) << handed_on.error();
    EXPECT_EQ(S(*handed_on), "BC");
    EXPECT_EQ(decode_filters_strict(two, B("014243 x"), 100).error().message(),
              "ASCIIHexDecode: corrupt data: invalid character 0x78 at offset 7");
    // A corrupt last step: its partial output is the answer.
    auto last = decode_filters(Chain{{.kind = FilterKind::RunLength}}, B("\x05" "abc"), 100);
    EXPECT_EQ(S(last.value()), "abc");

    // The predictor still runs over a truncated Flate stream's output.
    const ByteVec raw = random_bytes(50 * 400, 17, 8);
    ByteVec rows;
    for (std::size_t r = 0; r < 400; ++r) {
        rows.push_back(2);  // Up
        for (std::size_t j = 0; j < 50; ++j)
            rows.push_back(static_cast<std::uint8_t>(raw[r * 50 + j] - (r ? raw[(r - 1) * 50 + j] : 0)));
    }
    const ByteVec packed_rows = flate_encode(rows);
    const Chain predicted{{.kind = FilterKind::Flate, .predictor = 12, .columns = 50}};
    auto part = decode_filters(predicted, ByteView(packed_rows).first(packed_rows.size() * 2 / 3), 1 << 20);
    ASSERT_TRUE(part);
    ASSERT_GT(part->size(), 50u);
    EXPECT_TRUE(std::equal(part->begin(), part->end(), raw.begin())) << "rows were not un-predicted";
    // A bad predictor on good data: lenient gives what the predictor managed (nothing here).
    const Chain bad{{.kind = FilterKind::Flate, .predictor = 7}};
    EXPECT_EQ(decode_filters(bad, packed_rows, 1 << 20).value(), ByteVec{});
    EXPECT_EQ(decode_filters_strict(bad, packed_rows, 1 << 20).error().message(),
              "FlateDecode: corrupt data: invalid Predictor 7");
}

TEST(FilterChain, LimitEndsBothChains) {
    const ByteVec text = sample_text(10000);
    const Chain chain{{.kind = FilterKind::ASCIIHex}, {.kind = FilterKind::Flate}};
    std::string hex;
    for (auto b : flate_encode(text)) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02x", b);
        hex += buf;
    }
    for (const auto& [mode, decode] : kBoth) {
        EXPECT_EQ(decode(chain, B(hex), text.size()).value(), text) << mode;
        auto over = decode(chain, B(hex), text.size() - 1);
        ASSERT_FALSE(over) << mode;
        EXPECT_EQ(over.error(), FilterError::limit_exceeded(text.size() - 1)) << mode;
        // Every step gets the same limit: here the hex step already passes it.
        auto early = decode(chain, B(hex), hex.size() / 2 - 1);
        ASSERT_FALSE(early) << mode;
        EXPECT_TRUE(early.error().is_limit_exceeded()) << mode;
    }
}

}  // namespace
}  // namespace zantorel::filters::testing
