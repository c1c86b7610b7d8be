// Frames played against the real render pool: demand, plan and intake settle, page
// pixels match `ztrender`, and find counts match `pdftotext`.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "fakes.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/render/layout_load.hpp"
#include "zantorel/render/pool.hpp"

namespace zantorel::gui::canvas {
namespace {

namespace fs = std::filesystem;

const char* const kTexlivePdf = "/usr/share/doc/texlive-doc/latex/tikzpfeile/tikzpfeile.pdf";

struct Document {
    base::SharedBytes bytes;
    std::vector<PageGeometry> pages;
};

std::optional<Document> open(const std::string& path) {
    auto data = base::read_file(path);
    if (!data) return std::nullopt;
    Document d{base::SharedBytes(std::move(*data)), {}};
    auto layout = render::load_page_layout(d.bytes, std::nullopt);
    if (!layout) return std::nullopt;
    d.pages = layout->pages;
    return d;
}

// A scratch file of this test process.
fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("zt_canvas_" + std::to_string(::getpid()) + "_" + name);
}

// The RGB bytes of a binary PPM file.
std::optional<std::vector<std::uint8_t>> ppm_pixels(const fs::path& path, std::uint32_t& w, std::uint32_t& h) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    if (!(in >> magic >> w >> h >> max) || magic != "P6" || max != 255) return std::nullopt;
    in.get();
    std::vector<std::uint8_t> rgb(std::size_t{w} * h * 3);
    if (!in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()))) return std::nullopt;
    return rgb;
}

// One frame of a page view showing `on_screen` at `scale`, with thumbnails asked for.
void play_frame(DocumentTab& tab, const Document& doc, RasterSource& source, const RasterServices& services,
                const std::vector<std::size_t>& on_screen, float scale, double now) {
    tab.begin_frame();
    tab.raster_scale = scale;
    tab.tile_key = scale_key(scale);
    for (std::size_t p = 0; p < doc.pages.size(); ++p) tab.flag_page(p, p < 2);
    DemandFrame frame{{}, on_screen, now, false, doc.pages.size()};
    for (std::size_t p : on_screen) frame.wants.push_back({p, scale_key(scale), scale, std::nullopt});
    build_raster_demand(tab, std::move(frame));
    plan_render_requests(tab, 1.0f, doc.pages, source, services);
}

TEST(RealPool, FramesSettleAndPagePixelsMatchZtrender) {
    auto doc = open(kTexlivePdf);
    if (!doc) GTEST_SKIP() << kTexlivePdf << " is not installed";
    render::RenderPool pool(doc->bytes, 2, render::RenderConfig{});
    PoolRasterSource source(pool);
    FakeTextureFactory factory;
    factory.book->keep_pixels = true;
    std::vector<std::string> warnings;
    RasterServices services{factory, nullptr, {}, [&](const std::string& w) { warnings.push_back(w); }};
    DocumentTab tab(DocId{1}, doc->pages, ViewOptions{});

    const float scale = 1.5f;
    const std::vector<std::size_t> on_screen{0, 1};
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    auto satisfied = [&] {
        return std::ranges::all_of(on_screen, [&](std::size_t p) {
            const CachedRaster* r = tab.page_rasters.find(p);
            return r && r->key == scale_key(scale);
        });
    };
    do {
        play_frame(tab, *doc, source, services, on_screen, scale, ++frames * 0.016);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while ((!satisfied() || !tab.submitted.empty()) && std::chrono::steady_clock::now() - start < std::chrono::seconds(60));
    EXPECT_TRUE(satisfied());
    EXPECT_TRUE(tab.submitted.empty());
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(tab.thumbnails.size(), doc->pages.size());
    EXPECT_TRUE(tab.page_texts.contains(0));
    EXPECT_TRUE(tab.page_texts.contains(1));
    EXPECT_EQ(tab.raster_memory().pending_requests, 0u);

    // A settled view sends nothing more and takes nothing more.
    const std::size_t made = factory.book->made.size();
    play_frame(tab, *doc, source, services, on_screen, scale, ++frames * 0.016);
    EXPECT_TRUE(tab.submitted.empty());
    EXPECT_EQ(factory.book->made.size(), made);

    const TextureRecord* first = nullptr;
    for (const TextureRecord& t : factory.book->made)
        if (t.name == "page-DocId(1)-0") first = &t;
    ASSERT_TRUE(first);
    const fs::path ppm = scratch("page1.ppm");
    std::system((std::string(ZT_ZTRENDER) + " '" + kTexlivePdf + "' 1 1.5 '" + ppm.string() + "'").c_str());
    std::uint32_t w = 0, h = 0;
    const auto rgb = ppm_pixels(ppm, w, h);
    fs::remove(ppm);
    ASSERT_TRUE(rgb) << "ztrender wrote no picture";
    ASSERT_EQ(w, first->width);
    ASSERT_EQ(h, first->height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i)
        for (int c = 0; c < 3; ++c)
            if (first->pixels[4 * i + c] != (*rgb)[3 * i + c]) ++differing;
    EXPECT_EQ(differing, 0u);
}

// The number of case-insensitive occurrences `pdftotext | grep -o -i` counts on page k.
int pdftotext_count(const std::string& file, std::size_t page, const std::string& word) {
    const std::string k = std::to_string(page + 1);
    const fs::path count = scratch("count.txt");
    std::system(("pdftotext -f " + k + " -l " + k + " '" + file + "' - | grep -o -i '" + word + "' | wc -l > '" +
                 count.string() + "'")
                    .c_str());
    int n = -1;
    std::ifstream(count) >> n;
    fs::remove(count);
    return n;
}

TEST(RealPool, FindCountsMatchPdftotext) {
    if (std::system("command -v pdftotext > /dev/null") != 0) GTEST_SKIP() << "pdftotext is not installed";
    const std::string file = std::string(ZT_TEST_DIR) + "/data/find_fixture.pdf";
    auto doc = open(file);
    ASSERT_TRUE(doc);
    // A pool without threads: each poll extracts one page on this thread.
    render::RenderPool pool = render::RenderPool::new_synchronous(doc->bytes, render::RenderConfig{});
    PoolRasterSource source(pool);
    ASSERT_TRUE(source.runs_inline());
    FakeTextureFactory factory;
    RasterServices services{factory, nullptr, {}, {}};
    DocumentTab tab(DocId{1}, doc->pages, ViewOptions{});
    tab.current_page = 1;
    tab.find = find_state("canvas");
    tab.run_find();  // nothing cached yet: the search asks for every page's text

    for (int frame = 0; frame < 40 && tab.page_texts.size() < doc->pages.size(); ++frame) {
        tab.begin_frame();
        build_raster_demand(tab, DemandFrame{{}, {}, frame * 0.016, true, doc->pages.size()});
        plan_render_requests(tab, 1.0f, doc->pages, source, services);
    }
    ASSERT_EQ(tab.page_texts.size(), doc->pages.size());
    const std::vector<FindHit> gathered = tab.find->hits;
    tab.run_find();
    EXPECT_EQ(tab.find->hits, gathered);  // arriving texts built the same list
    for (std::size_t p = 0; p < doc->pages.size(); ++p) {
        const auto on_page = std::ranges::count_if(tab.find->hits, [p](const FindHit& h) { return h.page == p; });
        EXPECT_EQ(on_page, pdftotext_count(file, p, "canvas")) << "page " << p + 1;
    }
    EXPECT_EQ(tab.find->hits.size(), 10u);
}

}  // namespace
}  // namespace zantorel::gui::canvas

namespace zantorel::gui::canvas {
namespace {

// Waits until the pool has drawn everything it was asked for.
void wait_until_drawn(render::RenderPool& pool) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        const render::PoolQueueState q = pool.queue_state();
        if (q.pending == 0 && q.in_flight == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Every result the source hands out within a while.
std::vector<RasterRequest> results_within(PoolRasterSource& source, std::chrono::milliseconds limit) {
    std::vector<RasterRequest> seen;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < limit) {
        while (auto r = source.poll()) seen.push_back(r->request);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return seen;
}

// A pool started with a page wished before the view had any wish list (the start-up
// open's early page): its result counts only when the view's first list asks for that
// very request, and is dropped otherwise, even one bit of scale away.
TEST(RealPool, AnEarlyPageCountsOnlyWhenTheFirstListAsksForIt) {
    auto doc = open(kTexlivePdf);
    if (!doc) GTEST_SKIP() << kTexlivePdf << " is not installed";
    const RasterRequest early = page_request(0, scale_key(0.75f), 0.75f, std::nullopt, false);
    RasterRequest other_scale = early;
    other_scale.scale = std::nextafter(0.75f, 1.0f);
    RasterRequest other_page = early;
    other_page.page = 1;
    const struct {
        const char* name;
        RasterRequest first_list;
        bool early_taken;
    } cases[] = {{"the same request", early, true}, {"one bit of scale more", other_scale, false},
                 {"another page", other_page, false}};
    for (const auto& c : cases) {
        render::RenderPool pool(doc->bytes, 2, render::RenderConfig{});
        pool.submit({early});
        wait_until_drawn(pool);
        PoolRasterSource source(pool);
        EXPECT_FALSE(source.poll()) << c.name << ": nothing is handed out before the first list";
        source.submit({c.first_list});
        const std::vector<RasterRequest> seen = results_within(source, std::chrono::milliseconds(1500));
        EXPECT_EQ(std::ranges::count(seen, early), c.early_taken ? 1 : 0) << c.name;
        EXPECT_EQ(std::ranges::count(seen, c.first_list), 1) << c.name << ": the list's own request is drawn";
        EXPECT_EQ(seen.size(), 1u) << c.name;
    }
}

}  // namespace
}  // namespace zantorel::gui::canvas
