// Creating a tab, rebuilding and refreshing it, its cache resets, the per-frame sets
// and its read-outs.
#include <algorithm>
#include <cmath>

#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {

std::size_t TileKeyHash::operator()(const TileKey& k) const noexcept {
    std::uint64_t h = k.page * 0x9e3779b97f4a7c15ULL;
    h ^= k.key + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= ((std::uint64_t{k.x} << 32) | k.y) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
}

DocumentTab::DocumentTab(DocId doc, std::span<const PageGeometry> pages, const ViewOptions& options)
    : doc_id(doc), highlight_fields(options.highlight_fields) {
    zoom = options.zoom;
    fit = options.fit;
    layout = options.layout;
    continuous = options.continuous;
    take_page_list(pages);
}

void DocumentTab::take_page_list(std::span<const PageGeometry> pages) {
    page_count = pages.size();
    page_heights.clear();
    page_heights.reserve(pages.size());
    for (const PageGeometry& g : pages) page_heights.push_back(g.size[1]);
}

void DocumentTab::reload(std::span<const PageGeometry> pages) {
    DocumentTab fresh(doc_id, pages, ViewOptions{});
    // The view carries over.
    fresh.zoom = zoom;
    fresh.fit = fit;
    fresh.layout = layout;
    fresh.continuous = continuous;
    fresh.rotation = rotation;
    fresh.current_page = current_page;
    fresh.organize = organize;
    fresh.grid_zoom = grid_zoom;
    fresh.highlight_fields = highlight_fields;
    fresh.notices_dismissed = notices_dismissed;
    fresh.cover = cover;
    fresh.laid_out = laid_out;
    fresh.viewport = viewport;
    fresh.viewport_size = viewport_size;
    // The scroll position is the page view's own; the same document keeps it.
    fresh.last_scroll_offset = last_scroll_offset;
    // History, find state and the images move; the images go stale below.
    fresh.back = std::move(back);
    fresh.forward = std::move(forward);
    fresh.find = std::move(find);
    fresh.page_rasters = std::move(page_rasters);
    fresh.thumbnails = std::move(thumbnails);
    *this = std::move(fresh);
    refresh_pages(pages);
}

void DocumentTab::refresh_pages(std::span<const PageGeometry> pages) {
    reset_page_caches();
    take_page_list(pages);
    current_page = std::min(current_page, last_page());
    page_field = std::to_string(current_page + 1);
    const std::size_t count = page_count;
    std::erase_if(selected_pages, [count](std::size_t p) { return p >= count; });
    if (selection_anchor && *selection_anchor >= page_count) selection_anchor.reset();
    dragged_pages.reset();
    file_drop_index.reset();
    scroll_target.reset();
    destination_target.reset();
    zoom_anchor.reset();
    flash_highlight.reset();
}

void DocumentTab::refresh_redrawn_pages(std::span<const PageGeometry> pages, std::span<const std::uint64_t> redrawn) {
    if (pages.size() != page_count) {
        refresh_pages(pages);
        return;
    }
    take_page_list(pages);
    for (const std::uint64_t p : redrawn)
        if (p < page_count) invalidate_page(static_cast<std::size_t>(p));
}

void DocumentTab::reset_page_caches() {
    for (auto& entry : page_rasters) entry.value.key = kStaleKey;
    for (const auto& entry : thumbnails) stale_thumbnails.insert(entry.key);
    for (auto& entry : print_previews) entry.value.key = kStaleKey;
    grid_cards.clear();
    tiles.clear();
    stale_tiles.clear();
    page_texts.clear();
    page_text_uses.clear();
    search_texts.clear();
    search_text_bytes = 0;
    text_failed.clear();
    page_errors.clear();
    image_placeholder_pages.clear();
    slow_pages.clear();
    awaiting_rasters.clear();
    changed_field_marks.clear();
    submitted.clear();
    refused.clear();
    text_selection.reset();
    if (find) {
        find->hits.clear();
        find->current.reset();
        find->searched_pages.clear();
    }
}

void DocumentTab::invalidate_page(std::size_t p) {
    if (CachedRaster* r = page_rasters.find(p)) r->key = kStaleKey;
    if (thumbnails.contains(p)) stale_thumbnails.insert(p);
    if (CachedRaster* r = print_previews.find(p)) r->key = kStaleKey;

    std::uint64_t keep = tile_key;
    if (keep == 0)
        for (const auto& entry : tiles)
            if (entry.key.page == p) keep = std::max(keep, entry.key.key);
    tiles.erase_if([&](const TileKey& k, const TextureHandle&) { return k.page == p && k.key != keep; });
    std::erase_if(stale_tiles, [&](const TileKey& k) { return k.page == p && k.key != keep; });
    for (const auto& entry : tiles)
        if (entry.key.page == p) stale_tiles.insert(entry.key);

    slow_pages.erase(p);
    page_texts.erase(p);
    page_text_uses.erase(p);
    forget_search_text(*this, p);
    if (find && p < find->searched_pages.size()) find->searched_pages[p] = false;
    text_failed.erase(p);
    page_errors.erase(p);
    image_placeholder_pages.erase(p);
    submitted.clear();
    std::erase_if(refused, [p](const RefusedRaster& r) { return r.request.page == p; });
    if (text_selection && text_selection->page == p) text_selection.reset();
}

void DocumentTab::discard_rasters(RasterSource& source) {
    // A hidden tab that holds nothing and asked for nothing costs nothing per frame.
    if (page_rasters.empty() && tiles.empty() && thumbnails.empty() && grid_cards.empty() && print_previews.empty() &&
        submitted.empty() && awaiting_rasters.empty())
        return;
    begin_frame();
    page_rasters.clear();
    tiles.clear();
    thumbnails.clear();
    grid_cards.clear();
    print_previews.clear();
    stale_thumbnails.clear();
    stale_tiles.clear();
    awaiting_rasters.clear();
    refused.clear();
    if (!submitted.empty()) {
        source.submit({});
        submitted.clear();
    }
    if (!source.runs_inline())
        while (source.poll()) {
        }
}

void DocumentTab::begin_frame() {
    // Every open tab starts every frame: the hashed sets of hidden tabs stay empty, and
    // clearing an empty one would still wipe its buckets.
    if (!thumbnail_demand.empty()) thumbnail_demand.clear();
    if (!visible_pages.empty()) visible_pages.clear();
    // The print dialog asks for its previews after the page view has planned this
    // frame's renders; they wait here for the next plan.
    std::erase_if(wanted, [](const RasterRequest& r) { return request_kind(r) != RequestKind::PrintPreview; });
}

void PageViewRecord::flag_page(std::size_t p, bool visible) {
    if (p >= page_count) return;
    if (bool* flag = thumbnail_demand.find(p)) {
        *flag = *flag || visible;
        return;
    }
    if (thumbnail_demand.size() < kThumbnailDemandLimit) {
        thumbnail_demand.insert_or_assign(p, visible);
        return;
    }
    if (!visible) return;
    for (const auto& entry : thumbnail_demand) {
        if (!entry.value) {
            const std::size_t evicted = entry.key;
            thumbnail_demand.erase(evicted);
            thumbnail_demand.insert_or_assign(p, true);
            return;
        }
    }
}

void DocumentTab::request_print_previews(std::span<const std::pair<std::size_t, float>> previews) {
    asked_previews.clear();
    for (const auto& preview : previews) asked_previews.insert(preview.first);
    print_previews.erase_if([&](const std::size_t& page, const CachedRaster&) { return !asked_previews.contains(page); });
    for (const auto& [page, scale] : previews) {
        if (page_errors.contains(page) || !std::isfinite(scale) || !(scale > 0)) continue;
        const RasterRequest request = print_preview_request(page, scale);
        const CachedRaster* held = print_previews.find(page);
        if (!held || held->key != request.key) wanted.push_back(request);
    }
}

settings::RasterMemory DocumentTab::raster_memory() const {
    settings::RasterMemory m;
    auto sum = [](const auto& cache, std::uint64_t& count, std::uint64_t& bytes, auto texture_of) {
        for (const auto& entry : cache) {
            const Texture* t = texture_of(entry.value);
            ++count;
            if (t) bytes = settings::add_bytes(bytes, settings::texture_bytes(t->width(), t->height()));
        }
    };
    sum(thumbnails, m.thumbnail_count, m.thumbnail_bytes, [](const CachedRaster& r) { return r.texture.get(); });
    sum(page_rasters, m.page_count, m.page_bytes, [](const CachedRaster& r) { return r.texture.get(); });
    sum(tiles, m.tile_count, m.tile_bytes, [](const TextureHandle& t) { return t.get(); });
    m.thumbnail_demand = thumbnail_demand.size();
    m.pending_requests = submitted.size();
    return m;
}

std::vector<std::pair<std::size_t, std::string>> DocumentTab::page_error_list() const {
    return {page_errors.begin(), page_errors.end()};
}

std::vector<std::size_t> pages_lacking_text(const DocumentTab& tab, std::size_t start, std::size_t page_count,
                                            std::span<const std::size_t> chosen) {
    std::vector<std::size_t> out;
    if (page_count == 0) return out;
    const std::unordered_set<std::size_t> taken(chosen.begin(), chosen.end());
    for (std::size_t i = 0; i < page_count; ++i) {
        const std::size_t p = (start % page_count + i) % page_count;
        const bool has_text = tab.find ? tab.page_searched(p) : tab.page_texts.contains(p);
        if (!has_text && !tab.text_failed.contains(p) && !taken.contains(p)) out.push_back(p);
    }
    return out;
}

}  // namespace zantorel::gui::canvas
