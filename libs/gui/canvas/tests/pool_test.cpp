// Frames played against the real render pool: demand, plan and intake settle, page
// pixels match `ztrender`, and find counts match `pdftotext`.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <unistd.h>

#include "fakes.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/gui/canvas/page_rasters.hpp"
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
    EXPECT_TRUE(tab.image_placeholder_pages.empty());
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

// A one-page file drawing a SIDE x SIDE JBIG2 image (all white, one MMR region of a bit
// a row) over an inch square beside a line of text.
std::string giant_image_file(std::uint32_t side) {
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto segment = [&](std::uint32_t number, char kind, const std::string& data) {
        return be32(number) + std::string{kind, '\0', '\1'} + be32(std::uint32_t(data.size())) + data;
    };
    const std::string info = be32(side) + be32(side) + std::string(8, '\0') + std::string(3, '\0');
    const std::string region = be32(side) + be32(side) + std::string(8, '\0') + std::string{'\0', '\1'} +
                               std::string((side + 7) / 8, '\xff');
    const std::string jbig2 = segment(0, 48, info) + segment(1, 38, region) + segment(2, 49, "");
    const std::string content = "q 72 0 0 72 72 72 cm /Im0 Do Q BT /F1 24 Tf 72 700 Td (Kept page) Tj ET";
    const std::string side_text = std::to_string(side);
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> /XObject << /Im0 6 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /XObject /Subtype /Image /Width " + side_text + " /Height " + side_text +
            " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode /Length " +
            std::to_string(jbig2.size()) + " >>\nstream\n" + jbig2 + "\nendstream",
    };
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t table = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t at : offsets) {
        char row[32];
        std::snprintf(row, sizeof row, "%010zu 00000 n \n", at);
        out += row;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
    return out;
}

// A page whose image is too large to decode comes back drawn with a grey box in its
// place: the page's paint carries the notice that says so, until the page changes.
TEST(RealPool, APageDrawnWithAnImagePlaceholderShowsTheNotice) {
    const std::string file = giant_image_file(70000);
    Document doc{base::SharedBytes::copy_of(file), {}};
    auto layout = render::load_page_layout(doc.bytes, std::nullopt);
    ASSERT_TRUE(layout);
    doc.pages = layout->pages;
    render::RenderPool pool(doc.bytes, 1, render::RenderConfig{});
    PoolRasterSource source(pool);
    FakeTextureFactory factory;
    RasterServices services{factory, nullptr, {}, [](const std::string&) {}};
    DocumentTab tab(DocId{1}, doc.pages, ViewOptions{});
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    do {
        play_frame(tab, doc, source, services, {0}, 1.0f, ++frames * 0.016);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (!tab.page_rasters.find(0) && std::chrono::steady_clock::now() - start < std::chrono::seconds(60));
    ASSERT_TRUE(tab.page_rasters.find(0));
    EXPECT_TRUE(tab.page_errors.empty());
    EXPECT_EQ(tab.image_placeholder_pages, std::set<std::size_t>{0});

    std::vector<RasterWant> wants;
    const DrawnPage drawn{{{0, 0}, {612, 792}}, 612, 792, 0};
    const PageRasterInput in{0, drawn, 1.0f, scale_key(1.0f), 1.0f, 16384, 0, {{0, 0}, {1e6f, 1e6f}}};
    const PagePaint paint = plan_page_rasters(tab, tab, in, wants);
    EXPECT_EQ(paint.notice, kImagePlaceholderText);
    EXPECT_FALSE(paint.error);
    EXPECT_FALSE(paint.textures.empty());
    tab.invalidate_page(0);
    EXPECT_FALSE(plan_page_rasters(tab, tab, in, wants).notice);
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
