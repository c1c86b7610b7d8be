// The invisible text layer: glyph bands, text matrices, the block's bytes, its numbers,
// and the coverage that tells words already in a page's text apart.
#include <gtest/gtest.h>

#include <limits>

#include "zantorel/ocr/text_layer.hpp"

namespace zantorel::ocr {
namespace {

OcrTextWord horizontal(std::string text) { return {std::move(text), {100, 200}, {50, 0}, {0, 10}}; }

TEST(GlyphBands, TallAndDescendingCharacters) {
    const std::pair<std::string_view, GlyphBand> cases[] = {
        {"Hello", {0.718, 0}},  {"same", {0.523, 0}}, {"jump", {0.718, -0.21}}, {"grace", {0.523, -0.21}},
        {"---", {0.72, -0.21}}, {"r\xC3\xA9su", {0.718, 0}}, {"42", {0.718, 0}},   {"a_c", {0.523, -0.21}},
        {"(x)", {0.718, -0.21}}};
    for (const auto& [text, band] : cases) EXPECT_EQ(glyph_band(text), band) << text;
}

TEST(TextMatrices, TheWordSpansItsBox) {
    // "sssss" and "yyyyy" are 2.5 wide in Helvetica at size 1.
    EXPECT_EQ(write_ocr_text(std::vector{horizontal("sssss")}),
              "/OCR BMC\nBT\n3 Tr\n/ZTHelv 1 Tf\n20 0 0 19.1205 100 200 Tm (sssss) Tj\nET\nEMC\n");
    EXPECT_EQ(write_ocr_text(std::vector{horizontal("yyyyy")}),
              "/OCR BMC\nBT\n3 Tr\n/ZTHelv 1 Tf\n20 0 0 13.6426 100 202.8649 Tm (yyyyy) Tj\nET\nEMC\n");
    // A word turned a quarter: its axes run up and left.
    OcrTextWord turned{"sssss", {300, 100}, {0, 50}, {-10, 0}};
    EXPECT_EQ(write_ocr_text(std::vector{turned}),
              "/OCR BMC\nBT\n3 Tr\n/ZTHelv 1 Tf\n0 20 -19.1205 0 300 100 Tm (sssss) Tj\nET\nEMC\n");
}

TEST(TextMatrices, WordsThatCanNotBePlacedAreLeftOut) {
    OcrTextWord flat = horizontal("flat");
    flat.y_axis = {0, 0};
    OcrTextWord blank = horizontal("");
    OcrTextWord endless = horizontal("far");
    endless.origin.x = std::numeric_limits<double>::infinity();
    const std::vector<OcrTextWord> words{flat, horizontal("a(b\\c)"), blank, endless, horizontal("caf\xC3\xA9 \xE2\x82\xAC\xE4\xB8\x80")};
    const std::string block = write_ocr_text(words);
    EXPECT_TRUE(block.starts_with("/OCR BMC\nBT\n3 Tr\n/ZTHelv 1 Tf\n")) << block;
    EXPECT_NE(block.find(" Tm (a\\(b\\\\c\\)) Tj\n"), std::string::npos) << block;
    EXPECT_NE(block.find(" Tm (caf\xE9 \x80?) Tj\n"), std::string::npos) << "WinAnsi bytes, ? for the rest";
    EXPECT_EQ(std::count(block.begin(), block.end(), '\n'), 4 + 2 + 2) << block;
    EXPECT_FALSE(ocr_text_matrix(flat));
    EXPECT_FALSE(ocr_text_matrix(blank));
    EXPECT_FALSE(ocr_text_matrix(endless));
    EXPECT_EQ(write_ocr_text({}), "/OCR BMC\nBT\n3 Tr\n/ZTHelv 1 Tf\nET\nEMC\n");
}

TEST(OcrNumbers, FourDecimalsAtMostNeverMinusZero) {
    const std::pair<double, std::string_view> cases[] = {
        {1, "1"},          {0.5, "0.5"},     {12.34567, "12.3457"},   {-0.00001, "0"},       {-2.25, "-2.25"},
        {1e-10, "0"},      {-1e-10, "0"},    {100, "100"},            {19.12045889, "19.1205"}, {-0.00004, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"}, {std::numeric_limits<double>::infinity(), "0"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(format_ocr_number(value), text) << value;
}

TEST(TextCoverage, SharesOfTheBox) {
    const OcrBox box{0, 0, 10, 10};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<std::vector<OcrBox>, float> cases[] = {
        {{}, 0.0f},
        {{{0, 0, 5, 10}}, 0.5f},
        {{{0, 0, 6, 10}, {4, 0, 10, 10}}, 1.0f},  // 60 % each: capped, not 1.2
        {{{0, 0, 6, 10}, {0, 0, 6, 10}}, 1.0f},
        {{{20, 20, 30, 30}}, 0.0f},
        {{{nan, 0, 5, 10}}, 0.5f},  // a missing edge takes the box's own
        {{{0, 0, 2, 10}, {8, 0, 10, 10}}, 0.4f},
    };
    for (const auto& [boxes, share] : cases) EXPECT_FLOAT_EQ(text_coverage(box, boxes), share);
    const std::vector<OcrBox> all{{-100, -100, 100, 100}};
    for (const OcrBox& nothing : {OcrBox{0, 0, 0, 10}, OcrBox{5, 5, 1, 1}, OcrBox{nan, 0, 10, 10}})
        EXPECT_EQ(text_coverage(nothing, all), 0.0f);
}

TEST(OcrTextSplit, HalfCoveredWordsAreAlreadyThere) {
    const std::vector<OcrBox> existing{{10, 10, 20, 20}};
    std::vector<OcrWord> fresh, present;
    OcrTextSplit split{2.0f, existing, fresh, present};
    split_new_ocr_text(split, {"half", {20, 20, 60, 40}});   // (10,10)-(30,20) in points: half covered
    split_new_ocr_text(split, {"beside", {40, 20, 80, 40}});  // (20,10)-(40,20): touching only
    split_new_ocr_text(split, {"dot", {24, 24, 24, 30}});    // no width: coverage 0
    split_new_ocr_text(split, {"inside", {22, 22, 38, 38}});
    EXPECT_EQ(fresh, (std::vector<OcrWord>{{"beside", {40, 20, 80, 40}}, {"dot", {24, 24, 24, 30}}}));
    EXPECT_EQ(present, (std::vector<OcrWord>{{"half", {20, 20, 60, 40}}, {"inside", {22, 22, 38, 38}}}));
}

}  // namespace
}  // namespace zantorel::ocr
