#include "zantorel/gui/canvas/requests.hpp"

#include <bit>
#include <cmath>

#include "zantorel/gui/settings/raster_memory.hpp"

namespace zantorel::gui::canvas {

bool extracts_text(const RasterRequest& request) { return request.kind == render::RequestKind::Text; }

bool thumbnail_flag(const RasterRequest& request) { return request.renderer_switch; }

RequestKind request_kind(const RasterRequest& request) {
    if (extracts_text(request)) return RequestKind::Text;
    if (request.key & kGridCardKey) return RequestKind::GridCard;
    if (request.key & kPrintPreviewKeyBit) return RequestKind::PrintPreview;
    if (request.key & kThumbnailKeyBit) return RequestKind::Thumbnail;
    return request.tile ? RequestKind::Tile : RequestKind::Page;
}

RasterRequest page_request(std::uint64_t page, std::uint64_t key, float scale, std::optional<Tile> tile,
                           bool thumbnail) {
    RasterRequest r;
    r.page = page;
    r.key = key;
    r.tile = tile;
    r.scale = scale;
    r.kind = render::RequestKind::Draw;
    r.renderer_switch = thumbnail;
    return r;
}

RasterRequest text_request(std::uint64_t page) {
    RasterRequest r = page_request(page, kTextKey, 1.0f, std::nullopt, false);
    r.kind = render::RequestKind::Text;
    return r;
}

RasterRequest thumbnail_request(std::uint64_t page, float scale) {
    return page_request(page, kThumbnailKeyBit | std::bit_cast<std::uint32_t>(scale), scale, std::nullopt, true);
}

RasterRequest print_preview_request(std::uint64_t page, float scale) {
    return page_request(page, kPrintPreviewKeyBit | saturating_round(static_cast<double>(scale) * 65536.0), scale,
                        std::nullopt, false);
}

std::uint64_t saturating_round(double value) {
    if (!(value > 0)) return 0;  // negative, zero and NaN
    const double r = std::round(value);
    // 2^64 is the first double beyond the range; a plain cast of it is undefined.
    if (r >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(r);
}

std::uint64_t scale_key(float scale) { return saturating_round(static_cast<double>(scale) * 65536.0); }

std::uint64_t raster_bytes(std::uint64_t width, std::uint64_t height) { return settings::texture_bytes(width, height); }

}  // namespace zantorel::gui::canvas
