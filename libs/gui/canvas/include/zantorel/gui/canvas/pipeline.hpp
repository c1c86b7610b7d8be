// The raster pipeline of the active tab, once per frame: the page view's wishes become
// ordered requests (demand), the requests that fit the memory budgets go to the render
// workers (planner), and finished work becomes textures, texts and errors (intake).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zantorel/gui/canvas/raster_source.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {

// Budgets of the caches, in bytes at 4 bytes a pixel.
inline constexpr std::uint64_t kPageBudget = 134'217'728;
inline constexpr std::size_t kPageCountBudget = 24;
inline constexpr std::uint64_t kTileBudget = 134'217'728;
inline constexpr std::uint64_t kThumbnailBudget = 25'165'824;
inline constexpr std::size_t kKeptPageTexts = 24;
// The page texts a search holds at once, of the bytes `page_text_bytes` counts.
inline constexpr std::uint64_t kPageTextBudget = 33'554'432;

// The search texts a tab keeps, of the bytes `SearchText::bytes` counts.
inline constexpr std::uint64_t kSearchTextBudget = 33'554'432;

// The memory a page text holds, near enough for the budget.
std::uint64_t page_text_bytes(const PageText& text);
// Keeps the search text of a page's text (in place of an older one), letting go of the
// search texts farthest from the current page beyond the budget.
void keep_search_text(DocumentTab& tab, std::size_t page, const PageText& text);
// Lets go of a page's search text (its page changed).
void forget_search_text(DocumentTab& tab, std::size_t page);
// Lets go of the page texts not needed: outside a search all but those on screen, the
// selection's, the hits' and the nearest; during one those beyond the budget.
void trim_page_texts(DocumentTab& tab);

// One raster the page drawing wants in this frame.
struct RasterWant {
    std::uint64_t page = 0;
    std::uint64_t scale_key = 0;
    float scale = 0;
    std::optional<Tile> tile;
};

// What the page view hands to the demand step after drawing its pages.
struct DemandFrame {
    std::vector<RasterWant> wants;       // in the drawing pass's order
    std::vector<std::size_t> on_screen;  // pages on screen, in layout order
    double now = 0;                      // the frame time, seconds
    bool hand_tool = false;              // the Hand tool is active
    std::size_t page_count = 0;
};

// What a frame's raster demand leaves besides the view's `wanted`: the frame time from
// which held-back requests are wanted again, and the tiles the cache no longer keeps.
struct RasterDemand {
    std::optional<double> held_until;
    std::vector<TileKey> dropped_tiles;
};
// Orders the wants, chooses the tiles to let go (those far from the current page or of
// another scale than this frame's, and beyond 64 of other scales the farthest in scale),
// holds back slow pages while the view moves as if those tiles were gone, adds text
// requests, and replaces the view's `wanted` and `visible_pages`. Reads the view's
// `raster_scale`, `tile_key`, `zoom_settle_until` and `scrolled_until`. When it held
// requests back, a frame must run at `held_until`, whatever else asked for frames
// meanwhile.
RasterDemand demand_rasters(const DocumentTab& tab, PageViewRecord& view, DemandFrame frame);
// Lets the tiles go that the demand chose.
void drop_tiles(DocumentTab& tab, std::span<const TileKey> tiles);
// Both steps at once on one tab; answers `held_until`.
std::optional<double> build_raster_demand(DocumentTab& tab, DemandFrame frame);

// The planning pass of the active tab at the end of the frame: keeps what fits the
// budgets, releases what is no longer planned, hands a changed list to `source`, runs
// the intake, and asks for a frame in 30 ms while work is pending (in 1 s when the
// source announces its results and no text job is pending).
void plan_render_requests(DocumentTab& tab, float pixels_per_point, std::span<const PageGeometry> pages,
                          RasterSource& source, const RasterServices& services);

// Whether the tab's view is busy at `now` (seconds, the frame time): it scrolled or
// zoomed within its settle time, or it waits for work it handed to the source. Once it
// is not, it asks for no new raster until the next input.
bool view_busy(const DocumentTab& tab, double now);

// Before the pages of a tab's first laid-out frame are drawn: asks `source` for the
// current page's whole raster at the view's scale and takes it when the source holds it
// already (drawn while the document was read, for exactly that request), so that the
// frame paints it. Nothing for a page drawn in tiles.
void take_first_page_ahead(DocumentTab& tab, std::span<const PageGeometry> pages, std::uint32_t max_texture_side,
                           RasterSource& source, const RasterServices& services);

// Takes at most 8 finished results (1 from an inline source), within 16 MiB of
// uploads and 4 ms, into the tab's caches.
// Answers whether the source had nothing more to give (else a limit of the call stopped it).
bool take_finished_rasters(DocumentTab& tab, RasterSource& source, const RasterServices& services);

// The bytes of the textures a cache holds.
std::uint64_t held_bytes(const LinkedMap<std::size_t, CachedRaster>& cache);
std::uint64_t held_bytes(const LinkedMap<TileKey, TextureHandle, TileKeyHash>& tiles);
std::uint64_t held_bytes(const LinkedMap<std::size_t, GridCard>& cards);

// The bytes of a whole-page raster of `page` at `scale`.
std::uint64_t page_raster_bytes(const PageGeometry& page, float scale);

// The factor by which thumbnails shrink when `demanded` of them share the budget.
float thumbnail_factor(float pixels_per_point, std::size_t demanded);

}  // namespace zantorel::gui::canvas
