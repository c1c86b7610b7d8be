// The page view's arithmetic before and after it draws: fitting the zoom to the view,
// laying every page out in the scroll content, the pages shown in page-by-page
// reading, the scroll offsets that pending navigation asks for, the raster scale, and
// what the view records about its scroll position afterwards.
//
// Layout and scroll positions are doubles: pages far down a long document at a high
// zoom lie tens of millions of points from the top, where a float steps by several
// points. Only values relative to the screen become floats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {

// Screen points per PDF point at zoom 1: 72 points per inch shown at 96.
inline constexpr double kScreenPointsPerPdfPoint = 4.0 / 3.0;

// Spacing of the page layout, in points.
inline constexpr double kLayoutTopMargin = 28;
inline constexpr double kPageGap = 14;
inline constexpr double kMinSideMargin = 70;
inline constexpr double kExtraContentWidth = 140;
inline constexpr double kHeightFitMargin = 56;
inline constexpr double kMinFitWidth = 100;

// How long the view counts as zooming and as scrolling after a change, and when the
// frame that ends each window runs (seconds).
inline constexpr double kZoomSettleSeconds = 0.35;
inline constexpr double kZoomSettleRepaintSeconds = 0.38;
inline constexpr double kScrollSettleSeconds = 0.25;
inline constexpr double kScrollSettleRepaintSeconds = 0.28;
inline constexpr double kWheelScrollSeconds = 0.25;

// A rectangle of the scroll content, in points.
struct ContentRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    friend bool operator==(const ContentRect&, const ContentRect&) = default;
};

// A page's displayed width and height in PDF points.
struct PageSize {
    double width = 1;
    double height = 1;
    friend bool operator==(const PageSize&, const PageSize&) = default;
};

// The page's displayed size, taken sideways when the view turns it by 90 or 270.
PageSize displayed_size(const PageGeometry& page, std::uint16_t view_rotation);

// The size the fit modes fit: the current page in page-by-page single-page reading,
// else the largest width and the largest height over all pages (each at least 1).
PageSize reference_page_size(const PageViewRecord& view, std::span<const PageGeometry> pages);

// The zoom a fit mode gives in a view of `view_size` points (`zoom` itself for
// `FitMode::None`), clamped to the zoom range.
float fitted_zoom(FitMode fit, PageLayout layout, PageSize reference, Vec2 view_size, float zoom);

// Takes the zoom a fit gives. When that moves the zoom of a tab laid out before, with
// no navigation pending, the page point at the top edge of last frame's view is kept
// there and centred horizontally (a zoom anchor).
void apply_fitted_zoom(PageViewRecord& view, float fitted, Vec2 view_size);

// Every page's place in the scroll content, the pages page-by-page reading shows, and
// the extent of the content.
struct PageViewLayout {
    double content_width = 0;
    double content_top = 0;     // the layout's y at which the scroll content begins
    double content_height = 0;
    std::vector<ContentRect> page_rects;     // one per page, in page order
    std::vector<std::size_t> shown_pages;    // page-by-page reading only
    std::vector<std::size_t> candidate_pages;  // the pages the drawing may draw
};
PageViewLayout lay_out_pages(const PageViewRecord& view, std::span<const PageGeometry> pages, double view_width);

// The spread of page-by-page reading around `current_page`.
std::vector<std::size_t> shown_page_indices(PageLayout layout, bool cover, std::size_t current_page,
                                            std::size_t page_count);

// Whether the shown pages of page-by-page reading fit the view's height, so that the
// wheel turns pages instead of scrolling.
bool shown_pages_fit(const PageViewLayout& layout, double view_height);

// The scroll offsets pending navigation asks for in this frame, per axis; the zoom
// anchor, scroll target and destination target used are taken out of the record, and the
// view counts as laid out from now on. `view_size` is the scroll area's visible size.
struct InitialOffsets {
    std::optional<double> x;
    std::optional<double> y;
};
InitialOffsets take_initial_offsets(PageViewRecord& view, const PageViewLayout& layout, Vec2 view_size);

// The largest scroll offsets of the content in a view of `view_size`.
ContentPoint max_scroll_offset(const PageViewLayout& layout, Vec2 view_size);

// Sets the view's tile key for this frame's raster scale and, when the scale changed,
// takes it and starts the zoom-settle window. Whether a frame is wanted when the
// window ends.
bool update_raster_scale(PageViewRecord& view, float raster_scale, double now);
// Pixels per PDF point at the view's zoom on a screen of `pixels_per_point`.
float raster_scale_of(float pixels_per_point, float zoom);

// The wheel movement of the frame that the view applies itself, in points: events
// with Ctrl or Command zoom and end the sum, Shift turns the movement sideways.
struct WheelSum {
    Vec2 delta;
    bool zoom_seen = false;
};
WheelSum sum_view_wheel(const FrameInput& in);

// After drawing: the edge state of page-by-page reading from the scroll offset, with
// `first_on_screen` the first page on screen (none without one).
void record_edge_state(PageViewRecord& view, const PageViewLayout& layout, double offset_y, double view_height,
                       std::optional<std::size_t> first_on_screen);
// After drawing: starts the scroll-settle window when the offset moved more than 2
// points, and keeps the offset. Whether a frame is wanted when the window ends.
bool record_scroll_motion(PageViewRecord& view, ContentPoint offset, double now);

// Where the row of text-selection actions goes for the selection's last rectangle `b`
// in the view `vis`: below the selection, or above it near the view's bottom.
Vec2 text_selection_actions_position(const Rect& b, const Rect& vis);

}  // namespace zantorel::gui::canvas
