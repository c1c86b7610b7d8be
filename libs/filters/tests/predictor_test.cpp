// The PNG and TIFF predictors, alone and after Flate and LZW.
#include "support.hpp"

namespace zantorel::filters::testing {
namespace {

int paeth_reference(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// PNG-filters raw rows; the row type of row r is types[r % types.size()].
ByteVec png_encode(ByteView raw, std::size_t row_bytes, std::size_t bpp, std::span<const int> types) {
    ByteVec out;
    for (std::size_t r = 0; r * row_bytes < raw.size(); ++r) {
        const std::size_t start = r * row_bytes, len = std::min(row_bytes, raw.size() - start);
        const int type = types[r % types.size()];
        out.push_back(static_cast<std::uint8_t>(type));
        for (std::size_t j = 0; j < len; ++j) {
            int x = raw[start + j];
            int left = j >= bpp ? raw[start + j - bpp] : 0;
            int up = r > 0 ? raw[start - row_bytes + j] : 0;
            int ul = (r > 0 && j >= bpp) ? raw[start - row_bytes + j - bpp] : 0;
            int pred = type == 0 ? 0 : type == 1 ? left : type == 2 ? up : type == 3 ? (left + up) / 2
                                                                                      : paeth_reference(left, up, ul);
            out.push_back(static_cast<std::uint8_t>(x - pred));
        }
    }
    return out;
}

// TIFF-predicts raw rows of `samples` samples of `bpc` bits.
ByteVec tiff_encode(ByteView raw, std::size_t row_bytes, unsigned bpc, unsigned colors, std::size_t samples) {
    ByteVec out(raw.begin(), raw.end());
    auto get = [&](ByteView row, std::size_t i) -> unsigned {
        if (bpc == 16) return row[2 * i] << 8 | row[2 * i + 1];
        std::size_t bit = i * bpc;
        return (row[bit / 8] >> (8 - bpc - bit % 8)) & ((1u << bpc) - 1);
    };
    auto set = [&](std::span<std::uint8_t> row, std::size_t i, unsigned v) {
        if (bpc == 16) {
            row[2 * i] = static_cast<std::uint8_t>(v >> 8);
            row[2 * i + 1] = static_cast<std::uint8_t>(v);
            return;
        }
        std::size_t bit = i * bpc;
        unsigned shift = 8 - bpc - bit % 8, mask = (1u << bpc) - 1;
        row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~(mask << shift)) | ((v & mask) << shift));
    };
    for (std::size_t start = 0; start < raw.size(); start += row_bytes) {
        const std::size_t len = std::min(row_bytes, raw.size() - start);
        ByteView in = ByteView(raw).subspan(start, len);
        std::span<std::uint8_t> row(out.data() + start, len);
        const std::size_t count = std::min<std::size_t>(samples, len * 8 / bpc);
        for (std::size_t i = colors; i < count; ++i) set(row, i, get(in, i) - get(in, i - colors));
    }
    return out;
}

FilterSpec filter_step(std::int64_t predictor, std::int64_t colors, std::int64_t bpc, std::int64_t columns) {
    return FilterSpec{.kind = FilterKind::Flate,
                      .predictor = predictor,
                      .colors = colors,
                      .bits_per_component = bpc,
                      .columns = columns};
}

TEST(PngPredictor, DecodesEveryRowType) {
    // Columns 4, Colors 3, 8 bits: 12 data bytes per row (13 with the type byte), 3 per pixel.
    const ByteVec raw = random_bytes(12 * 10, 21);
    const int all[] = {0, 1, 2, 3, 4};
    for (int type : all) {
        const ByteVec encoded = png_encode(raw, 12, 3, std::span(&type, 1));
        ASSERT_EQ(encoded.size(), 13u * 10);
        auto out = apply_predictor(filter_step(12, 3, 8, 4), encoded, "FlateDecode");
        ASSERT_TRUE(out) << type << ": " << out.error().error;
        EXPECT_EQ(*out, raw) << "row type " << type;
    }
    // A type byte per row, and every predictor number from 10 to 15 alike.
    const ByteVec mixed = png_encode(raw, 12, 3, all);
    for (int p = 10; p <= 15; ++p) EXPECT_EQ(*apply_predictor(filter_step(p, 3, 8, 4), mixed, "FlateDecode"), raw) << p;
}

TEST(PngPredictor, HandlesPixelSizesAndShortRows) {
    const int all[] = {4, 3, 2, 1, 0};
    struct Layout {
        std::int64_t colors, bpc, columns;
        std::size_t row_bytes, bpp;
    };
    const Layout layouts[] = {
        {1, 8, 5, 5, 1},   {4, 8, 3, 12, 4}, {1, 16, 7, 14, 2}, {3, 16, 2, 12, 6},
        {1, 1, 10, 2, 1},  {1, 4, 3, 2, 1},  {3, 2, 5, 4, 1},   {2, 4, 1, 1, 1},
    };
    for (const auto& l : layouts) {
        for (std::size_t extra : {std::size_t{0}, std::size_t{1}, l.row_bytes - 1}) {
            const ByteVec raw = random_bytes(l.row_bytes * 6 + extra, static_cast<unsigned>(l.row_bytes + extra));
            const ByteVec encoded = png_encode(raw, l.row_bytes, l.bpp, all);
            auto out = apply_predictor(filter_step(15, l.colors, l.bpc, l.columns), encoded, "LZWDecode");
            ASSERT_TRUE(out) << out.error().error;
            EXPECT_EQ(*out, raw) << l.colors << "x" << l.bpc << "x" << l.columns << " +" << extra;
        }
    }
    // A last row holding only its type byte adds nothing.
    const ByteVec raw = random_bytes(8, 1);
    ByteVec encoded = png_encode(raw, 4, 1, all);
    encoded.push_back(2);
    EXPECT_EQ(*apply_predictor(filter_step(12, 1, 8, 4), encoded, "FlateDecode"), raw);
}

TEST(PngPredictor, BadRowTypeKeepsTheRowsBefore) {
    const ByteVec raw = random_bytes(12, 2);
    const int types[] = {1, 4};
    ByteVec encoded = png_encode(raw, 4, 1, types);
    encoded.insert(encoded.end(), {5, 1, 2, 3, 4, 0, 9, 9, 9, 9});
    auto out = apply_predictor(filter_step(12, 1, 8, 4), encoded, "FlateDecode");
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().error.message(), "FlateDecode: corrupt data: invalid PNG filter type 5");
    EXPECT_EQ(out.error().partial, raw);
}

TEST(TiffPredictor, AddsTheLeftNeighbourPerComponent) {
    struct Case {
        std::int64_t colors, bpc, columns;
        ByteVec input, output;
    };
    const Case cases[] = {
        {1, 1, 8, {0x80}, {0xFF}},                  // each bit adds the previous one
        {1, 1, 1, {0x80}, {0x80}},                  // one sample per row: nothing to add
        {1, 8, 4, {1, 2, 3, 0xFF}, {1, 3, 6, 5}},   // modulo 256
        {2, 8, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 4, 6, 5, 6, 12, 14}},  // rows of 4, independent
        {1, 16, 2, {0x00, 0xFF, 0x00, 0x01}, {0x00, 0xFF, 0x01, 0x00}},  // carry into the high byte
        {1, 16, 2, {0xFF, 0xFF, 0x00, 0x02}, {0xFF, 0xFF, 0x00, 0x01}},  // modulo 65536
        {1, 4, 4, {0x12, 0x3F}, {0x13, 0x65}},
        {1, 2, 4, {0b01'01'01'11}, {0b01'10'11'10}},
        {1, 8, 3, {1, 1, 1, 1, 1}, {1, 2, 3, 1, 2}},  // short last row
    };
    for (const auto& c : cases) {
        auto out = apply_predictor(filter_step(2, c.colors, c.bpc, c.columns), c.input, "FlateDecode");
        ASSERT_TRUE(out) << out.error().error;
        EXPECT_EQ(*out, c.output) << c.colors << "x" << c.bpc << "x" << c.columns;
    }
}

TEST(TiffPredictor, UndoesAnIndependentEncoder) {
    for (unsigned bpc : {1u, 2u, 4u, 8u, 16u}) {
        for (unsigned colors : {1u, 3u}) {
            const std::size_t columns = 37, samples = colors * columns, row_bytes = (samples * bpc + 7) / 8;
            const ByteVec raw = random_bytes(row_bytes * 5 + row_bytes / 2, bpc * 10 + colors);
            const ByteVec encoded = tiff_encode(raw, row_bytes, bpc, colors, samples);
            auto out = apply_predictor(filter_step(2, colors, bpc, columns), encoded, "LZWDecode");
            ASSERT_TRUE(out) << out.error().error;
            // Padding bits past the last sample of a row stay as they were.
            EXPECT_EQ(*out, raw) << bpc << " bits, " << colors << " colors";
        }
    }
}

TEST(Predictor, RejectsBadParametersBeforeDecoding) {
    struct Case {
        FilterSpec filter_step;
        const char* message;
    };
    const Case cases[] = {
        {filter_step(3, 1, 8, 1), "invalid Predictor 3"},
        {filter_step(0, 1, 8, 1), "invalid Predictor 0"},
        {filter_step(16, 1, 8, 1), "invalid Predictor 16"},
        {filter_step(-1, 1, 8, 1), "invalid Predictor -1"},
        {filter_step(12, 1, 3, 1), "invalid BitsPerComponent 3"},
        {filter_step(2, 1, 32, 1), "invalid BitsPerComponent 32"},
        {filter_step(12, 256, 8, 1), "invalid Colors 256"},
        {filter_step(12, 0, 8, 1), "invalid Colors 0"},
        {filter_step(12, 1, 8, 0), "invalid Columns 0"},
        {filter_step(2, 1, 8, -5), "invalid Columns -5"},
        {filter_step(12, 255, 16, std::int64_t{1} << 57), "Columns 144115188075855872 too large"},
        {filter_step(12, 4, 1, std::int64_t{1} << 62), "Columns 4611686018427387904 too large"},
        // Checks run in order: the bits come first.
        {filter_step(12, 0, 3, 0), "invalid BitsPerComponent 3"},
    };
    for (const auto& c : cases) {
        auto out = apply_predictor(c.filter_step, B("\x01" "abcdef"), "FlateDecode");
        ASSERT_FALSE(out) << c.message;
        EXPECT_EQ(out.error().error.message(), std::string("FlateDecode: corrupt data: ") + c.message);
        EXPECT_TRUE(out.error().partial.empty()) << c.message;
    }
    // Huge but representable rows are fine and cost nothing: the data is one short row.
    auto wide = apply_predictor(filter_step(12, 255, 16, std::int64_t{1} << 50), B("\x01\x01\x01"), "FlateDecode");
    ASSERT_TRUE(wide);
    EXPECT_EQ(*wide, (ByteVec{1, 1}));
    EXPECT_EQ(*apply_predictor(filter_step(1, 0, 3, 0), B("abc"), "FlateDecode"), B("abc")) << "no predictor, no checks";
}

TEST(Predictor, AgreesWithQpdfAfterFlate) {
    if (!have_tool("qpdf")) GTEST_SKIP() << "qpdf not available";
    const ByteVec raw = random_bytes(30 * 40, 99, 16);
    const int all[] = {0, 1, 2, 3, 4, 4, 3, 1};
    struct Case {
        const char* parms;
        FilterSpec filter_step;
        ByteVec predicted;
    };
    const Case cases[] = {
        {"/Predictor 12 /Colors 3 /Columns 10", filter_step(12, 3, 8, 10), png_encode(raw, 30, 3, all)},
        {"/Predictor 15 /Colors 1 /BitsPerComponent 16 /Columns 15", filter_step(15, 1, 16, 15),
         png_encode(raw, 30, 2, all)},
        {"/Predictor 2 /Colors 3 /Columns 10", filter_step(2, 3, 8, 10), tiff_encode(raw, 30, 8, 3, 30)},
        {"/Predictor 2 /Colors 1 /BitsPerComponent 16 /Columns 15", filter_step(2, 1, 16, 15),
         tiff_encode(raw, 30, 16, 1, 15)},
    };
    for (const auto& c : cases) {
        const ByteVec packed = flate_encode(c.predicted);
        auto theirs = qpdf_decode(std::string("/Filter /FlateDecode /DecodeParms << ") + c.parms + " >>", packed);
        ASSERT_TRUE(theirs) << c.parms;
        const std::vector<FilterSpec> chain{c.filter_step};
        auto ours = decode_filters_strict(chain, packed, 1 << 20);
        ASSERT_TRUE(ours) << c.parms << ": " << ours.error();
        EXPECT_EQ(*ours, raw) << c.parms;
        EXPECT_EQ(*ours, *theirs) << c.parms;
    }
}

}  // namespace
}  // namespace zantorel::filters::testing
