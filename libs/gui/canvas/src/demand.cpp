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

void retain_tiles(DocumentTab& tab, const std::unordered_set<std::uint64_t>& tiled_pages) {
    const std::uint64_t current = tab.current_page;
    tab.tiles.erase_if([&](const TileKey& k, const TextureHandle&) {
        const bool near = distance(k.page, current) < kTileKeepDistance;
        return !(near && (k.key == tab.tile_key || tiled_pages.contains(k.page)));
    });
}

// Beyond 64 tiles of other scales, those farthest from the view's scale (in ratio) go.
void cap_other_scale_tiles(DocumentTab& tab) {
    struct Other {
        TileKey key;
        float d;
    };
    std::vector<Other> others;
    for (const auto& entry : tab.tiles) {
        if (entry.key.key == tab.tile_key) continue;
        const float ratio = static_cast<float>(static_cast<double>(entry.key.key) / 65536.0) / tab.raster_scale;
        others.push_back({entry.key, std::fabs(std::log(ratio))});
    }
    if (others.size() <= kOtherScaleTiles) return;
    // NaN distances count as the farthest.
    std::ranges::stable_sort(others, [](const Other& a, const Other& b) {
        if (std::isnan(a.d)) return false;
        if (std::isnan(b.d)) return true;
        return a.d < b.d;
    });
    for (std::size_t i = kOtherScaleTiles; i < others.size(); ++i) tab.tiles.erase(others[i].key);
}

RasterRequest request_for(const DocumentTab& tab, const RasterWant& want) {
    const bool backdrop = !want.tile && (!(want.scale == tab.raster_scale) || want.scale_key != tab.tile_key);
    return page_request(want.page, want.scale_key, want.scale, want.tile, backdrop);
}

// While the view zooms or scrolls, slow pages that have something to show wait.
void hold_back_slow_pages(const DocumentTab& tab, std::vector<RasterRequest>& requests) {
    std::unordered_set<std::uint64_t> pages_with_tiles;
    for (const auto& entry : tab.tiles) pages_with_tiles.insert(entry.key.page);
    std::erase_if(requests, [&](const RasterRequest& r) {
        if (!tab.slow_pages.contains(r.page)) return false;
        const bool has_raster = tab.page_rasters.contains(r.page);
        if (!r.tile) return r.key == tab.tile_key && has_raster;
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

std::optional<double> build_raster_demand(DocumentTab& tab, DemandFrame frame) {
    const std::unordered_set<std::size_t> on_screen(frame.on_screen.begin(), frame.on_screen.end());
    order_wants(frame.wants, on_screen, tab.current_page);

    std::unordered_set<std::uint64_t> tiled_pages;
    for (const RasterWant& w : frame.wants)
        if (w.tile) tiled_pages.insert(w.page);
    retain_tiles(tab, tiled_pages);
    cap_other_scale_tiles(tab);

    std::vector<RasterRequest> requests;
    requests.reserve(frame.wants.size());
    for (const RasterWant& w : frame.wants) requests.push_back(request_for(tab, w));
    std::optional<double> held_until;
    if (frame.now < tab.zoom_settle_until || frame.now < tab.scrolled_until) {
        const std::size_t before = requests.size();
        hold_back_slow_pages(tab, requests);
        if (requests.size() < before) held_until = std::max(tab.zoom_settle_until, tab.scrolled_until);
    }
    for (std::size_t p : text_pages(tab, frame)) requests.push_back(text_request(p));

    for (const RasterRequest& r : tab.wanted)  // the print dialog's previews, asked after the last plan
        if (request_kind(r) == RequestKind::PrintPreview) requests.push_back(r);
    tab.wanted = std::move(requests);
    tab.visible_pages = on_screen;
    return held_until;
}

}  // namespace zantorel::gui::canvas
