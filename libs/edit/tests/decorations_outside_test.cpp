// Page decorations checked with outside tools: qpdf --check, pdftotext's word boxes,
// and pdftoppm and mutool renders of the marked pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "edit_fixture.hpp"
#include "outside_fixture.hpp"
#include "zantorel/edit/decorations.hpp"
#include "zantorel/edit/lib.hpp"

namespace zantorel::edit {
namespace {

using namespace testing;  // the edit library's test helpers
using Pages = std::vector<std::uint64_t>;

constexpr const char* kXyguide = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf";

struct WordBox {
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// The box pdftotext gives the word on the page (y from the top), none when it is not there.
std::optional<WordBox> word_box(const std::string& pdf, int page, const std::string& word) {
    const std::string words =
        run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " -bbox '" + pdf + "' -").output;
    const std::size_t at = words.find(">" + word + "<");
    if (at == std::string::npos) return std::nullopt;
    WordBox b;
    if (std::sscanf(words.c_str() + words.rfind("<word", at), "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"",
                    &b.x_min, &b.y_min, &b.x_max, &b.y_max) != 4)
        return std::nullopt;
    return b;
}

class DecorationsOutside : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tools_present()) GTEST_SKIP() << "qpdf, poppler-utils or mupdf-tools missing";
        if (!std::filesystem::exists(kXyguide)) GTEST_SKIP() << "texlive documentation missing";
        original = read_file(kXyguide);
        source = dir.write("original.pdf", original);
    }
    TempDir dir;
    std::string original, source;
};

TEST_F(DecorationsOutside, HeaderAndFooterReadBackWhereTheyWereWritten) {
    cos::Document doc = testing::open_bytes(original);
    const std::uint64_t count = content::list_pages(doc).size();
    ASSERT_GE(count, 3u);
    HeaderFooter hf;
    hf.texts[0] = "Zantorel";
    hf.texts[4] = "Page <<1>> of <<n>>";
    hf.texts[5] = "<<Bates Number#6#41##>>";
    hf.start_number = 7;
    ASSERT_TRUE(apply_header_footer(doc, Pages{1, 2}, hf, false, CalendarDate{2026, 12, 27}));
    const std::string marked = save_to(dir, doc, "header.pdf");
    EXPECT_EQ(run("qpdf --check '" + marked + "'").status, 0);

    const double height = content::page_display_size(content::page_at(doc, 1)->dict, doc).height;
    const auto left = word_box(marked, 2, "Zantorel");
    ASSERT_TRUE(left);
    EXPECT_NEAR(left->x_min, 72, 1);
    EXPECT_LT(left->y_max, 36 + 8 + 3);  // the top line sits 0.8 size under the top margin
    const auto bates = word_box(marked, 3, "000042");  // the second listed page
    ASSERT_TRUE(bates);
    EXPECT_NEAR(height - bates->y_max, 36, 3);  // on the bottom margin
    const std::string footer = run("pdftotext -f 2 -l 2 '" + marked + "' -").output;
    EXPECT_NE(footer.find("Page 7 of " + std::to_string(count)), std::string::npos);
    EXPECT_FALSE(word_box(marked, 1, "Zantorel"));  // page 1 was not listed

    // Removing the decorations gives the original pixels back in both renderers.
    ASSERT_TRUE(remove_decorations(doc, Pages{1, 2}, DecorationKind::HeaderFooter));
    const std::string removed = save_to(dir, doc, "removed.pdf");
    for (const std::string tool : {"pdftoppm", "mutool"}) {
        EXPECT_NE(render(dir, source, 2, tool).pixels, render(dir, marked, 2, tool).pixels) << tool;
        EXPECT_EQ(render(dir, source, 2, tool).pixels, render(dir, removed, 2, tool).pixels) << tool;
    }
}

TEST_F(DecorationsOutside, WatermarkOverAndBackgroundUnderThePage) {
    cos::Document doc = testing::open_bytes(original);
    Watermark w;
    w.text = "DRAFT";
    w.color = {0, 0, 0};
    w.opacity = 1;
    w.rotation = 0;
    ASSERT_TRUE(apply_watermark(doc, Pages{0}, w, false));
    Background b;
    b.color = {0.5, 0.5, 0.5};
    ASSERT_TRUE(apply_background(doc, Pages{0}, b, false));
    const std::string marked = save_to(dir, doc, "marks.pdf");
    EXPECT_EQ(run("qpdf --check '" + marked + "'").status, 0);
    EXPECT_NE(run("pdftotext -f 1 -l 1 '" + marked + "' -").output.find("DRAFT"), std::string::npos);

    const content::Size size = content::page_display_size(content::page_at(doc, 0)->dict, doc);
    // The page's corners: grey from the background, white before; the centre: inked by the watermark.
    const PixelBox corner{1, 1, 6, 6};
    const PixelBox centre{size.width / 4 - 60, size.height / 4 - 20, size.width / 4 + 60, size.height / 4 + 20};
    for (const std::string tool : {"pdftoppm", "mutool"}) {
        const Grey before = render(dir, source, 1, tool), after = render(dir, marked, 1, tool);
        const auto at = [&](const Grey& g, int x, int y) {
            return static_cast<unsigned char>(g.pixels[static_cast<std::size_t>(y) * g.width + x]);
        };
        EXPECT_EQ(inked_pixels_in(before, corner), 0) << tool;
        EXPECT_NEAR(at(after, 3, 3), 128, 2) << tool;
        EXPECT_GT(inked_pixels_in(after, centre), inked_pixels_in(before, centre) + 20) << tool;
    }

    // Replacing the watermark keeps one; removing both gives the page back.
    w.text = "FINAL";
    ASSERT_TRUE(apply_watermark(doc, Pages{0}, w, true));
    const std::string replaced = save_to(dir, doc, "replaced.pdf");
    const std::string text = run("pdftotext -f 1 -l 1 '" + replaced + "' -").output;
    EXPECT_EQ(text.find("DRAFT"), std::string::npos);
    EXPECT_NE(text.find("FINAL"), std::string::npos);
    ASSERT_TRUE(remove_decorations(doc, Pages{0}, DecorationKind::Watermark));
    ASSERT_TRUE(remove_decorations(doc, Pages{0}, DecorationKind::Background));
    const std::string removed = save_to(dir, doc, "removed.pdf");
    EXPECT_EQ(run("qpdf --check '" + removed + "'").status, 0);
    for (const std::string tool : {"pdftoppm", "mutool"})
        EXPECT_EQ(render(dir, source, 1, tool).pixels, render(dir, removed, 1, tool).pixels) << tool;
}

TEST_F(DecorationsOutside, ATurnedPageGetsItsMarkUpright) {
    const std::string turned = dir.file("turned.pdf");
    ASSERT_EQ(run("qpdf --rotate=+90:1 '" + source + "' '" + turned + "'").status, 0);
    cos::Document doc = testing::open_bytes(read_file(turned));
    HeaderFooter hf;
    hf.texts[1] = "Upright";
    ASSERT_TRUE(apply_header_footer(doc, Pages{0}, hf, false, CalendarDate{}));
    const std::string marked = save_to(dir, doc, "turned-header.pdf");
    EXPECT_EQ(run("qpdf --check '" + marked + "'").status, 0);
    // pdftotext reads the page as displayed: the word is across the top, centred.
    const content::Size size = content::page_display_size(content::page_at(doc, 0)->dict, doc);
    ASSERT_GT(size.width, size.height);
    const auto box = word_box(marked, 1, "Upright");
    ASSERT_TRUE(box);
    EXPECT_NEAR((box->x_min + box->x_max) / 2, size.width / 2, 2);
    EXPECT_LT(box->y_max, 36 + 8 + 3);
    EXPECT_LT(box->y_max - box->y_min, 12);  // one line high: not turned
}

}  // namespace
}  // namespace zantorel::edit
