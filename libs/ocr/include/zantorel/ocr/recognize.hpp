// Recognising the text of an image: lines of words, each word with its box in image
// pixels.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zantorel/ocr/engine.hpp"
#include "zantorel/ocr/error.hpp"

namespace zantorel::ocr {

// left, top, right, bottom in image pixels (y grows downwards); x0, y0, x1, y1 in
// text_coverage's terms.
using OcrBox = std::array<float, 4>;

// Which way a word's text runs in the image. Tesseract reads a line that runs down
// the image (a page shown turned a quarter clockwise) as such a line, with the tops of
// its characters to the right.
enum class OcrTextDirection : std::uint8_t { LeftToRight, TopToBottom };

struct OcrWord {
    std::string text;  // never empty
    OcrBox box{};      // the union of its characters' boxes
    OcrTextDirection direction = OcrTextDirection::LeftToRight;
    friend bool operator==(const OcrWord&, const OcrWord&) = default;
};

// The words of one line, in reading order.
struct OcrLine {
    std::vector<OcrWord> words;
    friend bool operator==(const OcrLine&, const OcrLine&) = default;
};

// Images the engine is handed hold fewer pixels than this, so that four bytes a pixel
// stay within 32 bits.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 30;

// Pixels as Tesseract takes them: grey, RGB or RGB made from RGBA by dropping alpha.
struct EngineImage {
    std::span<const std::uint8_t> pixels;  // the given bytes, or `converted`
    std::vector<std::uint8_t> converted;
    std::uint32_t width = 0, height = 0;
    std::uint32_t bytes_per_pixel = 0;
};
// The bytes as the engine reads them: width × height × 4 bytes are RGBA and become
// RGB; × 3 and × 1 pass unchanged. No bytes, or a zero side, is EmptyImage; any other
// count, or an image of kMaxImagePixels or more, is Recognition.
std::expected<EngineImage, OcrError> engine_image(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                                  std::uint32_t height);

// Recognises the image with one of the engine's recognisers: its layout is analysed
// and its lines come back in reading order, as words; lines that came
// back empty are left out. A word's box is Tesseract's box of the word, the union of
// its characters' boxes (the characters' own boxes are not right in lines that run
// down the image, the word's is). `dpi` is the resolution the image was drawn at, which
// Tesseract's size estimates start from. May run on several threads at once.
std::expected<std::vector<OcrLine>, OcrError> recognize_image(const OcrEngine& engine,
                                                              std::span<const std::uint8_t> bytes,
                                                              std::uint32_t width, std::uint32_t height,
                                                              std::optional<float> dpi = std::nullopt);

// The words of all the lines.
std::uint64_t count_recognized_words(std::span<const OcrLine> lines) noexcept;

}  // namespace zantorel::ocr
