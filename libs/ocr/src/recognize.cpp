#include "zantorel/ocr/recognize.hpp"

#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "pool.hpp"
#include "tesseract_library.hpp"

namespace zantorel::ocr {

namespace {

// Tesseract spreads each step of its line reader over a team of OpenMP threads that
// meet at a barrier many times a line. When the machine's cores are busy, one member
// of the team left waiting for a core stalls all the others, and a page that takes a
// second on an idle machine takes minutes. Every recognition runs on a worker of its
// own, so the worker reads its page alone: its parallel regions get no team.
void recognize_on_this_thread_alone() { detail::set_tesseract_max_active_levels(0); }

// The iterator goes through its base's virtual destructor: the class's own is inline, and
// it would refer to the class's vtable in the library, which the program does not link.
struct DeleteIterator {
    void operator()(tesseract::ResultIterator* it) const { delete static_cast<tesseract::PageIterator*>(it); }
};

std::string pixel_count_text(std::uint64_t bytes, std::uint32_t width, std::uint32_t height) {
    return "the image of " + std::to_string(width) + " × " + std::to_string(height) + " pixels has " +
           std::to_string(bytes) + " bytes, which are no grey, RGB or RGBA pixels of that size";
}

// The words of the line at the iterator; the iterator is left at the line's last word.
std::vector<OcrWord> line_words(tesseract::ResultIterator& it) {
    std::vector<OcrWord> words;
    tesseract::Orientation orientation{};
    tesseract::WritingDirection writing{};
    tesseract::TextlineOrder order{};
    float deskew = 0;
    it.Orientation(&orientation, &writing, &order, &deskew);
    const OcrTextDirection direction = writing == tesseract::WRITING_DIRECTION_TOP_TO_BOTTOM
                                           ? OcrTextDirection::TopToBottom
                                           : OcrTextDirection::LeftToRight;
    do {
        const std::unique_ptr<char[]> text(it.GetUTF8Text(tesseract::RIL_WORD));
        if (!text) continue;
        std::string_view word = text.get();
        while (word.starts_with(' ')) word.remove_prefix(1);
        while (word.ends_with(' ')) word.remove_suffix(1);
        int left = 0, top = 0, right = 0, bottom = 0;
        if (word.empty() || !it.BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) continue;
        words.push_back({std::string(word),
                         OcrBox{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                                static_cast<float>(bottom)},
                         direction});
    } while (!it.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) && it.Next(tesseract::RIL_WORD));
    return words;
}

std::vector<OcrLine> read_lines(tesseract::TessBaseAPI& api) {
    std::vector<OcrLine> lines;
    const std::unique_ptr<tesseract::ResultIterator, DeleteIterator> it(api.GetIterator());
    if (!it) return lines;
    it->Begin();
    do {
        if (it->Empty(tesseract::RIL_WORD)) continue;
        std::vector<OcrWord> words = line_words(*it);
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
        recognize_on_this_thread_alone();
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
