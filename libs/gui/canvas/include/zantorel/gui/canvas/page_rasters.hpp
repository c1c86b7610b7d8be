// What goes on the paper of a drawn page: its error tile, its raster from the tab's
// caches (pixel for pixel or stretched), the "Rendering…" placeholder, and for large
// pages at high zoom the tiles of the visible part over a lower-resolution backdrop;
// and the rasters the page wants for that, most important first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::canvas {

// The longest side of a page raster before the page is drawn in tiles, and of a
// reduced backdrop under tiles (both also limited by the renderer's texture side).
inline constexpr std::uint32_t kUntiledSideLimit = 4096;
inline constexpr std::uint32_t kBackdropSideLimit = 2048;
// Seconds a page may wait for its raster before the placeholder says it is complex.
inline constexpr double kSlowPageSeconds = 6.0;

// Whether a page whose longest side is `longest` points is drawn in tiles at `scale`.
bool drawn_in_tiles(float scale, double longest, std::uint32_t max_texture_side);
// The same for a page of the layout, a degenerate side counted as one point.
bool page_drawn_in_tiles(const PageGeometry& page, float scale, std::uint32_t max_texture_side);

// The whole-page raster the view asks for first, before it was ever laid out: the
// current page at the scale the view's fit gives in a view of `view_size` points, the
// fit applied to `view` as the first frame applies it; none when that page is drawn in
// tiles or is not there.
std::optional<RasterRequest> first_page_request(PageViewRecord& view, std::span<const PageGeometry> pages, Vec2 view_size,
                                                float pixels_per_point, std::uint32_t max_texture_side);

inline constexpr std::string_view kRenderingText = i18n::tr_noop("Rendering\xE2\x80\xA6");
inline constexpr std::string_view kImagePlaceholderText =
    i18n::tr_noop("An image on this page is too large to draw; it is shown as a grey box.");
inline constexpr std::string_view kStillRenderingText = i18n::tr_noop("Still rendering \xE2\x80\x94 this page is unusually complex\xE2\x80\xA6");

// One page as the raster step sees it.
struct PageRasterInput {
    std::size_t page = 0;
    DrawnPage drawn;               // width and height at least 1
    float scale = 0;               // the view's raster scale, pixels per PDF point
    std::uint64_t key = 0;         // its scale key
    float pixels_per_point = 1;
    std::uint32_t max_texture_side = 0;  // the renderer's, in pixels
    double now = 0;
    Rect viewport;                 // the visible part of the view, on screen
};

// A texture painted into part of the page: `target` is the page as placed for it (the
// page itself when stretched, a rectangle of the texture's own size from the page's
// top-left corner when painted pixel for pixel), `fractions` the part (left, top,
// right, bottom) of the unrotated page it covers.
struct TexturePaint {
    std::uint64_t texture = 0;
    DrawnPage target;
    std::array<float, 4> fractions{0, 0, 1, 1};
    friend bool operator==(const TexturePaint&, const TexturePaint&) = default;
};

// What the page shows, in painting order.
struct PagePaint {
    std::optional<std::string> error;             // the error tile with the renderer's message
    std::vector<TexturePaint> textures;
    std::optional<std::string_view> placeholder;  // English; translated where it is drawn
    std::optional<std::string_view> notice;       // English, shown over the drawn page
    bool tiled = false;
    bool exact_page_raster = false;  // the whole-page raster at the wanted key, pixel for pixel
};

// Decides what page `in.page` shows from the tab's caches, notes in the view's record
// when it first waited for its raster, and appends the rasters it wants to `wants`.
PagePaint plan_page_rasters(const DocumentTab& tab, PageViewRecord& view, const PageRasterInput& in,
                            std::vector<RasterWant>& wants);

// The paper of `in.page` on screen: the pixels its raster at the view's scale covers when
// painted pixel for pixel (a raster is whole pixels, so up to one more than the page's
// rectangle). The paper, its border and the placeholder take this extent, so that a page
// looks the same before and after its raster comes.
Rect paper_rect(const PageRasterInput& in);

// The tile side for a page of W x H pixels at scale `s` on a renderer of `max_side`.
std::uint32_t tile_side(float s, std::uint32_t width, std::uint32_t height, std::uint32_t max_side);

// The visible pixel range [x0, x1) x [y0, y1) of a page raster of W x H pixels.
struct PixelRange {
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const PixelRange&, const PixelRange&) = default;
};
PixelRange visible_pixel_range(const DrawnPage& page, const Rect& viewport, std::uint32_t width,
                               std::uint32_t height);

// Four screen points as fractions of the unrotated page.
std::array<Fraction, 4> screen_points_to_page_fractions(const std::array<Vec2, 4>& points, const DrawnPage& page);

// The tile cells (column, row) covering `range`, nearest to its centre first.
struct TileCell {
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    friend bool operator==(const TileCell&, const TileCell&) = default;
};
std::vector<TileCell> tile_cells(const PixelRange& range, std::uint32_t side);

}  // namespace zantorel::gui::canvas
