// Straightening photographed pages, and the camera tool's two operations over them.
#include "zantorel/engine/camera.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "camera_numbers.hpp"
#include "creating.hpp"
#include "services.hpp"
#include "zantorel/create/image_codec.hpp"
#include "zantorel/create/images.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/ocr.hpp"
#include "zantorel/render/page_renderer.hpp"

namespace zantorel::engine {

namespace {

using camera_numbers::rounded_byte;
using camera_numbers::saturating_int;

constexpr double kMostPixels = 40'000'000;
constexpr float kMostScale = 8.333333f;          // 600 dpi
constexpr float kPhotoDefaultScale = 4.1666665f;  // 300 dpi
constexpr int kJpegQuality = 90;

constexpr std::string_view kNotAPicture = "the page could not be read as a picture";
constexpr std::string_view kNotConvex = "the four corners must enclose an area (a convex quadrilateral)";
constexpr std::string_view kOutOfRange = "the corners are out of range";
constexpr std::string_view kInALine = "the four corners must not be in a line";

double distance(geom::Point a, geom::Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The larger length; a length that is not a number gives way to the other.
double longer(double a, double b) { return std::fmax(a, b); }

std::uint32_t side_pixels(double v) {
    if (v <= 0) return 0;
    return v >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(v);
}

// One output pixel: the source sampled bilinearly at (fx, fy) and put over white.
void sample_over_white(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height, double fx,
                       double fy, std::uint8_t* out) {
    double v[4] = {0, 0, 0, 0};
    if (fx > -1 && fx < width && fy > -1 && fy < height) {
        const double fx0 = std::floor(fx), fy0 = std::floor(fy);
        const double ax = fx - fx0, ay = fy - fy0;
        const auto x0 = static_cast<std::int64_t>(fx0), y0 = static_cast<std::int64_t>(fy0);
        const std::int64_t last_x = std::int64_t{width} - 1, last_y = std::int64_t{height} - 1;
        const auto xa = static_cast<std::size_t>(std::clamp<std::int64_t>(x0, 0, last_x));
        const auto xb = static_cast<std::size_t>(std::clamp<std::int64_t>(x0 + 1, 0, last_x));
        const auto ya = static_cast<std::size_t>(std::clamp<std::int64_t>(y0, 0, last_y));
        const auto yb = static_cast<std::size_t>(std::clamp<std::int64_t>(y0 + 1, 0, last_y));
        const std::uint8_t* q00 = &rgba[(ya * width + xa) * 4];
        const std::uint8_t* q10 = &rgba[(ya * width + xb) * 4];
        const std::uint8_t* q01 = &rgba[(yb * width + xa) * 4];
        const std::uint8_t* q11 = &rgba[(yb * width + xb) * 4];
        for (int c = 0; c < 4; ++c)
            v[c] = (q11[c] * ax + q01[c] * (1 - ax)) * ay + (q10[c] * ax + q00[c] * (1 - ax)) * (1 - ay);
    }
    for (int c = 0; c < 3; ++c) out[c] = rounded_byte(v[c] + 255 - v[3]);
}

geom::Point to_raster(const render::PageGeometry& geometry, std::pair<double, double> pdf, double per_point) {
    const auto [vx, vy] = geometry.pdf_to_view(static_cast<float>(pdf.first), static_cast<float>(pdf.second));
    return {double(vx) * per_point, double(vy) * per_point};
}

struct EncodedPicture {
    std::string name;
    base::SharedBytes bytes;
};

std::expected<EncodedPicture, EngineError> encode_cleaned(CleanedPage cleaned, CleanupMode mode) {
    const auto failed = [](std::string why) {
        return std::unexpected(EngineError::message_text("the straightened page could not be encoded: " + why));
    };
    if (cleaned.grey && mode == CleanupMode::BlackAndWhite) {
        auto png = create::image_codec::encode_grey_png(cleaned.width, cleaned.height, cleaned.bytes);
        if (!png) return failed(png.error().text);
        return EncodedPicture{"camera.png", base::SharedBytes(std::move(*png))};
    }
    const std::uint8_t channels = cleaned.grey ? 1 : 3;
    create::image_codec::Samples samples{cleaned.width, cleaned.height, channels, std::move(cleaned.bytes), std::nullopt};
    auto jpeg = create::image_codec::encode_jpeg(samples, kJpegQuality, std::nullopt);
    if (!jpeg) return failed("the JPEG encoder failed");
    return EncodedPicture{"camera.jpg", base::SharedBytes(std::move(*jpeg))};
}

std::expected<base::SharedBytes, EngineError> picture_document(const EncodedPicture& picture, double dpi) {
    auto document = create::images_to_pdf_with_dpi({create::ImageInput{picture.name, picture.bytes}}, dpi);
    if (!document) return std::unexpected(create_error(document.error()));
    auto bytes = services::write_full_document(*document, cos::SaveOptions{});
    if (!bytes) return std::unexpected(EngineError::write_failed(bytes.error().message()));
    return base::SharedBytes(std::move(*bytes));
}

render::RenderOutput draw_page(const CameraPage& page, float scale) {
    render::RenderConfig config;
    if (page.password) config.password = std::make_shared<const std::string>(*page.password);
    render::PageRenderer renderer(page.bytes, config);
    render::RasterRequest request;
    request.page = page.page;
    request.scale = scale;
    return renderer.render_page(request);
}

}  // namespace

std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> straightened_size(const PageCorners& p) {
    const double w = longer(distance(p[0], p[1]), distance(p[3], p[2]));
    const double h = longer(distance(p[0], p[3]), distance(p[1], p[2]));
    const double s = std::min(std::sqrt(kMostPixels / std::max(w * h, 1.0)), 1.0);
    const double ow = std::max(std::floor(w * s), 1.0), oh = std::max(std::floor(s * h), 1.0);
    // An infinite side times a scale of 0 is not a number: out of range as well.
    if (!std::isfinite(ow) || !std::isfinite(oh)) return std::unexpected(std::string(kOutOfRange));
    return std::pair{side_pixels(ow), side_pixels(oh)};
}

std::expected<StraightenedPage, std::string> straighten_page(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                             std::uint32_t height, const PageCorners& corners) {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (width == 0 || height == 0 || pixels >= (std::uint64_t{1} << 62) || rgba.size() != pixels * 4)
        return std::unexpected(std::string(kNotAPicture));
    const std::optional<PageCorners> ordered = geom::order_convex_quad(corners);
    if (!ordered) return std::unexpected(std::string(kNotConvex));
    const auto size = straightened_size(*ordered);
    if (!size) return std::unexpected(size.error());
    const auto [ow, oh] = *size;
    const PageCorners target{geom::Point{0, 0}, {double(ow), 0}, {double(ow), double(oh)}, {0, double(oh)}};
    const std::optional<geom::Homography> transform = geom::solve_homography(target, *ordered);
    if (!transform) return std::unexpected(std::string(kInALine));
    StraightenedPage out{ow, oh, std::vector<std::uint8_t>(std::size_t{ow} * oh * 3)};
    camera_numbers::for_row_bands(oh, [&](std::uint32_t first, std::uint32_t end) {
        std::uint8_t* write = out.rgb.data() + std::size_t{first} * ow * 3;
        for (std::uint32_t y = first; y < end; ++y)
            for (std::uint32_t x = 0; x < ow; ++x, write += 3) {
                const std::optional<geom::Point> m = transform->apply({double(x) + 0.5, double(y) + 0.5});
                if (m) sample_over_white(rgba, width, height, m->x - 0.5, m->y - 0.5, write);
                else std::fill_n(write, 3, std::uint8_t{255});
            }
    });
    return out;
}

std::expected<CameraPage, EngineError> camera_page(const Engine& engine, DocId id, std::uint64_t page,
                                                   bool for_editing) {
    const OpenDocument* doc = engine.document(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    if (for_editing && doc->not_editable_reason()) return std::unexpected(EngineError::not_editable(*doc->not_editable_reason()));
    const std::vector<PageRecord>& pages = doc->summary().pages;
    if (page >= pages.size())
        return std::unexpected(EngineError::message_text("there is no page " + std::to_string(page + 1)));
    CameraPage out;
    out.doc = id;
    out.revision = doc->revision();
    out.bytes = doc->render_bytes();
    out.password = doc->password();
    out.page = page;
    out.geometry = page_geometry(pages[page], page);
    out.native_resolution = native_resolution(doc->page_images(page));
    return out;
}

float corner_render_scale(float dw, float dh) noexcept {
    const float scale = 1200.0f / std::max(std::max(dw, dh), 1.0f);
    return std::min(std::max(scale, 0.05f), kMostScale);
}

float enhance_render_scale(std::optional<float> native, float dw, float dh) noexcept {
    float s = std::clamp(native.value_or(kPhotoDefaultScale), 1.0f, kMostScale);
    s = std::min(s, static_cast<float>(std::sqrt(kMostPixels / (std::max(dh, 1.0f) * std::max(dw, 1.0f)))));
    return std::max(s, 0.01f);
}

std::optional<PdfCorners> find_page_corners(const CameraPage& page) {
    const auto [dw, dh] = page.geometry.size;
    render::RenderOutput drawn = draw_page(page, corner_render_scale(dw, dh));
    if (drawn.error) return std::nullopt;
    const std::optional<PageCorners> found = detect_page_corners(drawn.pixels, drawn.width, drawn.height);
    if (!found) return std::nullopt;
    const double per_point = double(drawn.width) / std::max(double(dw), 0.001);
    PdfCorners out;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto [x, y] = page.geometry.view_to_pdf(static_cast<float>((*found)[i].x / per_point),
                                                      static_cast<float>((*found)[i].y / per_point));
        out[i] = {double(x), double(y)};
    }
    return out;
}

std::expected<EnhancedPage, EngineError> enhance_camera_page(const CameraPage& page, const PdfCorners& corners,
                                                             CleanupMode mode, std::uint8_t strength) {
    const auto [dw, dh] = page.geometry.size;
    render::RenderOutput drawn = draw_page(page, enhance_render_scale(page.native_resolution, dw, dh));
    if (drawn.error)
        return std::unexpected(EngineError::message_text("page " + std::to_string(page.page + 1) +
                                                         " could not be rendered: " + *drawn.error));
    const double per_point = double(drawn.width) / std::max(double(dw), 0.001);
    PageCorners in_raster;
    for (std::size_t i = 0; i < 4; ++i) in_raster[i] = to_raster(page.geometry, corners[i], per_point);

    auto straight = straighten_page(drawn.pixels, drawn.width, drawn.height, in_raster);
    std::vector<std::uint8_t>().swap(drawn.pixels);
    if (!straight) return std::unexpected(EngineError::message_text(straight.error()));
    std::optional<CleanedPage> cleaned =
        clean_page(std::move(straight->rgb), straight->width, straight->height, mode, strength);
    if (!cleaned) return std::unexpected(EngineError::message_text("the straightened page could not be cleaned up"));
    auto picture = encode_cleaned(std::move(*cleaned), mode);
    cleaned.reset();
    if (!picture) return std::unexpected(picture.error());

    const double dpi = std::clamp(per_point * 72.0, 1.0, 1200.0);
    auto document = picture_document(*picture, dpi);
    if (!document) return std::unexpected(document.error());
    return EnhancedPage{page.doc, page.revision, page.page, picture->name, std::move(*document)};
}

Edit enhanced_page_edit(const EnhancedPage& enhanced) {
    edits::Batch batch;
    batch.name = std::string(kEnhanceCameraLabel);
    batch.edits.emplace_back(edits::ReplacePages{{enhanced.page}, "camera.pdf", {0}, enhanced.document});
    return Edit(std::move(batch));
}

std::expected<void, EngineError> apply_enhanced_page(Engine& engine, const EnhancedPage& enhanced) {
    const OpenDocument* doc = engine.document(enhanced.doc);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    if (doc->revision() != enhanced.revision)
        return std::unexpected(EngineError::message_text(std::string(kDocumentChangedDuringEnhance)));
    auto applied = engine.apply_edit(enhanced.doc, enhanced_page_edit(enhanced));
    if (!applied) return std::unexpected(applied.error());
    return {};
}

std::optional<PdfCorners> find_page_corners(const Engine& engine, DocId id, std::uint64_t page) {
    const auto copied = camera_page(engine, id, page, false);
    if (!copied) return std::nullopt;
    return find_page_corners(*copied);
}

std::expected<void, EngineError> enhance_camera_image(Engine& engine, DocId id, std::uint64_t page,
                                                      const PdfCorners& corners, CleanupMode mode,
                                                      std::uint8_t strength) {
    const auto copied = camera_page(engine, id, page, true);
    if (!copied) return std::unexpected(copied.error());
    const auto enhanced = enhance_camera_page(*copied, corners, mode, strength);
    if (!enhanced) return std::unexpected(enhanced.error());
    return apply_enhanced_page(engine, *enhanced);
}

}  // namespace zantorel::engine
