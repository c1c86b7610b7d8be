#include "zantorel/engine/export.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "zantorel/cos/document.hpp"
#include "zantorel/create/image_codec.hpp"
#include "zantorel/render/raster.hpp"

namespace zantorel::engine {

namespace {

namespace codec = create::image_codec;

double clamped_dpi(double dpi) { return std::isnan(dpi) ? kMinExportDpi : std::clamp(dpi, kMinExportDpi, kMaxExportDpi); }

std::string page_message(std::uint64_t page, std::string_view text) {
    return "page " + std::to_string(page + 1) + ": " + std::string(text);
}

bool fills(std::uint32_t width, std::uint32_t height, std::size_t bytes) {
    return bytes == std::uint64_t{width} * height * 4;
}

// The premultiplied picture laid over white, alpha dropped.
codec::Samples over_white(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    codec::Samples samples{width, height, 3, std::vector<std::uint8_t>(std::size_t{width} * height * 3), std::nullopt};
    for (std::size_t i = 0, n = std::size_t{width} * height; i < n; ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        for (int c = 0; c < 3; ++c)
            samples.pixels[i * 3 + c] = static_cast<std::uint8_t>(std::min(255, p[c] + (255 - p[3])));
    }
    return samples;
}

render::RenderConfig config_of(const ExportSource& source) {
    render::RenderConfig config = source.drawing;
    if (source.password) config.password = std::make_shared<const std::string>(*source.password);
    return config;
}

}  // namespace

std::string_view image_format_name(ImageFormat format) noexcept {
    switch (format) {
        case ImageFormat::Png: return "PNG";
        case ImageFormat::Jpeg: return "JPEG";
        case ImageFormat::Tiff: return "TIFF";
    }
    return "PNG";
}

std::string_view image_format_extension(ImageFormat format) noexcept {
    switch (format) {
        case ImageFormat::Png: return "png";
        case ImageFormat::Jpeg: return "jpg";
        case ImageFormat::Tiff: return "tif";
    }
    return "png";
}

ExportRenderer::ExportRenderer(const ExportSource& source)
    : page_sizes_(source.page_sizes), page_count_(source.page_count), renderer_(source.bytes, config_of(source)) {}

std::optional<std::string> ExportRenderer::missing_page(std::uint64_t page) const {
    if (page < page_count_) return std::nullopt;
    return "page " + std::to_string(page + 1) + " does not exist";
}

std::expected<base::ByteVec, std::string> ExportRenderer::page_image(std::uint64_t page, double dpi, ImageFormat format,
                                                                     std::uint8_t quality) {
    if (auto missing = missing_page(page)) return std::unexpected(std::move(*missing));
    const double drawn_dpi = clamped_dpi(dpi);
    render::RasterRequest request;
    request.page = page;
    request.scale = static_cast<float>(drawn_dpi / 72);
    render::RenderOutput drawn = renderer_.render_page(request);
    if (drawn.error) return std::unexpected(page_message(page, *drawn.error));
    // The resolution stored in the file is the one the renderer really drew at.
    const double stored_dpi = effective_raster_dpi(page_sizes_, page, drawn_dpi);
    switch (format) {
        case ImageFormat::Png: return encode_png(drawn.width, drawn.height, drawn.pixels);
        case ImageFormat::Jpeg: return encode_jpeg(drawn.width, drawn.height, drawn.pixels, quality);
        case ImageFormat::Tiff: return encode_tiff(drawn.width, drawn.height, drawn.pixels, stored_dpi);
    }
    return std::unexpected(std::string("unknown picture format"));
}

std::expected<std::string, std::string> ExportRenderer::page_text(std::uint64_t page) {
    if (auto missing = missing_page(page)) return std::unexpected(std::move(*missing));
    render::RasterRequest request;
    request.page = page;
    request.kind = render::RequestKind::Text;
    const render::RenderOutput read = renderer_.render_page(request);
    if (read.text && !read.text->glyphs.empty()) return read.text->full_text();
    return std::unexpected(page_message(page, read.error.value_or("no text layer")));
}

std::expected<std::string, std::string> ExportRenderer::pages_text(std::span<const std::uint64_t> pages) {
    std::string out;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto text = page_text(pages[i]);
        if (!text) return std::unexpected(std::move(text.error()));
        if (i > 0) out += '\f';
        out += *text;
        out += '\n';
    }
    return out;
}

double effective_raster_dpi(std::span<const std::array<float, 2>> page_sizes, std::uint64_t page, double dpi) {
    const double clamped = clamped_dpi(dpi);
    if (page >= page_sizes.size()) return clamped;
    const auto [width, height] = page_sizes[static_cast<std::size_t>(page)];
    return static_cast<double>(render::raster_scale_limit(width, height, static_cast<float>(clamped / 72))) * 72;
}

std::expected<base::ByteVec, std::string> encode_png(std::uint32_t width, std::uint32_t height,
                                                     std::span<const std::uint8_t> rgba) {
    if (!fills(width, height, rgba.size())) return std::unexpected(std::string("the picture does not fill its size"));
    codec::Rgba straight{width, height, std::vector<std::uint8_t>(rgba.begin(), rgba.end())};
    for (std::size_t i = 0; i < straight.pixels.size(); i += 4) {
        const unsigned a = straight.pixels[i + 3];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c)
            straight.pixels[i + c] = static_cast<std::uint8_t>(std::min(255u, (straight.pixels[i + c] * 255u + a / 2) / a));
    }
    // Stored rows with their filter bytes, plus deflate's worst-case overhead.
    const std::uint64_t rows = (std::uint64_t{width} * 4 + 1) * height;
    auto png = codec::encode_png(straight, static_cast<std::size_t>(rows + rows / 64 + 65536));
    if (!png) return std::unexpected(png.error().text);
    return std::move(*png);
}

std::expected<base::ByteVec, std::string> encode_jpeg(std::uint32_t width, std::uint32_t height,
                                                      std::span<const std::uint8_t> rgba, std::uint8_t quality) {
    if (!fills(width, height, rgba.size())) return std::unexpected(std::string("the picture does not fill its size"));
    const int q = std::clamp<int>(quality, 1, 100);
    auto jpeg = codec::encode_jpeg(over_white(width, height, rgba), q, std::nullopt);
    if (!jpeg) return std::unexpected(std::string("the JPEG encoder failed"));
    return std::move(*jpeg);
}

std::expected<base::ByteVec, std::string> encode_tiff(std::uint32_t width, std::uint32_t height,
                                                      std::span<const std::uint8_t> rgba, double dpi) {
    if (!fills(width, height, rgba.size())) return std::unexpected(std::string("the picture does not fill its size"));
    auto tiff = codec::encode_tiff(over_white(width, height, rgba), dpi);
    if (!tiff) return std::unexpected(std::string("the page is too large for a TIFF file"));
    return std::move(*tiff);
}

std::expected<create::PageImages, std::string> extract_document_images(const ExportSource& source,
                                                                       std::span<const std::uint64_t> pages,
                                                                       std::uint32_t min_size) {
    auto doc = cos::Document::open(source.bytes, source.password);
    if (!doc) return std::unexpected(doc.error().message());
    std::vector<std::uint32_t> wanted;
    wanted.reserve(pages.size());
    for (std::uint64_t p : pages)
        wanted.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(p, std::numeric_limits<std::uint32_t>::max())));
    return create::extract_page_images(*doc, wanted, min_size);
}

namespace {

std::string_view last_path_component(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

std::string export_stem(std::string_view document_name) {
    std::string_view name = last_path_component(document_name);
    while (name.ends_with(".pdf")) name.remove_suffix(4);
    while (name.ends_with(".PDF")) name.remove_suffix(4);
    return std::string(name);
}

std::string exported_image_name(std::string_view stem, const create::PageImage& image, std::uint64_t number) {
    stem = last_path_component(stem);
    char digits[24];
    std::snprintf(digits, sizeof digits, "%04llu", static_cast<unsigned long long>(number));
    return std::string(stem) + "_Page_" + std::to_string(std::uint64_t{image.page_index} + 1) + "_Image_" + digits + "." +
           image.image.extension;
}

}  // namespace zantorel::engine
