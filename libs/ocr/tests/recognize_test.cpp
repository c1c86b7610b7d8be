// Recognising images: the pixels the engine is handed, the words of a line, and the
// words of a drawn page against what Tesseract's own program and pdftotext read.
#include <gtest/gtest.h>

#include <thread>

#include "scan_fixtures.hpp"
#include "zantorel/ocr/recognize.hpp"
#include "zantorel/ocr/text_layer.hpp"

namespace zantorel::ocr {
namespace {

using testing::scan_fixtures;

struct GreyImage {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// The page drawn by pdftoppm as 8-bit grey (a binary PGM).
GreyImage grey_page(const std::filesystem::path& pdf, int dpi) {
    const auto out = testing::run_tool("pdftoppm -gray -r " + std::to_string(dpi) + " -singlefile '" + pdf.string() + "'");
    EXPECT_EQ(out.status, 0);
    GreyImage image;
    std::istringstream in(out.output);
    std::string magic;
    unsigned max = 0;
    in >> magic >> image.width >> image.height >> max;
    in.get();
    EXPECT_EQ(magic, "P5");
    image.pixels.resize(std::size_t{image.width} * image.height);
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    return image;
}

std::shared_ptr<const OcrEngine> engine() {
    auto shared = shared_ocr_engine();
    EXPECT_TRUE(shared) << shared.error();
    return shared.value_or(nullptr);
}

std::vector<std::string> texts(const std::vector<OcrLine>& lines) {
    std::vector<std::string> out;
    for (const OcrLine& line : lines)
        for (const OcrWord& w : line.words) out.push_back(w.text);
    return out;
}

// Every word's box lies within the box pdftotext gives the word drawn there (a font's
// box, which holds the glyphs' ink).
void expect_boxes_within(const std::vector<OcrLine>& lines, const std::vector<testing::BoxedWord>& drawn, int dpi) {
    ASSERT_EQ(texts(lines), testing::texts_of(drawn));
    const float per_point = static_cast<float>(dpi) / 72.0f;
    std::size_t i = 0;
    for (const OcrLine& line : lines)
        for (const OcrWord& w : line.words) {
            const OcrBox points{w.box[0] / per_point, w.box[1] / per_point, w.box[2] / per_point, w.box[3] / per_point};
            const OcrBox font_box{drawn[i].box[0], drawn[i].box[1], drawn[i].box[2], drawn[i].box[3]};
            EXPECT_GE(text_coverage(points, std::span(&font_box, 1)), 0.9f) << w.text;
            ++i;
        }
}

TEST(EngineImage, RgbaLosesItsAlphaOtherCountsPassOrFail) {
    std::vector<std::uint8_t> rgba(100 * 50 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i % 251);
    auto rgb = engine_image(rgba, 100, 50);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->bytes_per_pixel, 3u);
    ASSERT_EQ(rgb->pixels.size(), 15'000u);
    EXPECT_EQ(rgb->pixels[3], rgba[4]) << "the second pixel starts where the first one's alpha was";
    EXPECT_EQ(rgb->pixels[14'999], rgba[19'998]);

    const std::vector<std::uint8_t> grey(5'000, 7);
    auto same = engine_image(grey, 100, 50);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->pixels.data(), grey.data()) << "grey pixels are handed over as they are";
    EXPECT_EQ(same->bytes_per_pixel, 1u);

    auto odd = engine_image(std::vector<std::uint8_t>(7'000), 100, 50);
    ASSERT_FALSE(odd);
    EXPECT_TRUE(odd.error().message().starts_with("text recognition failed: ")) << odd.error().message();
    EXPECT_EQ(engine_image({}, 100, 50).error(), OcrError::empty_image());
    EXPECT_EQ(engine_image(grey, 0, 50).error(), OcrError::empty_image());
    EXPECT_EQ(engine_image(grey, 1u << 15, 1u << 15).error().kind(), OcrError::Kind::Recognition)
        << "2^30 pixels are refused before their bytes are looked at";
}

TEST(Recognition, APageReadsAsTesseractsOwnProgramReadsIt) {
    const auto& f = scan_fixtures();
    const GreyImage page = grey_page(f.lines, 300);
    auto lines = recognize_image(*engine(), page.pixels, page.width, page.height, 300.0f);
    ASSERT_TRUE(lines) << lines.error().message();
    const auto peer = testing::run_tool("tesseract '" + f.page_png.string() + "' - 2>/dev/null");
    ASSERT_EQ(peer.status, 0);
    EXPECT_EQ(texts(*lines), testing::words_of(peer.output));
    EXPECT_EQ(texts(*lines), f.words);
    EXPECT_EQ(lines->size(), 3u);
    EXPECT_EQ(count_recognized_words(*lines), f.words.size());

    expect_boxes_within(*lines, testing::pdftotext_words(f.lines), 300);
    for (const OcrLine& line : *lines)
        for (const OcrWord& w : line.words) EXPECT_EQ(w.direction, OcrTextDirection::LeftToRight);
}

// A page shown turned a quarter clockwise: its lines run down the image, and are read so.
TEST(Recognition, LinesRunningDownThePageAreReadDownwards) {
    const auto& f = scan_fixtures();
    const std::filesystem::path turned = f.folder / "turned-lines.pdf";
    ASSERT_EQ(testing::run_tool("qpdf --rotate=+90 '" + f.lines.string() + "' '" + turned.string() + "'").status, 0);
    const GreyImage page = grey_page(turned, 300);
    auto lines = recognize_image(*engine(), page.pixels, page.width, page.height, 300.0f);
    ASSERT_TRUE(lines) << lines.error().message();
    EXPECT_EQ(texts(*lines), f.words);
    for (const OcrLine& line : *lines)
        for (const OcrWord& w : line.words) EXPECT_EQ(w.direction, OcrTextDirection::TopToBottom) << w.text;
    expect_boxes_within(*lines, testing::pdftotext_words(turned), 300);
}

TEST(Recognition, RgbaPixelsAndManyThreadsReadTheSame) {
    const GreyImage page = grey_page(scan_fixtures().lines, 150);
    const auto e = engine();
    auto grey = recognize_image(*e, page.pixels, page.width, page.height, 150.0f);
    ASSERT_TRUE(grey) << grey.error().message();
    std::vector<std::uint8_t> rgba;
    for (std::uint8_t v : page.pixels) rgba.insert(rgba.end(), {v, v, v, 255});
    auto coloured = recognize_image(*e, rgba, page.width, page.height, 150.0f);
    ASSERT_TRUE(coloured);
    EXPECT_EQ(*coloured, *grey);

    std::vector<std::expected<std::vector<OcrLine>, OcrError>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&] { result = recognize_image(*e, page.pixels, page.width, page.height, 150.0f); });
    for (std::thread& t : threads) t.join();
    for (const auto& result : results) EXPECT_EQ(result, grey);

    auto empty = recognize_image(*e, std::vector<std::uint8_t>(100 * 40, 255), 100, 40, 72.0f);
    ASSERT_TRUE(empty) << empty.error().message();
    EXPECT_TRUE(empty->empty()) << "a blank image has no lines";
}

}  // namespace
}  // namespace zantorel::ocr
