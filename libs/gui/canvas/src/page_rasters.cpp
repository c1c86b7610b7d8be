// Page rasters on screen: the choice between error tile, cached raster, placeholder
// and tiles, and the rasters a drawn page wants.
#include "zantorel/gui/canvas/page_rasters.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/gui/canvas/layout.hpp"
#include "zantorel/gui/canvas/placement.hpp"
#include "zantorel/render/raster.hpp"

namespace zantorel::gui::canvas {

namespace {

constexpr double kKeyUnit = 65536.0;
constexpr std::uint32_t kMinTileSide = 64;
constexpr std::uint32_t kTileBase = 1024;
constexpr std::uint32_t kMaxTileBase = 4096;

double scale_of_key(std::uint64_t key) { return static_cast<double>(key) / kKeyUnit; }

// A rectangle of the texture's own size in pixels from the page's top-left corner,
// sideways when the view turns the page by 90 or 270.
DrawnPage pixel_target(const DrawnPage& page, double width_px, double height_px, float pixels_per_point) {
    double w = width_px / pixels_per_point, h = height_px / pixels_per_point;
    if (page.rotation == 90 || page.rotation == 270) std::swap(w, h);
    DrawnPage target = page;
    target.rect.max = {static_cast<float>(page.rect.min.x + w), static_cast<float>(page.rect.min.y + h)};
    return target;
}

std::array<float, 4> pixel_fractions(double x, double y, double w, double h, double width, double height) {
    return {static_cast<float>(x / width), static_cast<float>(y / height), static_cast<float>((x + w) / width),
            static_cast<float>((y + h) / height)};
}

// The whole-page raster wanted for a tiled page: a backdrop of at most the backdrop
// side, or the sharper one already held.
RasterWant backdrop_want(const DocumentTab& tab, const PageRasterInput& in, double longest) {
    const double limit = std::min<double>(in.max_texture_side, kBackdropSideLimit);
    const float b = static_cast<float>(limit / longest);
    RasterWant want{in.page, scale_key(b), b, std::nullopt};
    if (const CachedRaster* held = tab.page_rasters.find(in.page);
        held && held->key != kStaleKey && scale_of_key(held->key) >= b) {
        want.scale_key = held->key;
        want.scale = static_cast<float>(scale_of_key(held->key));
    }
    return want;
}

void paint_whole_page(const CachedRaster& held, const PageRasterInput& in, bool exact, PagePaint& out) {
    if (!held.texture) return;
    if (exact) {
        out.textures.push_back({held.texture->toolkit_id(),
                                pixel_target(in.drawn, held.texture->width(), held.texture->height(),
                                             in.pixels_per_point),
                                {0, 0, 1, 1}});
        out.exact_page_raster = true;
    } else {
        out.textures.push_back({held.texture->toolkit_id(), in.drawn, {0, 0, 1, 1}});
    }
}

void show_placeholder(PageViewRecord& view, const PageRasterInput& in, PagePaint& out) {
    auto [entry, inserted] = view.awaiting_rasters.try_emplace(in.page, in.now);
    out.placeholder = in.now - entry->second > kSlowPageSeconds ? kStillRenderingText : kRenderingText;
}

// Tiles of this page at other scales, farthest in scale from `s` first, so that the
// nearest ends on top.
void paint_backdrop_tiles(const DocumentTab& tab, const PageRasterInput& in, PagePaint& out) {
    struct Held {
        double scale;
        const TileKey* key;
        const Texture* texture;
    };
    std::vector<Held> held;
    for (const auto& entry : tab.tiles)
        if (entry.key.page == in.page && entry.key.key != in.key && entry.value)
            held.push_back({scale_of_key(entry.key.key), &entry.key, entry.value.get()});
    const double s = in.scale;
    auto distance = [s](const Held& h) { return std::fabs(std::log(h.scale / s)); };
    std::ranges::stable_sort(held, [&](const Held& a, const Held& b) {
        const double da = distance(a), db = distance(b);
        if (std::isnan(da) || std::isnan(db)) return !std::isnan(da) && std::isnan(db);
        return da > db;
    });
    for (const Held& h : held) {
        const float tile_scale = static_cast<float>(h.scale);
        const double w = render::pixel_extent(in.drawn.width, tile_scale);
        const double ht = render::pixel_extent(in.drawn.height, tile_scale);
        out.textures.push_back({h.texture->toolkit_id(), in.drawn,
                                pixel_fractions(h.key->x, h.key->y, h.texture->width(), h.texture->height(), w, ht)});
    }
}

void want_and_paint_tiles(const DocumentTab& tab, const PageRasterInput& in, std::vector<RasterWant>& wants,
                          PagePaint& out) {
    const std::uint32_t width = render::pixel_extent(in.drawn.width, in.scale);
    const std::uint32_t height = render::pixel_extent(in.drawn.height, in.scale);
    const std::uint32_t side = tile_side(in.scale, width, height, in.max_texture_side);
    const PixelRange range = visible_pixel_range(in.drawn, in.viewport, width, height);
    paint_backdrop_tiles(tab, in, out);
    const DrawnPage target = pixel_target(in.drawn, width, height, in.pixels_per_point);
    for (const TileCell& cell : tile_cells(range, side)) {
        const std::uint32_t x = side * cell.column, y = side * cell.row;
        const std::uint32_t w = std::min(width > x ? width - x : 0U, side);
        const std::uint32_t h = std::min(height > y ? height - y : 0U, side);
        if (w == 0 || h == 0) continue;
        wants.push_back({in.page, in.key, in.scale, Tile{x, y, w, h}});
        const TextureHandle* held = tab.tiles.find(TileKey{in.page, in.key, x, y});
        if (held && *held)
            out.textures.push_back({(*held)->toolkit_id(), target, pixel_fractions(x, y, w, h, width, height)});
    }
}

}  // namespace

Rect paper_rect(const PageRasterInput& in) {
    if (!(in.scale > 0) || !std::isfinite(in.scale)) return in.drawn.rect;
    return pixel_target(in.drawn, render::pixel_extent(in.drawn.width, in.scale),
                        render::pixel_extent(in.drawn.height, in.scale), in.pixels_per_point)
        .rect;
}

std::uint32_t tile_side(float s, std::uint32_t width, std::uint32_t height, std::uint32_t max_side) {
    double side = kTileBase;
    if (std::isfinite(s) && s > 0) {
        const double base = std::clamp(static_cast<double>(s) / 6.0 * kTileBase, double{kTileBase}, double{kMaxTileBase});
        const double quarter = std::min(std::ceil(static_cast<double>(std::max(width, height)) / 4.0), double{kMaxTileBase});
        side = std::max(base, quarter);
    }
    side = std::min(side, static_cast<double>(max_side));
    return std::max(static_cast<std::uint32_t>(side), kMinTileSide);
}

std::array<Fraction, 4> screen_points_to_page_fractions(const std::array<Vec2, 4>& points, const DrawnPage& page) {
    const float w = std::max(page.rect.width(), 0.001f);
    const float h = std::max(page.rect.height(), 0.001f);
    std::array<Fraction, 4> out;
    for (std::size_t i = 0; i < points.size(); ++i)
        out[i] = unrotate_fraction(page.rotation,
                                   {(points[i].x - page.rect.min.x) / w, (points[i].y - page.rect.min.y) / h});
    return out;
}

PixelRange visible_pixel_range(const DrawnPage& page, const Rect& viewport, std::uint32_t width,
                               std::uint32_t height) {
    const Rect part{{std::max(page.rect.min.x, viewport.min.x), std::max(page.rect.min.y, viewport.min.y)},
                    {std::min(page.rect.max.x, viewport.max.x), std::min(page.rect.max.y, viewport.max.y)}};
    const auto f = screen_points_to_page_fractions(
        {part.min, Vec2{part.max.x, part.min.y}, part.max, Vec2{part.min.x, part.max.y}}, page);
    float u0 = INFINITY, v0 = INFINITY, u1 = -INFINITY, v1 = -INFINITY;
    for (const Fraction& c : f) {
        u0 = std::fmin(u0, c.u);
        v0 = std::fmin(v0, c.v);
        u1 = std::fmax(u1, c.u);
        v1 = std::fmax(v1, c.v);
    }
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    const double w = width, h = height;
    PixelRange r;
    r.x0 = static_cast<std::uint32_t>(w * unit(u0));
    r.y0 = static_cast<std::uint32_t>(h * unit(v0));
    r.x1 = static_cast<std::uint32_t>(std::min(w, std::ceil(w * unit(u1))));
    r.y1 = static_cast<std::uint32_t>(std::min(h, std::ceil(h * unit(v1))));
    return r;
}

std::vector<TileCell> tile_cells(const PixelRange& range, std::uint32_t side) {
    if (side == 0) return {};
    const std::uint32_t last_x = range.x1 == 0 ? 0 : range.x1 - 1;
    const std::uint32_t last_y = range.y1 == 0 ? 0 : range.y1 - 1;
    std::vector<TileCell> cells;
    for (std::uint32_t row = range.y0 / side; row <= last_y / side; ++row)
        for (std::uint32_t column = range.x0 / side; column <= last_x / side; ++column) cells.push_back({column, row});
    const double cx = (static_cast<double>(range.x0) + range.x1) / 2;
    const double cy = (static_cast<double>(range.y0) + range.y1) / 2;
    auto distance = [&](const TileCell& c) {
        const double half = static_cast<double>(side) / 2;
        return std::fabs(static_cast<double>(side) * c.column + half - cx) +
               std::fabs(static_cast<double>(side) * c.row + half - cy);
    };
    std::ranges::stable_sort(cells, [&](const TileCell& a, const TileCell& b) { return distance(a) < distance(b); });
    return cells;
}

bool drawn_in_tiles(float scale, double longest, std::uint32_t max_texture_side) {
    const double untiled = std::min<double>(max_texture_side, kUntiledSideLimit);
    return static_cast<double>(scale) * longest > untiled;
}

bool page_drawn_in_tiles(const PageGeometry& page, float scale, std::uint32_t max_texture_side) {
    const double longest = std::max(std::max(page.size[0], 1.0f), std::max(page.size[1], 1.0f));
    return drawn_in_tiles(scale, longest, max_texture_side);
}

std::optional<RasterRequest> first_page_request(PageViewRecord& view, std::span<const PageGeometry> pages, Vec2 view_size,
                                                float pixels_per_point, std::uint32_t max_texture_side) {
    if (view.laid_out || view.current_page >= pages.size()) return std::nullopt;
    view.viewport_size = view_size;
    apply_fitted_zoom(view, fitted_zoom(view.fit, view.layout, reference_page_size(view, pages), view_size, view.zoom),
                      view_size);
    const float scale = raster_scale_of(pixels_per_point, view.zoom);
    if (page_drawn_in_tiles(pages[view.current_page], scale, max_texture_side)) return std::nullopt;
    return page_request(view.current_page, scale_key(scale), scale, std::nullopt, false);
}

PagePaint plan_page_rasters(const DocumentTab& tab, PageViewRecord& view, const PageRasterInput& in,
                            std::vector<RasterWant>& wants) {
    PagePaint out;
    if (const auto error = tab.page_errors.find(in.page); error != tab.page_errors.end()) {
        out.error = error->second;
        return out;
    }
    if (tab.image_placeholder_pages.contains(in.page)) out.notice = kImagePlaceholderText;
    const double longest = std::max(in.drawn.width, in.drawn.height);
    out.tiled = drawn_in_tiles(in.scale, longest, in.max_texture_side);

    const RasterWant whole = out.tiled ? backdrop_want(tab, in, longest) : RasterWant{in.page, in.key, in.scale, {}};
    wants.push_back(whole);

    if (const CachedRaster* held = tab.page_rasters.find(in.page))
        paint_whole_page(*held, in, !out.tiled && held->key == whole.scale_key, out);
    else
        show_placeholder(view, in, out);

    if (out.tiled && rects_meet(in.drawn.rect, in.viewport)) want_and_paint_tiles(tab, in, wants, out);
    return out;
}

}  // namespace zantorel::gui::canvas
