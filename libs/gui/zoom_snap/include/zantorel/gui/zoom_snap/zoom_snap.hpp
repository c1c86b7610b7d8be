// Marquee zoom, the snapshot's tile and "Fit visible": what a finished rectangle does to
// the view, which pixels of a page a snapshot takes, and the zoom that fits the printed
// content of a page to the view.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/render/types.hpp"

namespace zantorel::gui::zoom_snap {

using canvas::DocumentTab;
using canvas::FinishedArea;

// A click (a rectangle under 6 points a side) zooms in by 1.5 about it; a rectangle is
// zoomed to.
void marquee_zoom(DocumentTab& tab, const FinishedArea& area);

// Whether a finished rectangle is big enough for a snapshot (2 points a side on the page).
bool snapshot_wanted(const FinishedArea& area);

inline constexpr std::uint64_t kSnapshotPixelLimit = 64'000'000;
// The scale of a snapshot: pixels per point times the zoom, within 0.5 to 8.
float snapshot_scale(float pixels_per_point, float zoom);
// The tile of the page raster at `scale` that holds the page rectangle, or
// "the area is too large at this zoom".
std::expected<render::Tile, std::string> snapshot_tile(const std::array<float, 4>& page_rect, float scale);

// The content rectangle of a raster as fractions of its size: pixels with alpha of at
// least 17 and a channel below 240.
std::optional<std::array<float, 4>> content_bounds(std::uint32_t width, std::uint32_t height,
                                                   std::span<const std::uint8_t> rgba);
// The scale at which "Fit visible" renders a page whose longer side is `longer` points.
float fit_visible_scale(float longer);
// Applies "Fit visible" to the tab for content `bounds` (fractions of the unrotated page)
// of its current page: the content's width fills the view, its top-left corner lands
// 16 points right of and 28 points below the viewport's corner. Without content, or when
// the page was not drawn in the last frame, the view fits the page width.
void apply_fit_visible(DocumentTab& tab, const std::optional<std::array<float, 4>>& bounds);

}  // namespace zantorel::gui::zoom_snap
