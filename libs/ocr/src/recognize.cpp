#include "zantorel/ocr/recognize.hpp"

#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "pool.hpp"

namespace zantorel::ocr {

namespace {

std::string pixel_count_text(std::uint64_t bytes, std::uint32_t width, std::uint32_t height) {
    return "the image of " + std::to_string(width) + " × " + std::to_string(height) + " pixels has " +
           std::to_string(bytes) + " bytes, which are no grey, RGB or RGBA pixels of that size";
}

OcrBox united(const OcrBox& a, const OcrBox& b) {
    return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])};
}

// The characters of the line at the iterator, a space without a box between words.
std::vector<RecognizedChar> line_chars(tesseract::ResultIterator& it) {
    std::vector<RecognizedChar> chars;
    do {
        if (it.IsAtBeginningOf(tesseract::RIL_WORD) && !chars.empty()) chars.push_back({" ", std::nullopt});
        const std::unique_ptr<char[]> text(it.GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!text || text[0] == 0) continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        RecognizedChar c{text.get(), std::nullopt};
        if (it.BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom))
            c.box = OcrBox{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                           static_cast<float>(bottom)};
        chars.push_back(std::move(c));
    } while (!it.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL) && it.Next(tesseract::RIL_SYMBOL));
    return chars;
}

std::vector<OcrLine> read_lines(tesseract::TessBaseAPI& api) {
    std::vector<OcrLine> lines;
    const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return lines;
    it->Begin();
    do {
        if (it->Empty(tesseract::RIL_SYMBOL)) continue;
        std::vector<OcrWord> words = words_of_line(line_chars(*it));
        if (!words.empty()) lines.push_back(OcrLine{std::move(words)});
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

}  // namespace

std::expected<EngineImage, OcrError> engine_image(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                                  std::uint32_t height) {
    if (bytes.empty() || width == 0 || height == 0) return std::unexpected(OcrError::empty_image());
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels >= kMaxImagePixels)
        return std::unexpected(OcrError::recognition("the image of " + std::to_string(width) + " × " +
                                                     std::to_string(height) + " pixels is too large to recognise"));
    EngineImage image;
    image.width = width;
    image.height = height;
    if (bytes.size() == pixels * 4) {
        image.converted.resize(pixels * 3);
        for (std::uint64_t i = 0; i < pixels; ++i) std::copy_n(bytes.data() + 4 * i, 3, image.converted.data() + 3 * i);
        image.pixels = image.converted;
        image.bytes_per_pixel = 3;
    } else if (bytes.size() == pixels * 3 || bytes.size() == pixels) {
        image.pixels = bytes;
        image.bytes_per_pixel = static_cast<std::uint32_t>(bytes.size() / pixels);
    } else {
        return std::unexpected(OcrError::recognition(pixel_count_text(bytes.size(), width, height)));
    }
    return image;
}

std::vector<OcrWord> words_of_line(std::span<const RecognizedChar> chars) {
    std::vector<OcrWord> words;
    OcrWord word;
    std::optional<OcrBox> box;
    auto finish = [&] {
        if (!word.text.empty()) {
            word.box = box.value_or(OcrBox{});
            words.push_back(std::move(word));
        }
        word = {};
        box.reset();
    };
    for (const RecognizedChar& c : chars) {
        std::string_view text = c.text;
        for (std::size_t space; (space = text.find(' ')) != std::string_view::npos;) {
            word.text.append(text.substr(0, space));
            if (space > 0 && c.box) box = box ? united(*box, *c.box) : *c.box;
            finish();
            text.remove_prefix(space + 1);
        }
        if (text.empty()) continue;
        word.text.append(text);
        if (c.box) box = box ? united(*box, *c.box) : *c.box;
    }
    finish();
    return words;
}

std::expected<std::vector<OcrLine>, OcrError> recognize_image(const OcrEngine& engine,
                                                              std::span<const std::uint8_t> bytes,
                                                              std::uint32_t width, std::uint32_t height,
                                                              std::optional<float> dpi) {
    auto image = engine_image(bytes, width, height);
    if (!image) return std::unexpected(image.error());
    try {
        auto recogniser = engine.pool().borrow();
        if (!recogniser) return std::unexpected(OcrError::recognition(recogniser.error().message()));
        tesseract::TessBaseAPI& api = **recogniser;
        api.SetImage(image->pixels.data(), static_cast<int>(width), static_cast<int>(height),
                     static_cast<int>(image->bytes_per_pixel), static_cast<int>(width * image->bytes_per_pixel));
        if (dpi && std::isfinite(*dpi) && *dpi >= 1)
            api.SetSourceResolution(static_cast<int>(std::lround(std::min(*dpi, 2400.0f))));
        if (api.Recognize(nullptr) != 0)
            return std::unexpected(OcrError::recognition("Tesseract could not analyse the page's layout"));
        return read_lines(api);
    } catch (const std::exception& e) {
        return std::unexpected(OcrError::recognition(e.what()));
    } catch (...) {
        return std::unexpected(OcrError::recognition("unknown error"));
    }
}

std::uint64_t count_recognized_words(std::span<const OcrLine> lines) noexcept {
    std::uint64_t count = 0;
    for (const OcrLine& line : lines) count += line.words.size();
    return count;
}

}  // namespace zantorel::ocr
