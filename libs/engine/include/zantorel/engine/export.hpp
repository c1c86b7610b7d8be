// What the export of page pictures, page text and embedded pictures writes: the picture
// formats and their names, one renderer over the document for a whole export, the page
// picture and page text with their limits and messages, the encoders' pixel rules, the
// resolution a page can really be drawn at, and the embedded pictures with their file
// names. Everything runs on the caller's thread; failures are message texts.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/create/extract.hpp"
#include "zantorel/render/page_renderer.hpp"

namespace zantorel::engine {

enum class ImageFormat : std::uint8_t { Png = 0, Jpeg = 1, Tiff = 2 };

// "PNG", "JPEG", "TIFF"; "png", "jpg", "tif".
std::string_view image_format_name(ImageFormat format) noexcept;
std::string_view image_format_extension(ImageFormat format) noexcept;

inline constexpr double kMinExportDpi = 18, kMaxExportDpi = 1200;

// The document an export reads, taken from it when the export starts.
struct ExportSource {
    std::vector<std::array<float, 2>> page_sizes;  // displayed width, height in points
    base::SharedBytes bytes;
    std::optional<std::string> password;
    std::uint64_t page_count = 0;
    render::RenderConfig drawing;  // layers and reading colours as the tab shows them
};

// One renderer over the source for a whole export: the document is parsed once. A
// document that can't be parsed fails each page with the renderer's message.
class ExportRenderer {
public:
    explicit ExportRenderer(const ExportSource& source);

    // The page drawn at the dpi (18 to 1200, and the renderer's own limits) and encoded.
    std::expected<base::ByteVec, std::string> page_image(std::uint64_t page, double dpi, ImageFormat format,
                                                         std::uint8_t quality);
    // The page's plain text in reading order.
    std::expected<std::string, std::string> page_text(std::uint64_t page);
    // The pages' texts in order, each but the first after a form feed and each ended by a
    // line feed; the first failing page's message.
    std::expected<std::string, std::string> pages_text(std::span<const std::uint64_t> pages);

private:
    std::optional<std::string> missing_page(std::uint64_t page) const;

    std::vector<std::array<float, 2>> page_sizes_;
    std::uint64_t page_count_ = 0;
    render::PageRenderer renderer_;
};

// The dpi the page will really be drawn at: the request clamped to 18 to 1200, then
// lowered to keep the raster within 8192 pixels a side and 64 million pixels.
double effective_raster_dpi(std::span<const std::array<float, 2>> page_sizes, std::uint64_t page, double dpi);

// Encoders of premultiplied RGBA: PNG keeps the alpha (the colour divided back out),
// JPEG (quality 1 to 100) and TIFF lay the picture over white.
std::expected<base::ByteVec, std::string> encode_png(std::uint32_t width, std::uint32_t height,
                                                     std::span<const std::uint8_t> rgba);
std::expected<base::ByteVec, std::string> encode_jpeg(std::uint32_t width, std::uint32_t height,
                                                      std::span<const std::uint8_t> rgba, std::uint8_t quality);
std::expected<base::ByteVec, std::string> encode_tiff(std::uint32_t width, std::uint32_t height,
                                                      std::span<const std::uint8_t> rgba, double dpi);

// Every picture drawn on the pages once, in page order, left out when its smaller side
// is below `min_size` pixels; the object layer's message when the document can't be opened.
std::expected<create::PageImages, std::string> extract_document_images(const ExportSource& source,
                                                                       std::span<const std::uint64_t> pages,
                                                                       std::uint32_t min_size);

// The name the export's files are named after: the document's name without folders,
// then without every trailing ".pdf" and then every trailing ".PDF".
std::string export_stem(std::string_view document_name);

// "{stem}_Page_{page}_Image_{number:04}.{extension}" for the export's 1-based picture
// number; only the stem's last path component is kept, so the file stays in its folder.
std::string exported_image_name(std::string_view stem, const create::PageImage& image, std::uint64_t number);

}  // namespace zantorel::engine
