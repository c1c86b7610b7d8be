#include "zantorel/gui/zoom_snap/zoom_snap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zantorel::gui::zoom_snap {

namespace {

constexpr float kClickSide = 6;
constexpr float kClickZoomFactor = 1.5f;

// Saturating conversion to u32: NaN gives 0, values beyond the range its largest.
std::uint32_t to_u32(double v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967040.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

canvas::Fraction shown_fraction(std::uint16_t rotation, float x, float y) {
    return canvas::rotate_fraction(rotation, {x, y});
}

}  // namespace

void marquee_zoom(DocumentTab& tab, const FinishedArea& area) {
    const auto& s = area.screen_rect;
    const Rect rect{{s[0], s[1]}, {s[2], s[3]}};
    if (rect.width() < kClickSide || rect.height() < kClickSide) {
        const Vec2 centre = (rect.min + rect.max) * 0.5f;
        tab.zoom_to(std::min(tab.zoom * kClickZoomFactor, canvas::kMaxZoom), centre.x, centre.y);
        return;
    }
    tab.zoom_to_rect(rect);
}

bool snapshot_wanted(const FinishedArea& area) {
    const auto& r = area.page_rect;
    return r[2] - r[0] >= 2 && r[3] - r[1] >= 2;
}

float snapshot_scale(float pixels_per_point, float zoom) { return std::clamp(pixels_per_point * zoom, 0.5f, 8.0f); }

std::expected<render::Tile, std::string> snapshot_tile(const std::array<float, 4>& r, float scale) {
    const double s = scale;
    render::Tile tile;
    tile.x = to_u32(std::max(std::floor(r[0] * s), 0.0));
    tile.y = to_u32(std::max(std::floor(r[1] * s), 0.0));
    tile.width = to_u32(std::max(std::ceil((r[2] - r[0]) * s), 1.0));
    tile.height = to_u32(std::max(std::ceil((r[3] - r[1]) * s), 1.0));
    if (static_cast<std::uint64_t>(tile.width) * tile.height > kSnapshotPixelLimit)
        return std::unexpected(std::string("the area is too large at this zoom"));
    return tile;
}

std::optional<std::array<float, 4>> content_bounds(std::uint32_t width, std::uint32_t height,
                                                   std::span<const std::uint8_t> rgba) {
    if (width == 0 || height == 0) return std::nullopt;
    const std::uint64_t row = std::uint64_t{width} * 4;
    if (rgba.size() / row < height) return std::nullopt;
    std::uint32_t x0 = width, y0 = height, x1 = 0, y1 = 0;
    bool any = false;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* p = rgba.data() + y * row;
        for (std::uint32_t x = 0; x < width; ++x, p += 4) {
            if (p[3] < 17 || (p[0] >= 240 && p[1] >= 240 && p[2] >= 240)) continue;
            any = true;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (!any) return std::nullopt;
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    return std::array<float, 4>{x0 / w, y0 / h, (x1 + 1) / w, (y1 + 1) / h};
}

float fit_visible_scale(float longer) { return std::clamp(800.0f / std::max(longer, 1.0f), 0.1f, 4.0f); }

void apply_fit_visible(DocumentTab& tab, const std::optional<std::array<float, 4>>& bounds) {
    if (!bounds) {
        tab.fit = canvas::FitMode::Width;
        return;
    }
    const canvas::Fraction a = shown_fraction(tab.rotation, (*bounds)[0], (*bounds)[1]);
    const canvas::Fraction b = shown_fraction(tab.rotation, (*bounds)[2], (*bounds)[3]);
    const float left = std::min(a.u, b.u);
    const float right = std::max(a.u, b.u);
    const float top = std::min(a.v, b.v);
    const std::size_t page = tab.current_page;
    const auto drawn = std::ranges::find_if(tab.drawn_pages, [page](const auto& e) { return e.first == page; });
    if (drawn == tab.drawn_pages.end()) {
        tab.fit = canvas::FitMode::Width;
        return;
    }
    const float shown_width = drawn->second.width();
    const float view_width = tab.viewport.width();
    const float f = std::max(right - left, 0.01f);
    const float zoom =
        std::max(view_width - 32, 50.0f) / std::max(shown_width * f, 1.0f) * tab.zoom;
    tab.zoom = std::clamp(zoom, canvas::kMinZoom, canvas::kMaxZoom);
    tab.fit = canvas::FitMode::None;
    tab.zoom_anchor = canvas::ZoomAnchor{page, std::clamp(left, 0.0f, 1.0f), std::clamp(top, 0.0f, 1.0f), 16, 28};
}

}  // namespace zantorel::gui::zoom_snap
