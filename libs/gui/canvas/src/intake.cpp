// Raster intake: finished work of the render workers becomes textures, page texts
// and page errors, within the caches' budgets and a few milliseconds of the frame.
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "zantorel/gui/canvas/frame_counters.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"

namespace zantorel::gui::canvas {

namespace {

constexpr std::size_t kResultsPerFrame = 8;
constexpr std::size_t kInlineResultsPerFrame = 1;
constexpr std::uint64_t kUploadStop = 16'777'215;                   // bytes uploaded in one call
constexpr std::chrono::nanoseconds kTimeStop{3'999'999};            // time spent in one call
constexpr std::uint32_t kSlowRenderMs = 499;

std::uint64_t distance(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

std::uint64_t subtract(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

std::uint64_t texture_size(const Texture* t) { return t ? raster_bytes(t->width(), t->height()) : 0; }

std::string texture_name(const DocumentTab& tab, const RasterRequest& r) {
    const std::string doc_page = tab.doc_id.debug_text() + "-" + std::to_string(r.page);
    switch (request_kind(r)) {
        case RequestKind::Tile:
            return "tile-" + doc_page + "-" + std::to_string(r.tile->x) + "-" + std::to_string(r.tile->y);
        case RequestKind::Thumbnail: return "thumb-" + doc_page;
        case RequestKind::GridCard: return "grid-" + doc_page;
        case RequestKind::PrintPreview: return "print-" + doc_page;
        default: return "page-" + doc_page;
    }
}

void take_text(DocumentTab& tab, RenderResult& result, const RasterServices& services) {
    const std::size_t page = result.request.page;
    if (result.text) {
        if (tab.find) keep_search_text(tab, page, *result.text);
        tab.page_texts[page] = std::move(result.text);
        tab.note_text_use(page);
        tab.refresh_find_hits(page);
        return;
    }
    services.warning("page " + std::to_string(page + 1) + " text: " + result.error.value_or(""));
    tab.text_failed.insert(page);
    tab.forget_find_hits(page);
}

// Makes room in a page or thumbnail cache by releasing the entries farthest from the
// current page; whether the raster may then be stored. Fills `held` with what the
// cache holds afterwards.
bool admit_into(DocumentTab& tab, LinkedMap<std::size_t, CachedRaster>& cache, std::uint64_t budget, bool pages,
                std::size_t page, std::uint64_t size, bool visible, std::uint64_t& held) {
    cache.erase(page);
    held = held_bytes(cache);
    while (settings::add_bytes(held, size) > budget) {
        const LinkedMap<std::size_t, CachedRaster>::Entry* farthest = nullptr;
        for (const auto& entry : cache) {
            if (pages && tab.visible_pages.contains(entry.key)) continue;
            if (!farthest || distance(entry.key, tab.current_page) >= distance(farthest->key, tab.current_page))
                farthest = &entry;
        }
        if (!farthest) break;
        held = subtract(held, texture_size(farthest->value.texture.get()));
        const std::size_t evicted = farthest->key;
        cache.erase(evicted);
    }
    return (pages && visible) || size <= subtract(budget, held);
}

// Whether a raster may be stored; `held` is what its cache holds when it is refused.
bool admit(DocumentTab& tab, const RasterRequest& r, std::uint64_t size, std::uint64_t& held) {
    const bool visible = !(r.key & kThumbnailKeyBit) && tab.visible_pages.contains(r.page);
    switch (request_kind(r)) {
        case RequestKind::GridCard:
        case RequestKind::PrintPreview: return true;
        case RequestKind::Tile: {
            tab.tiles.erase(TileKey{r.page, r.key, r.tile->x, r.tile->y});
            held = held_bytes(tab.tiles);
            return visible || size <= subtract(kTileBudget, held);
        }
        case RequestKind::Thumbnail:
            return admit_into(tab, tab.thumbnails, kThumbnailBudget, false, r.page, size, visible, held);
        default: return admit_into(tab, tab.page_rasters, kPageBudget, true, r.page, size, visible, held);
    }
}

void store(DocumentTab& tab, const RasterRequest& r, std::uint32_t width, TextureHandle texture) {
    const std::size_t page = r.page;
    switch (request_kind(r)) {
        case RequestKind::Tile: {
            const TileKey key{r.page, r.key, r.tile->x, r.tile->y};
            tab.tiles.insert_or_assign(key, std::move(texture));
            tab.stale_tiles.erase(key);
            break;
        }
        case RequestKind::Thumbnail:
            tab.thumbnails.insert_or_assign(page, CachedRaster{std::move(texture), r.key});
            tab.stale_thumbnails.erase(page);
            break;
        case RequestKind::GridCard: tab.grid_cards.insert_or_assign(page, GridCard{width, std::move(texture)}); break;
        case RequestKind::PrintPreview:
            tab.print_previews.insert_or_assign(page, CachedRaster{std::move(texture), r.key});
            break;
        default:
            tab.page_rasters.insert_or_assign(page, CachedRaster{std::move(texture), r.key});
            tab.awaiting_rasters.erase(page);
            std::erase_if(tab.changed_field_marks, [page](const auto& mark) { return mark.second == page; });
            // The page's new image shows the moved comment where its picture was drawn.
            if (const auto& moved = tab.comments.drag_preview; moved && moved->waiting && moved->page == page)
                tab.comments.drag_preview.reset();
            // And the strokes let go as their comments.
            std::erase_if(tab.comments.landing_strokes, [page](const comments::LandingStroke& s) {
                return s.waiting && s.stroke.page == page;
            });
            break;
    }
}

// The texture of the page's raster that a new raster for request `r` replaces.
TextureHandle held_page_texture(DocumentTab& tab, const RasterRequest& r) {
    if (request_kind(r) != RequestKind::Page) return nullptr;
    CachedRaster* old = tab.page_rasters.find(r.page);
    return old ? std::move(old->texture) : nullptr;
}

// Takes one wanted result into the tab; the bytes it uploaded.
std::uint64_t take_result(DocumentTab& tab, RenderResult& result, const RasterServices& services) {
    const RasterRequest& r = result.request;
    services.repaint();
    if (extracts_text(r)) {
        take_text(tab, result, services);
        return 0;
    }
    if (result.error) {
        services.warning("page " + std::to_string(r.page + 1) + ": " + *result.error);
        tab.page_errors[r.page] = *result.error;
        return 0;
    }
    if (result.render_ms > kSlowRenderMs) tab.slow_pages.insert(r.page);
    if (result.image_placeholder) tab.image_placeholder_pages.insert(r.page);
    const std::uint64_t size = raster_bytes(result.width, result.height);
    if (result.pixels.size() != size) return 0;
    // The page's old texture is freed only once its new one is made: a texture made after
    // the old one is freed may be given its id, and a page whose id stayed would look
    // undrawn to whoever waits for its next raster (a moved item's preview).
    TextureHandle previous = held_page_texture(tab, r);
    std::uint64_t held = 0;
    if (!admit(tab, r, size, held)) {
        std::erase_if(tab.refused, [&](const RefusedRaster& x) { return x.request == r; });
        tab.refused.push_back(RefusedRaster{r, held});
        return 0;
    }
    TextureHandle texture = services.textures.create(texture_name(tab, r), result.width, result.height, result.pixels);
    if (!texture) return 0;
    store(tab, r, result.width, std::move(texture));
    FrameCounters& counters = frame_counters();
    counters.uploaded_bytes = settings::add_bytes(counters.uploaded_bytes, size);
    counters.largest_upload = std::max(counters.largest_upload, size);
    return size;
}

// The pool without workers draws inside poll: every page costs the interface thread
// its rendering time. Said once a run.
void warn_inline_rendering_once(const RasterServices& services) {
    static bool warned = false;
    if (std::exchange(warned, true)) return;
    services.warning("pages are drawn on the interface thread: the document has no render workers");
}

}  // namespace

bool take_finished_rasters(DocumentTab& tab, RasterSource& source, const RasterServices& services) {
    if (source.runs_inline()) warn_inline_rendering_once(services);
    const std::size_t limit = source.runs_inline() ? kInlineResultsPerFrame : kResultsPerFrame;
    const std::chrono::nanoseconds start = services.now();
    std::uint64_t uploaded = 0;
    for (std::size_t taken = 0; taken < limit; ++taken) {
        std::optional<RenderResult> result = source.poll();
        if (!result) return true;
        if (std::ranges::find(tab.submitted, result->request) != tab.submitted.end())
            uploaded = settings::add_bytes(uploaded, take_result(tab, *result, services));
        if (uploaded > kUploadStop || services.now() - start > kTimeStop) return false;
    }
    return false;
}

}  // namespace zantorel::gui::canvas
