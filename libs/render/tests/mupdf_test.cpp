// Drawing through MuPDF, checked against `mutool draw` on the same page and scale.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <mupdf/pdf.h>

#include "inspect_fixture.hpp"
#include "mupdf/mupdf_glue.h"
#include "zantorel/base/util.hpp"
#include "zantorel/render/page_renderer.hpp"
#include "zantorel/render/parsed_state.hpp"
#include "zantorel/render/pool.hpp"
#include "zantorel/render/raster.hpp"
#include "zantorel/render/text_reader.hpp"

using namespace zantorel;
using namespace zantorel::render;
namespace fs = std::filesystem;

namespace {

using zt_inspect_test::make_pdf;  // object i+1 = bodies[i]; object 1 is the catalog

std::string stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One 200 x 100 page: black text at the left, a black square at (120, 20) in a layer,
// and a red square comment at (150, 60).
std::string sample_pdf() {
    std::string content =
        "BT /F1 24 Tf 10 40 Td (Hi) Tj ET\n"
        "/OC /L1 BDC 0 0 0 rg 120 20 30 30 re f EMC\n";
    return make_pdf({
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R] /D << /Order [6 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Annots [7 0 R]"
        " /Resources << /Font << /F1 5 0 R >> /Properties << /L1 6 0 R >> >> >>",
        stream("", content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /OCG /Name (Layer one) >>",
        "<< /Type /Annot /Subtype /Square /Rect [150 60 190 95] /F 4 /AP << /N 8 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 40 35]", "1 0 0 rg 0 0 40 35 re f"),
    });
}

// One 100 x 50 page showing "Ab" in a TrueType font the file does not carry, so that
// drawing it asks the font resolver.
std::string pdf_with_unembedded_font(const std::string& base_font) {
    return make_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        stream("", "BT /F1 20 Tf 5 15 Td (Ab) Tj ET"),
        "<< /Type /Font /Subtype /TrueType /BaseFont /" + base_font +
            " /FirstChar 65 /LastChar 98 /FontDescriptor 6 0 R >>",
        "<< /Type /FontDescriptor /FontName /" + base_font +
            " /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700"
            " /StemV 80 >>",
    });
}

base::SharedBytes bytes_of(const std::string& s) { return base::SharedBytes::copy_of(std::string_view(s)); }

struct Pnm {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

std::optional<Pnm> read_pnm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Pnm p;
    int maxval = 0;
    if (!(in >> magic >> p.width >> p.height >> maxval) || magic != "P6") return std::nullopt;
    in.get();
    p.rgb.resize(std::size_t{p.width} * p.height * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    if (!in) return std::nullopt;
    return p;
}

// `mutool draw` of one page at `dpi` to an RGB PNM.
std::optional<Pnm> mutool_draw(const fs::path& file, int page, int dpi) {
    if (std::system("command -v mutool >/dev/null 2>&1") != 0) return std::nullopt;
    fs::path out = fs::temp_directory_path() / ("zt_render_mutool_" + std::to_string(::getpid()) + ".pnm");
    std::string cmd = "mutool draw -q -c rgb -r " + std::to_string(dpi) + " -o '" + out.string() + "' '" +
                      file.string() + "' " + std::to_string(page) + " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return std::nullopt;
    auto p = read_pnm(out);
    fs::remove(out);
    return p;
}

// `mutool draw` of page 1 of the file's bytes at 72 dpi, through a temporary file.
std::optional<Pnm> mutool_draw_bytes(const std::string& pdf, const std::string& stem) {
    fs::path file = fs::temp_directory_path() / ("zt_render_" + stem + "_" + std::to_string(::getpid()) + ".pdf");
    {
        std::ofstream out(file, std::ios::binary);
        out << pdf;
    }
    auto drawn = mutool_draw(file, 1, 72);
    fs::remove(file);
    return drawn;
}

std::vector<std::uint8_t> rgb_of(const RenderOutput& o) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(o.pixels.size() / 4 * 3);
    for (std::size_t i = 0; i < o.pixels.size(); i += 4) rgb.insert(rgb.end(), &o.pixels[i], &o.pixels[i] + 3);
    return rgb;
}

RasterRequest req(std::uint64_t page, float scale, std::optional<Tile> tile = std::nullopt) {
    RasterRequest r;
    r.page = page;
    r.scale = scale;
    r.tile = tile;
    return r;
}

std::array<std::uint8_t, 3> pixel(const RenderOutput& o, std::uint32_t x, std::uint32_t y) {
    const auto* p = &o.pixels[(std::size_t{y} * o.width + x) * 4];
    return {p[0], p[1], p[2]};
}

}  // namespace

// Pages are byte-equal to `mutool draw`, except where a page blends transparency
// groups: we draw into a buffer with an alpha channel (4 bytes a pixel) and
// mutool into plain RGB, and the blending rounds differently by at most one level.
TEST(MupdfRendering, PagesMatchMutoolDraw) {
    struct Case {
        const char* path;
        int page;
        int tolerance;
    };
    const Case cases[] = {
        {"/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf", 1, 0},
        {"/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf", 3, 0},
        {"/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf", 120, 0},
        {"/usr/share/doc/texlive-doc/latex/tikz-kalender/tikz-kalender-example1.pdf", 1, 0},
        {"/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf", 2, 0},
        {"/usr/share/doc/texlive-doc/latex/xput/xputmanual.pdf", 4, 1},  // transparency group
    };
    int compared = 0;
    for (const auto& c : cases) {
        if (!fs::exists(c.path)) continue;
        auto data = base::read_file(c.path);
        ASSERT_TRUE(data);
        PageRenderer renderer(base::SharedBytes(std::move(*data)), {});
        for (int dpi : {72, 100}) {
            auto theirs = mutool_draw(c.path, c.page, dpi);
            if (!theirs) continue;
            auto ours = renderer.render_page(req(c.page - 1, dpi / 72.0f));
            ASSERT_FALSE(ours.error) << *ours.error;
            ASSERT_EQ(ours.width, theirs->width) << c.path << " page " << c.page;
            ASSERT_EQ(ours.height, theirs->height) << c.path << " page " << c.page;
            auto rgb = rgb_of(ours);
            int worst = 0;
            for (std::size_t i = 0; i < rgb.size(); ++i) worst = std::max(worst, std::abs(rgb[i] - theirs->rgb[i]));
            EXPECT_LE(worst, c.tolerance) << c.path << " page " << c.page << " at " << dpi << " dpi";
            ++compared;
        }
    }
    if (compared == 0) GTEST_SKIP() << "no corpus file or no mutool";
}

// Pages are loaded without resolving their links (they are never drawn): a page
// whose links carry appearances and point at named destinations still draws
// exactly like `mutool draw`, and drawing it twice gives the same pixels.
TEST(MupdfRendering, LinkedPagesDrawLikeMutool) {
    std::string content = "0 0 1 rg 20 20 60 60 re f\n";
    std::string pdf = make_pdf({
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 9 0 R >> >>",
        "<< /Type /Pages /Kids [3 0 R 10 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R"
        " /Annots [5 0 R 6 0 R 7 0 R] >>",
        stream("", content),
        "<< /Type /Annot /Subtype /Link /Rect [100 10 190 40] /Border [0 0 2] /C [1 0 0]"
        " /Dest (there) /AP << /N 8 0 R >> >>",
        "<< /Type /Annot /Subtype /Square /Rect [100 50 190 90] /F 4 /AP << /N 8 0 R >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [10 10 90 90] /A << /S /GoTo /D [10 0 R /Fit] >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 90 30]", "1 0 0 rg 0 0 90 30 re f"),
        "<< /Names [(there) [10 0 R /XYZ 0 100 0]] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
    });
    auto theirs = mutool_draw_bytes(pdf, "links");
    if (!theirs) GTEST_SKIP() << "mutool missing";
    PageRenderer renderer(bytes_of(pdf), {});
    auto first = renderer.render_page(req(0, 1.0f));
    ASSERT_FALSE(first.error) << *first.error;
    EXPECT_EQ(rgb_of(first), theirs->rgb);
    EXPECT_EQ(pixel(first, 145, 30), (std::array<std::uint8_t, 3>{255, 0, 0}));  // the comment is drawn
    auto again = renderer.render_page(req(0, 1.0f));
    ASSERT_FALSE(again.error) << *again.error;
    EXPECT_EQ(again.pixels, first.pixels);
}

// Loading a page takes its links out of /Annots for the load and puts them back: the
// document is left as it was read, with no change recorded and no section added (the
// first recorded change copied the whole cross-reference table, kept for the document's
// life), and a page loaded again is loaded the same way.
TEST(MupdfRendering, LoadingALinkedPageLeavesItsDocumentUnchanged) {
    const std::string pdf = make_pdf({
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 7 0 R >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Annots [4 0 R 5 0 R 6 0 R] >>",
        "<< /Type /Annot /Subtype /Link /Rect [100 10 190 40] /Dest (there) >>",
        "<< /Type /Annot /Subtype /Square /Rect [100 50 190 90] >>",
        "<< /Type /Annot /Subtype /Link /Rect [10 10 90 90] /A << /S /GoTo /D [3 0 R /Fit] >> >>",
        "<< /Names [(there) [3 0 R /XYZ 0 100 0]] >>",
    });
    fz_context* ctx = zt_mu_clone_context();
    ASSERT_NE(ctx, nullptr);
    fz_document* doc = nullptr;
    ASSERT_EQ(zt_mu_open(ctx, reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size(), nullptr, &doc), ZT_MU_OK);
    pdf_document* file = pdf_specifics(ctx, doc);
    ASSERT_NE(file, nullptr);
    const int versions = pdf_count_versions(ctx, file);
    for (int load = 0; load < 2; ++load) {
        fz_page* page = nullptr;
        fz_rect bounds;
        zt_mu_error err{};
        ASSERT_EQ(zt_mu_load_page(ctx, doc, 0, &page, &bounds, &err), ZT_MU_OK);
        EXPECT_EQ(fz_load_links(ctx, page), nullptr) << "links are not loaded";
        zt_mu_drop_page(ctx, page);
        EXPECT_FALSE(pdf_has_unsaved_changes(ctx, file));
        EXPECT_EQ(file->num_incremental_sections, 0);
        EXPECT_EQ(pdf_count_versions(ctx, file), versions);
        pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, file, 0), PDF_NAME(Annots));
        ASSERT_EQ(pdf_array_len(ctx, annots), 3) << "the links are back";
        EXPECT_EQ(pdf_to_num(ctx, pdf_array_get(ctx, annots, 0)), 4);
        EXPECT_EQ(pdf_to_num(ctx, pdf_array_get(ctx, annots, 2)), 6);
    }
    zt_mu_drop_document(ctx, doc);
    zt_mu_drop_context(ctx);
}

// The JBIG2 and JPEG 2000 decoders are loaded by the first picture that needs them: a
// page with one picture of each draws like `mutool draw`. The JBIG2 picture is 32 x 16
// pixels whose left half is black (an MMR-coded generic region); the JPEG 2000 one is a
// 16 x 16 grey ramp over black.
TEST(MupdfRendering, Jbig2AndJpeg2000PicturesDrawLikeMutool) {
    const auto bytes = [](std::string_view hex) {
        std::string out;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
        return out;
    };
    const std::string jbig2 = bytes(
        "000000003000010000001300000020000000100000000000000000000000000000012600010000001e00000020000000"
        "100000000000000000000126a0bfffffffffffe00200200000000231000100000000");
    const std::string jpx = bytes(
        "ff4fff510029000000000010000000100000000000000000000000100000001000000000000000000001070101ff5200"
        "0c00000001000104040001ff5c00074040484850ff640025000143726561746564206279204f70656e4a504547207665"
        "7273696f6e20322e352e30ff90000a00000000004e0001ff93df812011656ea09664f31e2383fca13385045133ae3770"
        "abcf83225847ed039adcc7af6f5c40a7c1f3858fb42203e406369e3759fe29213795ebf4d52f38f31fffd9");
    std::string pdf = make_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 128 40] /Contents 4 0 R"
        " /Resources << /XObject << /J 5 0 R /P 6 0 R >> >> >>",
        stream("", "q 64 0 0 32 8 4 cm /J Do Q q 32 0 0 32 88 4 cm /P Do Q"),
        stream("/Type /XObject /Subtype /Image /Width 32 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 1"
               " /Filter /JBIG2Decode",
               jbig2),
        stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /Filter /JPXDecode", jpx),
    });
    PageRenderer renderer(bytes_of(pdf), {});
    auto ours = renderer.render_page(req(0, 1.0f));
    ASSERT_FALSE(ours.error) << *ours.error;
    EXPECT_EQ(pixel(ours, 20, 20), (std::array<std::uint8_t, 3>{0, 0, 0}));        // JBIG2: the black half
    EXPECT_EQ(pixel(ours, 60, 20), (std::array<std::uint8_t, 3>{255, 255, 255}));  // JBIG2: the white half
    EXPECT_EQ(pixel(ours, 90, 30), (std::array<std::uint8_t, 3>{0, 0, 0}));        // JPEG 2000: the black rows
    EXPECT_GT(pixel(ours, 118, 10)[0], 100);                                        // JPEG 2000: the ramp's light end
    auto theirs = mutool_draw_bytes(pdf, "pictures");
    if (!theirs) GTEST_SKIP() << "mutool missing";
    EXPECT_EQ(rgb_of(ours), theirs->rgb);
}

// A page tree that claims two billion pages but holds one: the real page
// draws, the missing ones fail with a message, nothing is sized by the claim.
TEST(MupdfRendering, AnAbsurdPageCountIsNotTrusted) {
    std::string pdf = make_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 10] >>",
    });
    PageRenderer renderer(bytes_of(pdf), {});
    auto first = renderer.render_page(req(0, 1.0f));
    ASSERT_FALSE(first.error) << *first.error;
    EXPECT_EQ(first.width, 20u);
    auto later = renderer.render_page(req(1999999999, 1.0f));
    EXPECT_TRUE(later.error);
}

TEST(MupdfRendering, APageTreeCycleIsReportedAsAnUnreadablePageTree) {
    // The second kid of the root is an inner node whose only kid is the root.
    std::string pdf = make_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 10] >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>",
    });
    PageRenderer renderer(bytes_of(pdf), {});
    ASSERT_FALSE(renderer.render_page(req(0, 1.0f)).error);
    for (RequestKind kind : {RequestKind::Draw, RequestKind::Text}) {
        RasterRequest request = req(1, 1.0f);
        request.kind = kind;
        auto second = renderer.render_page(request);
        ASSERT_TRUE(second.error);
        EXPECT_EQ(*second.error, "the page tree could not be read: cycle in page tree");
    }
    // The document stays usable.
    EXPECT_FALSE(renderer.render_page(req(0, 1.0f)).error);
}

TEST(MupdfRendering, TilesAssembleToTheWholePage) {
    const char* path = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf";
    if (!fs::exists(path)) GTEST_SKIP() << "corpus file missing";
    auto data = base::read_file(path);
    ASSERT_TRUE(data);
    PageRenderer renderer(base::SharedBytes(std::move(*data)), {});
    const float scale = 1.5f;
    auto whole = renderer.render_page(req(2, scale));
    ASSERT_FALSE(whole.error);
    std::vector<std::uint8_t> assembled(whole.pixels.size(), 0);
    const std::uint32_t step = 300;
    for (std::uint32_t y = 0; y < whole.height; y += step)
        for (std::uint32_t x = 0; x < whole.width; x += step) {
            std::uint32_t w = std::min(step, whole.width - x), h = std::min(step, whole.height - y);
            auto tile = renderer.render_page(req(2, scale, Tile{x, y, w, h}));
            ASSERT_FALSE(tile.error) << *tile.error;
            ASSERT_EQ(tile.width, w);
            for (std::uint32_t row = 0; row < h; ++row)
                std::copy_n(&tile.pixels[std::size_t{row} * w * 4], w * 4,
                            &assembled[(std::size_t{y + row} * whole.width + x) * 4]);
        }
    EXPECT_TRUE(assembled == whole.pixels);
}

TEST(MupdfRendering, ReadingColoursLayersAndHiddenComments) {
    auto bytes = bytes_of(sample_pdf());
    RenderConfig plain;
    PageRenderer r0(bytes, plain);
    auto normal = r0.render_page(req(0, 1.0f));
    ASSERT_FALSE(normal.error) << *normal.error;
    ASSERT_EQ(normal.width, 200u);
    // PDF (135, 35) -> view (135, 65); the comment at PDF (170, 80) -> view (170, 20).
    EXPECT_EQ(pixel(normal, 135, 65), (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(pixel(normal, 170, 20), (std::array<std::uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(normal, 5, 5), (std::array<std::uint8_t, 3>{255, 255, 255}));

    RenderConfig hidden;
    hidden.comments_hidden = true;
    hidden.layers = std::make_shared<const std::vector<LayerVisibility>>(
        std::vector<LayerVisibility>{{ObjectId{6, 0}, false}});
    auto h = PageRenderer(bytes, hidden).render_page(req(0, 1.0f));
    EXPECT_EQ(pixel(h, 135, 65), (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(pixel(h, 170, 20), (std::array<std::uint8_t, 3>{255, 255, 255}));

    // Text only: text takes the text colour, the black square stays black.
    RenderConfig reading;
    reading.reading = ReadingParams{{255, 255, 0}, {0, 0, 128}, false, false};
    PageRenderer rr(bytes, reading);
    auto dark = rr.render_page(req(0, 1.0f));
    EXPECT_EQ(pixel(dark, 5, 5), (std::array<std::uint8_t, 3>{0, 0, 128}));
    EXPECT_EQ(pixel(dark, 135, 65), (std::array<std::uint8_t, 3>{0, 0, 0}));
    std::size_t yellow = 0;
    for (std::uint32_t y = 40; y < 80; ++y)
        for (std::uint32_t x = 8; x < 45; ++x)
            if (pixel(dark, x, y) == std::array<std::uint8_t, 3>{255, 255, 0}) ++yellow;
    EXPECT_GT(yellow, 20u);
    auto thumb = req(0, 1.0f);
    thumb.key = kKeyNoReadingColours;
    EXPECT_EQ(pixel(rr.render_page(thumb), 5, 5), (std::array<std::uint8_t, 3>{255, 255, 255}));

    // With line art the square takes the text colour too.
    reading.reading->line_art = true;
    EXPECT_EQ(pixel(PageRenderer(bytes, reading).render_page(req(0, 1.0f)), 135, 65),
              (std::array<std::uint8_t, 3>{255, 255, 0}));
}

TEST(MupdfRendering, OpeningFailuresAndCancellation) {
    auto interp = mupdf_interpreter();
    EXPECT_EQ(interp->open(bytes_of("this is not a pdf"), "").error(), OpenFailure::Unreadable);
    EXPECT_FALSE(parse_for_rendering(*interp, bytes_of(""), nullptr));

    auto doc = parse_for_rendering(*interp, bytes_of(sample_pdf()), nullptr);
    ASSERT_TRUE(doc);
    auto ctx = (*doc)->new_drawing_context();
    InterpreterSettings s = interpreter_settings(*interp, {});
    s.cancel = std::make_shared<std::atomic<bool>>(true);
    auto out = render_page_pixels(**doc, *ctx, s, false, std::nullopt, req(0, 1.0f));
    ASSERT_TRUE(std::holds_alternative<DrawFailure>(out));
    EXPECT_FALSE(crashed(out));

    // An encrypted copy made by qpdf: the password decides.
    if (std::system("command -v qpdf >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf missing";
    fs::path dir = fs::temp_directory_path() / ("zt_render_pw_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ASSERT_TRUE(base::write_file_atomic(dir / "in.pdf", base::as_bytes(sample_pdf())));
    std::string cmd = "qpdf --encrypt secret owner 256 -- '" + (dir / "in.pdf").string() + "' '" +
                      (dir / "out.pdf").string() + "' 2>/dev/null";
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(rc == 0 || WEXITSTATUS(rc) == 3);
    auto enc = base::read_file(dir / "out.pdf");
    fs::remove_all(dir);
    ASSERT_TRUE(enc);
    base::SharedBytes encrypted(std::move(*enc));
    EXPECT_EQ(interp->open(encrypted, "").error(), OpenFailure::NeedsPassword);
    EXPECT_EQ(interp->open(encrypted, "wrong").error(), OpenFailure::NeedsPassword);
    RenderConfig with_pw;
    with_pw.password = std::make_shared<const std::string>("secret");
    auto drawn = PageRenderer(encrypted, with_pw).render_page(req(0, 1.0f));
    ASSERT_FALSE(drawn.error) << *drawn.error;
    EXPECT_EQ(pixel(drawn, 170, 20), (std::array<std::uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(PageRenderer(encrypted, {}).render_page(req(0, 1.0f)).error, "the document could not be parsed");
}

TEST(MupdfRendering, PoolWorkersDrawFromOneParseLikeTheSynchronousRenderer) {
    const char* path = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf";
    if (!fs::exists(path)) GTEST_SKIP() << "corpus file missing";
    auto data = base::read_file(path);
    ASSERT_TRUE(data);
    base::SharedBytes bytes(std::move(*data));
    RenderPool pool(bytes, 4, {});
    std::vector<RasterRequest> wanted;
    for (std::uint64_t p = 0; p < 12; ++p) wanted.push_back(req(p, 0.5f));
    wanted.push_back(req(5, 0.5f, Tile{10, 20, 100, 80}));
    pool.submit(wanted);
    std::vector<RenderOutput> got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (got.size() < wanted.size() && std::chrono::steady_clock::now() < deadline) {
        if (auto out = pool.poll()) got.push_back(std::move(*out));
        else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(got.size(), wanted.size());
    PageRenderer reference(bytes, {});
    for (const auto& out : got) {
        ASSERT_FALSE(out.error) << *out.error;
        auto want = reference.render_page(out.request);
        EXPECT_TRUE(out.pixels == want.pixels) << "page " << out.request.page + 1;
    }
    auto handles = std::move(pool).finish();
    while (prune_finished_jobs(handles) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(MupdfRendering, FontQueriesReachTheResolverExceptForStandardFonts) {
    auto interp = mupdf_interpreter();
    struct Case {
        const char* font;
        bool asked;
    };
    for (const Case c : {Case{"KozGoPr6N-Bold", true}, Case{"Helvetica", false}}) {
        std::vector<FontQuery> queries;
        InterpreterSettings s = interpreter_settings(*interp, {});
        s.font_resolver = [&](const FontQuery& q) -> std::optional<FontSource> {
            queries.push_back(q);
            return std::nullopt;
        };
        auto doc = parse_for_rendering(*interp, bytes_of(pdf_with_unembedded_font(c.font)), nullptr);
        ASSERT_TRUE(doc);
        auto ctx = (*doc)->new_drawing_context();
        auto out = render_page_pixels(**doc, *ctx, s, false, std::nullopt, req(0, 1.0f));
        ASSERT_TRUE(std::holds_alternative<Raster>(out)) << c.font;
        bool asked_for_it = false;
        for (const auto& q : queries)
            if (q.name == c.font && !q.standard) asked_for_it = true;
        EXPECT_EQ(asked_for_it, c.asked) << c.font;
    }
}

// A thread that draws while another holds the parse's reading (here stopped inside its
// font look-up, in the middle of recording its page) does not wait for it: it opens a
// reading of its own. Both draw what one drawing alone draws. The extra reading stays
// for the next drawing until render workers of the same bytes stand idle or end.
TEST(MupdfRendering, AThreadDrawingWhileTheReadingIsInUseOpensAnotherAndDrawsTheSame) {
    auto interp = mupdf_interpreter();
    const base::SharedBytes bytes = bytes_of(pdf_with_unembedded_font("KozGoPr6N-Bold"));
    const RenderOutput alone = PageRenderer(bytes, {}).render_page(req(0, 1.0f));
    ASSERT_FALSE(alone.error) << *alone.error;
    auto doc = parse_for_rendering(*interp, bytes, nullptr);
    ASSERT_TRUE(doc && *doc);
    EXPECT_EQ(parse_readings(bytes), 1u);

    std::mutex mutex;
    std::condition_variable changed;
    bool first_inside = false, second_done = false;
    const InterpreterSettings plain = interpreter_settings(*interp, {});
    InterpreterSettings stopping = plain;
    stopping.font_resolver = [&](const FontQuery& q) {
        std::unique_lock lock(mutex);
        first_inside = true;
        changed.notify_all();
        changed.wait(lock, [&] { return second_done; });
        return plain.font_resolver(q);
    };
    DrawOutcome first_out;
    std::thread first([&] {
        auto ctx = (*doc)->new_drawing_context();
        first_out = render_page_pixels(**doc, *ctx, stopping, false, std::nullopt, req(0, 1.0f));
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return first_inside; });
    }
    // Waiting for the first thread would wait for ever: give up after a while instead.
    const auto give_up_at = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    DrawHooks hooks;
    hooks.abandon = [&] { return std::chrono::steady_clock::now() > give_up_at; };
    auto ctx = (*doc)->new_drawing_context();
    DrawOutcome second_out = render_page_pixels(**doc, *ctx, plain, false, std::nullopt, req(0, 1.0f), &hooks);
    const std::size_t readings_meanwhile = parse_readings(bytes);
    {
        std::lock_guard lock(mutex);
        second_done = true;
    }
    changed.notify_all();
    first.join();

    EXPECT_EQ(readings_meanwhile, 2u);
    for (const DrawOutcome* out : {&first_out, &second_out}) {
        const auto* raster = std::get_if<Raster>(out);
        ASSERT_TRUE(raster) << std::get<DrawFailure>(*out).message;
        EXPECT_TRUE(raster->pixels == alone.pixels);
    }
    EXPECT_EQ(parse_readings(bytes), 2u);
    // A pool's worker on its way out closes one extra reading nobody uses; the first stays,
    // and the parse draws the same from it.
    close_a_spare_reading(bytes);
    EXPECT_EQ(parse_readings(bytes), 1u);
    close_a_spare_reading(bytes);
    EXPECT_EQ(parse_readings(bytes), 1u);
    {
        auto again_ctx = (*doc)->new_drawing_context();
        const auto again = render_page_pixels(**doc, *again_ctx, plain, false, std::nullopt, req(0, 1.0f));
        const auto* raster = std::get_if<Raster>(&again);
        ASSERT_TRUE(raster) << std::get<DrawFailure>(again).message;
        EXPECT_TRUE(raster->pixels == alone.pixels);
    }

    RenderPool pool(bytes, 1, {});
    pool.submit({req(0, 1.0f)});
    std::optional<RenderOutput> drawn;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!drawn && std::chrono::steady_clock::now() < deadline) {
        drawn = pool.poll();
        if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(drawn && !drawn->error);
    EXPECT_TRUE(drawn->pixels == alone.pixels);
    // The pool's parse and this one, with one reading each.
    while (parse_readings(bytes) != 2u && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(parse_readings(bytes), 2u);
    auto handles = std::move(pool).finish();
    while (prune_finished_jobs(handles) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(MupdfRendering, TextRequestsThroughTheRendererMatchTheTextReader) {
    const char* path = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf";
    if (!fs::exists(path)) GTEST_SKIP() << path << " is not installed";
    auto bytes = base::read_file(path);
    ASSERT_TRUE(bytes.has_value());
    base::SharedBytes shared(std::move(*bytes));

    PageRenderer renderer(shared, RenderConfig{});
    RasterRequest request;
    request.page = 1;
    request.kind = RequestKind::Text;
    RenderOutput out = renderer.render_page(request);
    ASSERT_FALSE(out.error.has_value()) << *out.error;
    ASSERT_TRUE(out.text);

    auto reader = TextReader::open(shared);
    ASSERT_TRUE(reader.has_value()) << reader.error();
    auto direct = reader->page_text(1);
    ASSERT_TRUE(direct.has_value() && direct->has_value());
    EXPECT_EQ(out.text->full_text(), (*direct)->full_text());
    EXPECT_NE(out.text->full_text().find("This section describes the"), std::string::npos);
}

// A parse that drew pages keeps them loaded, with their objects, fonts and pictures in
// the shared store, for the next drawing. Released, it holds none of that, and the same
// pages draw the same pixels again from the file.
TEST(MupdfRendering, AReleasedParseGivesUpItsPagesAndStoreEntriesAndDrawsTheSameAgain) {
    const char* path = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf";
    ASSERT_TRUE(fs::exists(path)) << "texlive-doc is installed by scripts/install-deps";
    auto data = base::read_file(path);
    ASSERT_TRUE(data);
    base::SharedBytes bytes(std::move(*data));
    RenderPool pool(bytes, 2, {});
    auto draw = [&pool](std::uint64_t pages, const std::function<void()>& meanwhile = {}) {
        std::vector<RasterRequest> wanted;
        for (std::uint64_t p = 0; p < pages; ++p) wanted.push_back(req(p, 0.5f));
        pool.submit(wanted);
        std::map<std::uint64_t, std::vector<std::uint8_t>> got;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (got.size() < wanted.size() && std::chrono::steady_clock::now() < deadline) {
            if (meanwhile) meanwhile();
            if (auto out = pool.poll()) {
                EXPECT_FALSE(out->error) << *out->error;
                got[out->request.page] = std::move(out->pixels);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        pool.submit({});
        return got;
    };
    auto held = [] { return static_cast<std::int64_t>(interpreter_live_bytes()); };
    // The parse itself (its cross-reference table and page tree) stays.
    ASSERT_EQ(draw(1).size(), 1u);
    release_parsed_state(bytes);
    const std::int64_t parsed = held();

    const auto first = draw(10);
    ASSERT_EQ(first.size(), 10u);
    EXPECT_GT(loaded_pages(bytes), 0u);
    const std::int64_t drawn = held();
    release_parsed_state(bytes);
    EXPECT_EQ(loaded_pages(bytes), 0u);
    const std::int64_t released = held();
    EXPECT_LT(released - parsed, (drawn - parsed) / 10)
        << "parsed " << parsed << ", drawn " << drawn << ", released " << released;

    const auto again = draw(10);
    ASSERT_EQ(again.size(), first.size());
    for (const auto& [page, pixels] : first) EXPECT_TRUE(again.at(page) == pixels) << "page " << page + 1;
    EXPECT_GT(loaded_pages(bytes), 0u);

    // Released again and again while the workers draw: a parse in use drops its state
    // when its user lets it go, and the pages come out the same.
    const auto meanwhile = draw(10, [&bytes] { release_parsed_state(bytes); });
    ASSERT_EQ(meanwhile.size(), first.size());
    for (const auto& [page, pixels] : first) EXPECT_TRUE(meanwhile.at(page) == pixels) << "page " << page + 1;
    auto handles = std::move(pool).finish();
    while (prune_finished_jobs(handles) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
