// The page view's raster demand: its wishes ordered and turned into requests.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "zantorel/base/text.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"

namespace zantorel::gui::canvas {

namespace {

constexpr std::uint64_t kTileKeepDistance = 3;  // pages nearer than this keep their tiles
constexpr std::size_t kOtherScaleTiles = 64;    // tiles of other scales kept at most

std::uint64_t distance(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

void order_wants(std::vector<RasterWant>& wants, const std::unordered_set<std::size_t>& on_screen,
                 std::size_t current) {
    if (wants.size() < 2) return;
    std::ranges::stable_sort(wants, [&](const RasterWant& a, const RasterWant& b) {
        const bool a_off = !on_screen.contains(a.page), b_off = !on_screen.contains(b.page);
        if (a_off != b_off) return b_off;
        const std::uint64_t da = distance(a.page, current), db = distance(b.page, current);
        if (da != db) return da < db;
        return !a.tile && b.tile;
    });
}

// The tiles the cache lets go this frame: those of pages 3 or more from the current one,
// and those of another scale than this frame's on pages without tiles wanted; beyond 64
// of other scales, those farthest from the view's scale (in ratio) too.
std::vector<TileKey> tiles_to_drop(const DocumentTab& tab, const PageViewRecord& view,
                                   const std::unordered_set<std::uint64_t>& tiled_pages) {
    const std::uint64_t current = view.current_page;
    std::vector<TileKey> dropped;
    auto kept = [&](const TileKey& k) {
        const bool near = distance(k.page, current) < kTileKeepDistance;
        return near && (k.key == view.tile_key || tiled_pages.contains(k.page));
    };
    struct Other {
        TileKey key;
        float d;
    };
    std::vector<Other> others;
    for (const auto& entry : tab.tiles) {
        if (!kept(entry.key)) {
            dropped.push_back(entry.key);
            continue;
        }
        if (entry.key.key == view.tile_key) continue;
        const float ratio = static_cast<float>(static_cast<double>(entry.key.key) / 65536.0) / view.raster_scale;
        others.push_back({entry.key, std::fabs(std::log(ratio))});
    }
    if (others.size() <= kOtherScaleTiles) return dropped;
    // NaN distances count as the farthest.
    std::ranges::stable_sort(others, [](const Other& a, const Other& b) {
        if (std::isnan(a.d)) return false;
        if (std::isnan(b.d)) return true;
        return a.d < b.d;
    });
    for (std::size_t i = kOtherScaleTiles; i < others.size(); ++i) dropped.push_back(others[i].key);
    return dropped;
}

RasterRequest request_for(const PageViewRecord& view, const RasterWant& want) {
    const bool backdrop = !want.tile && (!(want.scale == view.raster_scale) || want.scale_key != view.tile_key);
    return page_request(want.page, want.scale_key, want.scale, want.tile, backdrop);
}

// While the view zooms or scrolls, slow pages that have something to show wait.
void hold_back_slow_pages(const DocumentTab& tab, const PageViewRecord& view, std::span<const TileKey> dropped,
                          std::vector<RasterRequest>& requests) {
    const std::unordered_set<TileKey, TileKeyHash> gone(dropped.begin(), dropped.end());
    std::unordered_set<std::uint64_t> pages_with_tiles;
    for (const auto& entry : tab.tiles)
        if (!gone.contains(entry.key)) pages_with_tiles.insert(entry.key.page);
    std::erase_if(requests, [&](const RasterRequest& r) {
        if (!tab.slow_pages.contains(r.page)) return false;
        const bool has_raster = tab.page_rasters.contains(r.page);
        if (!r.tile) return r.key == view.tile_key && has_raster;
        return has_raster || pages_with_tiles.contains(r.page);
    });
}

std::vector<std::size_t> text_pages(const DocumentTab& tab, const DemandFrame& frame) {
    std::vector<std::size_t> pages;
    // A page on screen whose text the search let go reads it again, for its hits to be
    // drawn, with the Hand tool too.
    for (std::size_t p : frame.on_screen)
        if ((!frame.hand_tool || tab.page_searched(p)) && !tab.page_texts.contains(p) && !tab.text_failed.contains(p))
            pages.push_back(p);
    if (tab.find && !base::trim_ascii(tab.find->query).empty()) {
        const std::vector<std::size_t> more = pages_lacking_text(tab, tab.current_page, frame.page_count, pages);
        pages.insert(pages.end(), more.begin(), more.end());
    }
    return pages;
}

}  // namespace

RasterDemand demand_rasters(const DocumentTab& tab, PageViewRecord& view, DemandFrame frame) {
    const std::unordered_set<std::size_t> on_screen(frame.on_screen.begin(), frame.on_screen.end());
    order_wants(frame.wants, on_screen, view.current_page);
    std::unordered_set<std::uint64_t> tiled_pages;
    for (const RasterWant& w : frame.wants)
        if (w.tile) tiled_pages.insert(w.page);
    RasterDemand demand;
    demand.dropped_tiles = tiles_to_drop(tab, view, tiled_pages);
    std::vector<RasterRequest> requests;
    requests.reserve(frame.wants.size());
    for (const RasterWant& w : frame.wants) requests.push_back(request_for(view, w));
    if (frame.now < view.zoom_settle_until || frame.now < view.scrolled_until) {
        const std::size_t before = requests.size();
        hold_back_slow_pages(tab, view, demand.dropped_tiles, requests);
        if (requests.size() < before) demand.held_until = std::max(view.zoom_settle_until, view.scrolled_until);
    }
    for (std::size_t p : text_pages(tab, frame)) requests.push_back(text_request(p));
    for (const RasterRequest& r : view.wanted)  // the print dialog's previews, asked after the last plan
        if (request_kind(r) == RequestKind::PrintPreview) requests.push_back(r);
    view.wanted = std::move(requests);
    view.visible_pages = on_screen;
    return demand;
}

void drop_tiles(DocumentTab& tab, std::span<const TileKey> tiles) {
    if (tiles.empty()) return;
    const std::unordered_set<TileKey, TileKeyHash> gone(tiles.begin(), tiles.end());
    tab.tiles.erase_if([&](const TileKey& k, const TextureHandle&) { return gone.contains(k); });
}

std::optional<double> build_raster_demand(DocumentTab& tab, DemandFrame frame) {
    RasterDemand demand = demand_rasters(tab, tab, std::move(frame));
    drop_tiles(tab, demand.dropped_tiles);
    return demand.held_until;
}

}  // namespace zantorel::gui::canvas
