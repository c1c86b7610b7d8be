// Raster request planning: which wished rasters are worth rendering within the memory
// budgets, which held textures stay, which thumbnails are asked for, and how many
// page texts stay in memory.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <unordered_set>

#include "zantorel/base/text.hpp"
#include "zantorel/gui/canvas/page_rasters.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/render/raster.hpp"

namespace zantorel::gui::canvas {

namespace {

constexpr float kThumbnailBoxWidth = 240.0f;
constexpr float kThumbnailBoxHeight = 320.0f;
constexpr float kThumbnailPixelsAtShare = 307'200.0f;  // 640 x 480
// While work is pending, a source that does not say when a result is ready is polled
// this often; one that does is still looked at now and then (a job past its time limit
// is noticed only by a poll).
constexpr std::chrono::milliseconds kPendingRepaint{30};
constexpr std::chrono::milliseconds kPendingCheck{1000};
// Held page rasters kept beside the planned ones.
constexpr std::size_t kKeptUnplannedPages = 4;

std::uint64_t distance(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

std::uint64_t add(std::uint64_t a, std::uint64_t b) { return settings::add_bytes(a, b); }

std::uint64_t texture_size(const Texture* t) { return t ? raster_bytes(t->width(), t->height()) : 0; }

// The working sets of one pass.
struct Plan {
    std::unordered_set<std::size_t> pages;
    std::unordered_set<TileKey, TileKeyHash> tiles;
    std::unordered_set<std::uint64_t> tile_keys;
    std::unordered_set<std::size_t> thumbnails;
    std::uint64_t page_total = 0;
    std::uint64_t tile_total = 0;
    std::uint64_t thumbnail_total = 0;
    std::vector<RasterRequest> submit;
    std::vector<RasterRequest> grid_cards;
};

// Rasters the intake turned away stay unasked while their cache holds as much as it
// did then; otherwise the same raster would be rendered and dropped again and again.
class RefusalGuard {
public:
    explicit RefusalGuard(DocumentTab& tab) : tab_(tab) {}

    bool blocks(const RasterRequest& request) {
        if (tab_.visible_pages.contains(request.page) && request_kind(request) != RequestKind::Thumbnail) return false;
        for (const RefusedRaster& r : tab_.refused) {
            if (!(r.request == request)) continue;
            if (held(request_kind(request)) < r.cache_bytes) return false;
            still_refused_.push_back(r);
            return true;
        }
        return false;
    }
    // Forgets refusals that no longer block a wanted raster. Thumbnail refusals are
    // kept as they are when no thumbnail was planned in this pass.
    void finish(bool thumbnails_planned) {
        if (!thumbnails_planned)
            for (const RefusedRaster& r : tab_.refused)
                if (request_kind(r.request) == RequestKind::Thumbnail) still_refused_.push_back(r);
        tab_.refused = std::move(still_refused_);
    }

private:
    std::uint64_t held(RequestKind kind) {
        switch (kind) {
            case RequestKind::Tile: return cached(tile_bytes_, [&] { return held_bytes(tab_.tiles); });
            case RequestKind::Thumbnail: return cached(thumbnail_bytes_, [&] { return held_bytes(tab_.thumbnails); });
            default: return cached(page_bytes_, [&] { return held_bytes(tab_.page_rasters); });
        }
    }
    template <class F>
    static std::uint64_t cached(std::optional<std::uint64_t>& slot, F compute) {
        if (!slot) slot = compute();
        return *slot;
    }

    DocumentTab& tab_;
    std::vector<RefusedRaster> still_refused_;
    std::optional<std::uint64_t> page_bytes_, tile_bytes_, thumbnail_bytes_;
};

void plan_tile(DocumentTab& tab, const RasterRequest& r, Plan& plan, RefusalGuard& guard) {
    const std::uint64_t total = add(plan.tile_total, raster_bytes(r.tile->width, r.tile->height));
    if (!tab.visible_pages.contains(r.page) && total > kTileBudget) return;
    const TileKey key{r.page, r.key, r.tile->x, r.tile->y};
    if (!plan.tiles.insert(key).second) return;
    plan.tile_keys.insert(r.key);
    plan.tile_total = total;
    if (tab.tiles.contains(key) && !tab.stale_tiles.contains(key)) return;
    if (!guard.blocks(r)) plan.submit.push_back(r);
}

void plan_page(DocumentTab& tab, const RasterRequest& r, std::span<const PageGeometry> pages, Plan& plan,
               RefusalGuard& guard) {
    const std::uint64_t size = page_raster_bytes(pages[r.page], r.scale);
    if (!tab.visible_pages.contains(r.page) &&
        (add(plan.page_total, size) > kPageBudget || plan.pages.size() >= kPageCountBudget))
        return;
    if (!plan.pages.insert(r.page).second) return;
    plan.page_total = add(plan.page_total, size);
    const CachedRaster* held = tab.page_rasters.find(r.page);
    if (held && held->key == r.key) return;
    if (!guard.blocks(r)) plan.submit.push_back(r);
}

void plan_wanted(DocumentTab& tab, const std::vector<RasterRequest>& wanted, std::span<const PageGeometry> pages,
                 Plan& plan, RefusalGuard& guard) {
    for (const RasterRequest& r : wanted) {
        if (r.page >= pages.size()) continue;
        switch (request_kind(r)) {
            case RequestKind::Text: break;
            case RequestKind::GridCard: plan.grid_cards.push_back(r); break;
            case RequestKind::PrintPreview:
                if (!tab.page_errors.contains(r.page)) plan.submit.push_back(r);
                break;
            case RequestKind::Tile: plan_tile(tab, r, plan, guard); break;
            case RequestKind::Page: plan_page(tab, r, pages, plan, guard); break;
            case RequestKind::Thumbnail: break;  // only this planner makes thumbnails
        }
    }
}

// Held pages that were not planned stay, nearest to the current page first, while
// they fit and while they are few: the view plans the pages on screen and those just
// beyond its edges, so a page scrolled off stays for a turn back, and pages farther
// away are drawn again if they come back rather than held all the while.
void keep_cached_pages(DocumentTab& tab, Plan& plan) {
    std::vector<std::pair<std::size_t, std::uint64_t>> held;
    for (const auto& entry : tab.page_rasters)
        if (!plan.pages.contains(entry.key)) held.emplace_back(entry.key, texture_size(entry.value.texture.get()));
    std::ranges::stable_sort(held, {}, [&](const auto& e) { return distance(e.first, tab.current_page); });
    std::size_t kept = 0;
    for (const auto& [page, size] : held) {
        if (kept >= kKeptUnplannedPages || plan.pages.size() >= kPageCountBudget ||
            add(plan.page_total, size) > kPageBudget)
            continue;
        plan.pages.insert(page);
        plan.page_total = add(plan.page_total, size);
        ++kept;
    }
    tab.page_rasters.erase_if([&](const std::size_t& page, const CachedRaster&) { return !plan.pages.contains(page); });
}

void release_unplanned_tiles(DocumentTab& tab, const Plan& plan) {
    tab.tiles.erase_if([&](const TileKey& k, const TextureHandle&) {
        return !plan.tiles.contains(k) && plan.tile_keys.contains(k.key);
    });
    std::erase_if(tab.stale_tiles, [&](const TileKey& k) { return !tab.tiles.contains(k); });
}

bool visible_work_pending(const DocumentTab& tab, const Plan& plan) {
    return std::ranges::any_of(plan.submit, [&](const RasterRequest& r) {
        const RequestKind kind = request_kind(r);
        return (kind == RequestKind::Page || kind == RequestKind::Tile) && tab.visible_pages.contains(r.page) &&
               !tab.page_errors.contains(r.page);
    });
}

void plan_thumbnails(DocumentTab& tab, float pixels_per_point, std::span<const PageGeometry> pages, Plan& plan,
                     RefusalGuard& guard) {
    std::vector<std::pair<std::size_t, bool>> demand;
    demand.reserve(tab.thumbnail_demand.size());
    for (const auto& entry : tab.thumbnail_demand) demand.emplace_back(entry.key, entry.value);
    std::ranges::sort(demand, [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second;
        return a.first < b.first;
    });
    const float f = thumbnail_factor(pixels_per_point, demand.size());
    for (const auto& [page, shown] : demand) {
        if (page >= pages.size()) continue;
        const float w = pages[page].size[0], h = pages[page].size[1];
        const float scale =
            std::min(kThumbnailBoxHeight / std::max(h, 1.0f), kThumbnailBoxWidth / std::max(w, 1.0f)) * f;
        const RasterRequest r = thumbnail_request(page, scale);
        const std::uint64_t total = add(plan.thumbnail_total, page_raster_bytes(pages[page], scale));
        if (total > kThumbnailBudget || tab.page_errors.contains(page)) continue;
        plan.thumbnail_total = total;
        plan.thumbnails.insert(page);
        const CachedRaster* held = tab.thumbnails.find(page);
        if (held && held->key == r.key && !tab.stale_thumbnails.contains(page)) continue;
        if (!guard.blocks(r)) plan.submit.push_back(r);
    }
    tab.thumbnails.erase_if([&](const std::size_t& page, const CachedRaster&) { return !plan.thumbnails.contains(page); });
    std::erase_if(tab.stale_thumbnails, [&](std::size_t page) { return !plan.thumbnails.contains(page); });
}

bool search_under_way(const DocumentTab& tab) { return tab.find && !base::trim_ascii(tab.find->searched_query).empty(); }

void forget_page_text(DocumentTab& tab, std::size_t page) {
    tab.page_texts.erase(page);
    tab.page_text_uses.erase(page);
}

// A search reads every page's text once: the search keeps each page's hits and lets go
// of the least recently used texts beyond the budget. The pages on screen and the one
// with the selection keep theirs; a page drawn later reads its text again.
void trim_page_texts_to_budget(DocumentTab& tab) {
    std::unordered_set<std::size_t> keep(tab.visible_pages.begin(), tab.visible_pages.end());
    if (tab.text_selection) keep.insert(tab.text_selection->page);
    for (std::size_t page : keep) tab.note_text_use(page);
    std::uint64_t held = 0;
    std::vector<std::pair<std::uint64_t, std::size_t>> by_use;
    for (const auto& [page, text] : tab.page_texts) {
        held = add(held, text ? page_text_bytes(*text) : 0);
        if (keep.contains(page)) continue;
        const auto use = tab.page_text_uses.find(page);
        by_use.emplace_back(use == tab.page_text_uses.end() ? 0 : use->second, page);
    }
    if (held <= kPageTextBudget) return;
    std::ranges::sort(by_use);
    for (const auto& [use, page] : by_use) {
        if (held <= kPageTextBudget) break;
        const auto text = tab.page_texts.find(page);
        held -= text->second ? page_text_bytes(*text->second) : 0;  // counted in `held` above
        forget_page_text(tab, page);
    }
}

void hand_over(DocumentTab& tab, std::vector<RasterRequest> list, RasterSource& source) {
    if (list == tab.submitted) return;
    tab.submitted = list;
    source.submit(std::move(list));
}

}  // namespace

void trim_page_texts(DocumentTab& tab) {
    if (search_under_way(tab)) return trim_page_texts_to_budget(tab);
    if (tab.page_texts.size() <= kKeptPageTexts) return;
    std::unordered_set<std::size_t> keep(tab.visible_pages.begin(), tab.visible_pages.end());
    if (tab.text_selection) keep.insert(tab.text_selection->page);
    if (tab.find)
        for (const FindHit& h : tab.find->hits) keep.insert(h.page);
    std::vector<std::size_t> others;
    for (const auto& entry : tab.page_texts)
        if (!keep.contains(entry.first)) others.push_back(entry.first);
    std::ranges::stable_sort(others, {}, [&](std::size_t p) { return distance(p, tab.current_page); });
    for (std::size_t i = 0; i < others.size() && i < kKeptPageTexts; ++i) keep.insert(others[i]);
    std::vector<std::size_t> dropped;
    for (const auto& entry : tab.page_texts)
        if (!keep.contains(entry.first)) dropped.push_back(entry.first);
    for (std::size_t page : dropped) forget_page_text(tab, page);
}

void forget_search_text(DocumentTab& tab, std::size_t page) {
    const auto held = tab.search_texts.find(page);
    if (held == tab.search_texts.end()) return;
    tab.search_text_bytes -= std::min(tab.search_text_bytes, held->second->bytes());
    tab.search_texts.erase(held);
}

void keep_search_text(DocumentTab& tab, std::size_t page, const PageText& text) {
    forget_search_text(tab, page);
    auto kept = std::make_shared<const render::SearchText>(render::search_text_of(text));
    tab.search_text_bytes = add(tab.search_text_bytes, kept->bytes());
    tab.search_texts.emplace(page, std::move(kept));
    if (tab.search_text_bytes <= kSearchTextBudget) return;
    std::vector<std::size_t> by_distance;
    for (const auto& entry : tab.search_texts) by_distance.push_back(entry.first);
    std::ranges::stable_sort(by_distance, std::greater<>{}, [&](std::size_t p) { return distance(p, tab.current_page); });
    for (std::size_t p : by_distance) {
        if (tab.search_text_bytes <= kSearchTextBudget) break;
        if (p != page) forget_search_text(tab, p);
    }
}

std::uint64_t page_text_bytes(const PageText& text) {
    return sizeof(PageText) + text.glyphs.capacity() * sizeof(render::TextGlyph) +
           text.lines.capacity() * sizeof(std::uint32_t) + text.space_before.capacity();
}

std::uint64_t held_bytes(const LinkedMap<std::size_t, GridCard>& cards) {
    std::uint64_t total = 0;
    for (const auto& entry : cards) total = add(total, texture_size(entry.value.texture.get()));
    return total;
}

std::uint64_t held_bytes(const LinkedMap<std::size_t, CachedRaster>& cache) {
    std::uint64_t total = 0;
    for (const auto& entry : cache) total = add(total, texture_size(entry.value.texture.get()));
    return total;
}

std::uint64_t held_bytes(const LinkedMap<TileKey, TextureHandle, TileKeyHash>& tiles) {
    std::uint64_t total = 0;
    for (const auto& entry : tiles) total = add(total, texture_size(entry.value.get()));
    return total;
}

std::uint64_t page_raster_bytes(const PageGeometry& page, float scale) {
    return raster_bytes(render::pixel_extent(page.size[0], scale), render::pixel_extent(page.size[1], scale));
}

float thumbnail_factor(float pixels_per_point, std::size_t demanded) {
    const std::uint64_t share =
        demanded <= 1 ? kThumbnailBudget : kThumbnailBudget >> std::bit_width(std::uint64_t{demanded} - 1);
    const float by_share = std::sqrt(static_cast<float>(share) / kThumbnailPixelsAtShare) * 0.98f;
    return std::min(std::clamp(pixels_per_point, 0.25f, 4.0f), by_share);
}

void take_first_page_ahead(DocumentTab& tab, std::span<const PageGeometry> pages, std::uint32_t max_texture_side,
                           RasterSource& source, const RasterServices& services) {
    if (tab.laid_out || tab.current_page >= pages.size() || source.runs_inline()) return;
    if (page_drawn_in_tiles(pages[tab.current_page], tab.raster_scale, max_texture_side)) return;
    hand_over(tab, {page_request(tab.current_page, tab.tile_key, tab.raster_scale, std::nullopt, false)}, source);
    take_finished_rasters(tab, source, services);
}

void plan_render_requests(DocumentTab& tab, float pixels_per_point, std::span<const PageGeometry> pages,
                          RasterSource& source, const RasterServices& services) {
    const std::vector<RasterRequest> wanted = std::exchange(tab.wanted, {});
    Plan plan;
    RefusalGuard guard(tab);
    plan_wanted(tab, wanted, pages, plan, guard);
    keep_cached_pages(tab, plan);
    release_unplanned_tiles(tab, plan);
    plan.submit.insert(plan.submit.end(), plan.grid_cards.begin(), plan.grid_cards.end());
    const bool visible_first = visible_work_pending(tab, plan);
    if (!visible_first) {
        plan_thumbnails(tab, pixels_per_point, pages, plan, guard);
        trim_page_texts(tab);
        for (const RasterRequest& r : wanted)
            if (extracts_text(r) && r.page < pages.size()) plan.submit.push_back(r);
    }
    guard.finish(!visible_first);
    hand_over(tab, std::move(plan.submit), source);
    const bool drained = take_finished_rasters(tab, source, services);
    if (tab.submitted.empty()) return;
    // Text jobs are not announced (a search would otherwise ask for a frame per page).
    const bool announced = source.wakes_on_result() && std::ranges::none_of(tab.submitted, extracts_text);
    services.repaint_after(drained && announced ? kPendingCheck : kPendingRepaint);
}

bool view_busy(const DocumentTab& tab, double now) {
    return !tab.submitted.empty() || now < tab.scrolled_until || now < tab.zoom_settle_until;
}

}  // namespace zantorel::gui::canvas
