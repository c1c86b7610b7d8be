// Raster requests as the canvas makes and tells them apart. The request record is
// the render pool's own; this header is the one place that knows its field names.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "zantorel/render/types.hpp"

namespace zantorel::gui::canvas {

using RasterRequest = render::RasterRequest;
using Tile = render::Tile;

// Kind bits of a request key. A page or tile raster carries none of them: its key
// is the scale key.
inline constexpr std::uint64_t kThumbnailKeyBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kTextKey = std::uint64_t{1} << 62;
inline constexpr std::uint64_t kGridCardKey = std::uint64_t{1} << 61;
inline constexpr std::uint64_t kPrintPreviewKeyBit = std::uint64_t{1} << 60;
inline constexpr std::uint64_t kKindBits = kThumbnailKeyBit | kTextKey | kGridCardKey | kPrintPreviewKeyBit;
// The key a cached image gets when it no longer matches its page: no request carries it.
inline constexpr std::uint64_t kStaleKey = std::numeric_limits<std::uint64_t>::max();

enum class RequestKind : std::uint8_t { Text, GridCard, PrintPreview, Thumbnail, Tile, Page };

// Whether the request asks for the page's text instead of pixels.
bool extracts_text(const RasterRequest& request);
// The flag that tells the pool a reduced raster will do (thumbnails, cards, backdrops).
bool thumbnail_flag(const RasterRequest& request);
RequestKind request_kind(const RasterRequest& request);

// A page raster, or a tile of it when `tile` is given.
RasterRequest page_request(std::uint64_t page, std::uint64_t key, float scale, std::optional<Tile> tile,
                           bool thumbnail);
// The page view's request for a page's text.
RasterRequest text_request(std::uint64_t page);
// A thumbnail at `scale`: its key holds the scale's bits.
RasterRequest thumbnail_request(std::uint64_t page, float scale);
// A print preview image at `scale`.
RasterRequest print_preview_request(std::uint64_t page, float scale);

// `value` rounded to the nearest integer, halves away from zero, saturated to the
// u64 range: negative values give 0, NaN gives 0, values too large give the largest.
std::uint64_t saturating_round(double value);
// The resolution key of a page or tile raster: round(scale x 65536), saturated.
std::uint64_t scale_key(float scale);
// The bytes of a width x height raster at 4 bytes a pixel, saturated.
std::uint64_t raster_bytes(std::uint64_t width, std::uint64_t height);

}  // namespace zantorel::gui::canvas
