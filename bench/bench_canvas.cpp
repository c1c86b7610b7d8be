// links: zt_gui_canvas zt_render zt_base
// bench_canvas frame FILE            one raster-pipeline frame of the page view at 400 %
// bench_canvas find FILE WORD        a search over every page text of FILE
//
// frame: demand, plan and an empty intake for a tiled page at 400 % with its
// neighbours, 256 thumbnails asked for, 64 tiles of an older zoom and a full page
// cache, everything already held; prints microseconds per frame (median and 99th
// percentile) and the number of hand-overs to the workers while measuring (0 expected).
// find: the search as the page view runs it, every page's text read by the render pool and
// searched as it arrives within the page-text budget; prints the hits, the milliseconds
// spent searching, the most MiB of page texts held at once, the pages searched, the texts
// held at the end and the process's peak resident MiB.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "zantorel/base/util.hpp"
#include "zantorel/gui/canvas/find_bar.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/render/layout_load.hpp"
#include "zantorel/render/pool.hpp"
#include "zantorel/render/raster.hpp"

using namespace zantorel;
using namespace zantorel::gui::canvas;
using Clock = std::chrono::steady_clock;

namespace {

class BenchTexture final : public Texture {
public:
    using Texture::Texture;
    std::uint64_t toolkit_id() const override { return 1; }
};

class BenchTextures final : public TextureFactory {
public:
    TextureHandle create(std::string_view, std::uint32_t w, std::uint32_t h, std::span<const std::uint8_t>) override {
        return std::make_unique<BenchTexture>(w, h);
    }
};

// Answers every request at once with a blank raster of its size (or an empty text),
// or, once `idle`, with nothing at all.
class InstantSource final : public RasterSource {
public:
    explicit InstantSource(const std::vector<render::PageGeometry>& pages) : pages_(pages) {}
    void submit(std::vector<RasterRequest> wanted) override {
        ++submissions;
        queue_ = std::move(wanted);
    }
    std::optional<RenderResult> poll() override {
        if (idle || queue_.empty()) return std::nullopt;
        RenderResult r;
        r.request = queue_.front();
        queue_.erase(queue_.begin());
        if (extracts_text(r.request)) {
            r.text = std::make_shared<render::PageText>();
            return r;
        }
        const auto& page = pages_[r.request.page];
        r.width = r.request.tile ? r.request.tile->width : render::pixel_extent(page.size[0], r.request.scale);
        r.height = r.request.tile ? r.request.tile->height : render::pixel_extent(page.size[1], r.request.scale);
        r.pixels.assign(std::size_t{r.width} * r.height * 4, 0xff);
        return r;
    }
    bool runs_inline() const override { return false; }
    bool idle = false;
    int submissions = 0;

private:
    const std::vector<render::PageGeometry>& pages_;
    std::vector<RasterRequest> queue_;
};

std::optional<std::vector<render::PageGeometry>> load_pages(const base::SharedBytes& bytes) {
    auto layout = render::load_page_layout(bytes, std::nullopt);
    if (!layout) return std::nullopt;
    return layout->pages;
}

// The process's peak resident memory (VmHWM), in MiB.
double peak_resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// What the page drawing of one frame wants at 400 %: the current page tiled over a
// backdrop, the next page partly on screen, and the neighbours' backdrops.
DemandFrame page_view_frame(const std::vector<render::PageGeometry>& pages, std::size_t current, float s,
                            double now) {
    DemandFrame f;
    f.now = now;
    f.page_count = pages.size();
    f.hand_tool = false;
    f.on_screen = {current, current + 1};
    for (std::size_t p : {current - 1, current, current + 1, current + 2}) {
        const float longest = std::max(pages[p].size[0], pages[p].size[1]);
        const float backdrop = 2048.0f / longest;
        f.wants.push_back({p, scale_key(backdrop), backdrop, std::nullopt});
    }
    const std::uint32_t side = 1123;
    for (std::uint32_t row = 0; row < 2; ++row)
        for (std::uint32_t col = 0; col < 2; ++col)
            f.wants.push_back({current, scale_key(s), s, Tile{col * side, row * side, side, side}});
    for (std::uint32_t col = 0; col < 2; ++col) f.wants.push_back({current + 1, scale_key(s), s, Tile{col * side, 0, side, side}});
    return f;
}

int bench_frame(const base::SharedBytes& bytes) {
    const auto pages = load_pages(bytes);
    if (!pages || pages->size() < 300) {
        std::fprintf(stderr, "frame: the document needs at least 300 pages\n");
        return 1;
    }
    BenchTextures textures;
    RasterServices services{textures, nullptr, {}, [](const std::string&) {}};
    InstantSource source(*pages);
    DocumentTab tab(DocId{1}, *pages, ViewOptions{4.0f, FitMode::None, PageLayout::Single, true, false});
    const std::size_t current = 600;
    tab.current_page = current;
    const float s = 4.0f * 4.0f / 3.0f;
    tab.raster_scale = s;
    tab.tile_key = scale_key(s);

    // Tiles of the previous zoom on the current page, and a page cache filled with
    // backdrops of other pages.
    const float old = 2.0f * 4.0f / 3.0f;
    for (std::uint32_t i = 0; i < 64; ++i)
        tab.tiles.insert_or_assign(TileKey{current, scale_key(old), (i % 8) * 512, (i / 8) * 512},
                                   std::make_unique<BenchTexture>(512, 512));
    for (std::size_t p = current + 3; held_bytes(tab.page_rasters) + (12u << 20) <= kPageBudget; ++p)
        tab.page_rasters.insert_or_assign(p, CachedRaster{std::make_unique<BenchTexture>(1448, 2048), 1});

    auto frame = [&](double now) {
        tab.begin_frame();
        for (std::size_t p = current - 128; p < current + 128; ++p) tab.flag_page(p, p >= current && p < current + 10);
        build_raster_demand(tab, page_view_frame(*pages, current, s, now));
        plan_render_requests(tab, 1.0f, *pages, source, services);
    };
    for (int i = 0; i < 400 && (i < 2 || !tab.submitted.empty()); ++i) frame(i * 0.016);
    if (!tab.submitted.empty()) {
        std::fprintf(stderr, "frame: the view did not settle (%zu pending)\n", tab.submitted.size());
        return 1;
    }
    source.idle = true;
    source.submissions = 0;
    std::vector<double> us;
    for (int i = 0; i < 3000; ++i) {
        const auto t0 = Clock::now();
        frame(100.0 + i * 0.016);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::ranges::sort(us);
    std::printf("%.1f %.1f %d %zu %zu %zu\n", us[us.size() / 2], us[us.size() * 99 / 100], source.submissions,
                tab.thumbnails.size(), tab.tiles.size(), tab.page_rasters.size());
    return 0;
}

// The search as the page view runs it: every page's text read by the render pool and
// searched as it arrives, the texts held kept within their budget. Times the searching
// alone (the reading is pdftotext's share on the other side) and watches the memory.
int bench_find(const base::SharedBytes& bytes, const std::string& word) {
    const auto pages = load_pages(bytes);
    if (!pages) return 1;
    DocumentTab tab(DocId{1}, *pages, ViewOptions{});
    tab.visible_pages = {0};
    FindState f;
    f.query = word;
    tab.find = f;
    tab.run_find();
    double search_ms = 0;
    std::uint64_t most_held = 0;
    {
        std::size_t workers = std::thread::hardware_concurrency();
        workers = std::clamp<std::size_t>(workers == 0 ? 4 : workers, 2, 8) - 1;
        render::RenderPool pool(bytes, workers, render::RenderConfig{});
        PoolRasterSource source(pool);
        std::vector<RasterRequest> all;
        for (std::size_t p = 0; p < pages->size(); ++p) all.push_back(text_request(p));
        source.submit(all);
        std::size_t got = 0;
        while (got < all.size()) {
            auto r = source.poll();
            if (!r) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            ++got;
            if (!r->text) continue;
            const std::size_t page = r->request.page;
            tab.page_texts[page] = std::move(r->text);
            tab.note_text_use(page);
            const auto t0 = Clock::now();
            tab.refresh_find_hits(page);
            search_ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            std::uint64_t held = 0;
            for (const auto& entry : tab.page_texts) held += page_text_bytes(*entry.second);
            most_held = std::max(most_held, held);
            trim_page_texts(tab);
        }
    }
    std::printf("%zu %.2f %.1f %zu %zu %.1f\n", tab.find->hits.size(), search_ms, most_held / 1048576.0,
                pages_searched(tab), tab.page_texts.size(), peak_resident_mib());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_canvas frame FILE | find FILE WORD\n");
        return 2;
    }
    auto data = base::read_file(argv[2]);
    if (!data) {
        std::fprintf(stderr, "%s\n", data.error().c_str());
        return 1;
    }
    base::SharedBytes bytes(std::move(*data));
    const std::string mode = argv[1];
    if (mode == "frame") return bench_frame(bytes);
    if (mode == "find" && argc > 3) return bench_find(bytes, argv[3]);
    std::fprintf(stderr, "usage: bench_canvas frame FILE | find FILE WORD\n");
    return 2;
}
