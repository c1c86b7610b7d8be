// Added items checked with outside tools: qpdf, pdftoppm, pdftotext, mutool,
// pdffonts and hb-shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <sstream>

#include "edit_fixture.hpp"
#include "faces.hpp"
#include "outside_fixture.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/added_text.hpp"
#include "zantorel/edit/lib.hpp"

namespace zantorel::edit {
namespace {

using testing::dark_pixels;
using testing::differing_outside;
using testing::Grey;
using testing::read_file;
using testing::render;
using testing::run;
using testing::save_to;
using testing::TempDir;
using testing::tools_present;

constexpr const char* kXyguide = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf";

AddedText text_item(std::string text, geom::Rect rect, double size = 14) {
    AddedText t;
    t.text = std::move(text);
    t.rect = rect;
    t.size = size;
    return t;
}

class Outside : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tools_present()) GTEST_SKIP() << "qpdf, poppler-utils or mupdf-tools missing";
    }
    TempDir dir;
};

TEST_F(Outside, ATextItemOnARealPageAndItsRemoval) {
    if (!std::filesystem::exists(kXyguide)) GTEST_SKIP() << "texlive documentation missing";
    const std::string original = read_file(kXyguide);
    cos::Document doc = testing::open_bytes(original);
    ASSERT_TRUE(add_added_item(doc, 0, text_item("Checked outside", {72, 600, 300, 640})));
    const std::string added = save_to(dir, doc, "added.pdf");
    EXPECT_EQ(run("qpdf --check '" + added + "'").status, 0);

    // The word boxes lie in the item's box (pdftotext counts y from the top of 792).
    const std::string words = run("pdftotext -f 1 -l 1 -bbox '" + added + "' -").output;
    const std::size_t at = words.find(">Checked<");
    ASSERT_NE(at, std::string::npos);
    const std::string line = words.substr(words.rfind("<word", at), at - words.rfind("<word", at));
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x_min, &y_min,
                          &x_max, &y_max), 4);
    EXPECT_GE(x_min, 71.9);
    EXPECT_LE(x_max, 300);
    EXPECT_GE(792 - y_max, 600 - 4);
    EXPECT_LE(792 - y_min, 640 + 1);

    // Both renderers: identical outside the box, something drawn inside; after
    // the delete, identical to the original.
    const std::string source = dir.write("original.pdf", original);
    for (const std::string tool : {"pdftoppm", "mutool"}) {
        const Grey before = render(dir, source, 1, tool), after = render(dir, added, 1, tool);
        EXPECT_EQ(differing_outside(before, after, 36, (792 - 640) / 2.0, 150, (792 - 600) / 2.0), 0) << tool;
        EXPECT_GT(dark_pixels(after), dark_pixels(before)) << tool;
    }
    ASSERT_TRUE(delete_added_item(doc, 0, 0));
    const std::string deleted = save_to(dir, doc, "deleted.pdf");
    EXPECT_EQ(run("qpdf --check '" + deleted + "'").status, 0);
    for (const std::string tool : {"pdftoppm", "mutool"})
        EXPECT_EQ(render(dir, source, 1, tool).pixels, render(dir, deleted, 1, tool).pixels) << tool;

    // The file's own form: the two 12-byte wraps around the page's own content, and
    // the item's keys in their order.
    const std::string raw = read_file(added);
    EXPECT_NE(raw.find("<</ZTMark /Added/ZTAdded <</Kind /Text/Text (Checked outside)/Font /Helvetica/Size 14/Color "
                       "[0 0 0]/Align 0/Rect ["),
              std::string::npos);
    run("qpdf --qdf --object-streams=disable '" + added + "' '" + dir.file("qdf.pdf") + "'");
    const std::string qdf = read_file(dir.file("qdf.pdf"));
    EXPECT_NE(qdf.find("stream\nq %Zantorel\nendstream"), std::string::npos);
    EXPECT_NE(qdf.find("stream\nQ %Zantorel\nendstream"), std::string::npos);
    EXPECT_NE(qdf.find("/Contents [\n    "), std::string::npos);
}

// One page of qpdf's making with the given Contents shape, a shared inherited
// Resources, and the given content.
std::string page_file(const TempDir& dir, const std::string& page_extra, const std::string& content,
                      const std::string& contents) {
    const std::string pdf = testing::assemble_pdf(
        {{"<< /Type /Catalog /Pages 2 0 R >>"},
         {"<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources 4 0 R /MediaBox [0 0 300 300] >>"},
         {"<< /Type /Page /Parent 2 0 R " + contents + " " + page_extra + " >>"},
         {"<< /ProcSet [/PDF] >>"},
         {"<< >>", content},
         {"[5 0 R]"}});
    const std::string hand = dir.write("hand.pdf", pdf);
    run("qpdf --qdf --object-streams=disable '" + hand + "' '" + dir.file("page.pdf") + "'");
    return read_file(dir.file("page.pdf"));
}

TEST_F(Outside, ContentsShapesUnbalancedContentUserUnitAndRotation) {
    struct Case {
        std::string name, contents, content, page_extra;
    };
    const std::string square = "0 0 0 rg 10 10 40 40 re f";
    for (const Case& c : {
             Case{"reference", "/Contents 5 0 R", square, ""},
             Case{"array", "/Contents [5 0 R]", square, ""},
             Case{"reference to an array", "/Contents 6 0 R", square, ""},
             Case{"absent", "", "", ""},
             Case{"left open", "/Contents 5 0 R", "q 0.5 0 0 0.5 100 100 cm " + square, ""},
             Case{"surplus restore", "/Contents 5 0 R", "Q Q " + square, ""},
             Case{"user unit 2", "/Contents 5 0 R", square, "/UserUnit 2"},
             Case{"rotated", "/Contents 5 0 R", square, "/Rotate 90"},
         }) {
        const std::string bytes = page_file(dir, c.page_extra, c.content, c.contents);
        const std::string source = dir.write("source.pdf", bytes);
        cos::Document doc = testing::open_bytes(bytes);
        // 200 points wide and 40 high on the page as displayed, from (50, 200).
        ASSERT_TRUE(add_added_item(doc, 0, text_item("Shape", {50, 200, 250, 240}, 20))) << c.name;
        const std::string added = save_to(dir, doc, "shape.pdf");
        EXPECT_EQ(run("qpdf --check '" + added + "'").status, 0) << c.name;
        const std::string words = run("pdftotext -bbox '" + added + "' -").output;
        const std::size_t at = words.find(">Shape<");
        ASSERT_NE(at, std::string::npos) << c.name << words;
        const std::size_t start = words.rfind("<word", at);
        double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
        std::sscanf(words.c_str() + start, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x_min, &y_min,
                    &x_max, &y_max);
        // The readers draw the page in user space units: 2 points each with UserUnit 2.
        const double unit = c.page_extra == "/UserUnit 2" ? 0.5 : 1;
        EXPECT_NEAR(x_min, 50 * unit, 1.5) << c.name;
        EXPECT_LT(300 - y_min, 240 * unit + 1) << c.name;  // upright, inside the box
        EXPECT_GT(300 - y_max, 200 * unit - 1) << c.name;
        if (!c.content.empty()) {
            // Poppler stops drawing a page at its surplus restore; MuPDF draws on, as the wrapped page does.
            const std::string tool = c.name == "surplus restore" ? "mutool" : "pdftoppm";
            const Grey before = render(dir, source, 1, tool), after = render(dir, added, 1, tool);
            EXPECT_EQ(differing_outside(before, after, 50 * unit / 2, (300 - 240 * unit) / 2, 250 * unit / 2,
                                        (300 - 200 * unit) / 2),
                      0)
                << c.name;
        }
    }
}

TEST_F(Outside, AnItemSentBackLiesUnderThePage) {
    const std::string bytes = page_file(dir, "", "0 0 0 rg 0 0 300 300 re f", "/Contents 5 0 R");
    cos::Document doc = testing::open_bytes(bytes);
    AddedText white = text_item("Hidden", {50, 200, 250, 240}, 20);
    white.color = {1, 1, 1};
    ASSERT_TRUE(add_added_item(doc, 0, white));
    const Grey front = render(dir, save_to(dir, doc, "front.pdf"), 1);
    ASSERT_TRUE(set_added_item_behind(doc, 0, 0, true));
    const Grey back = render(dir, save_to(dir, doc, "back.pdf"), 1);
    EXPECT_EQ(back.pixels, render(dir, dir.write("black.pdf", bytes), 1).pixels);
    EXPECT_NE(front.pixels, back.pixels);
}

TEST_F(Outside, ThaiAndArabicItemsReadBackAsTheirTextWithShapedFonts) {
    if (!testing::build_has_faces() || !testing::has_tool("hb-shape")) GTEST_SKIP() << "faces or hb-shape missing";
    const std::string arabic = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 (123)";
    const std::string thai = "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E0A\u0E32\u0E27\u0E42\u0E25\u0E01";
    const std::string bytes = page_file(dir, "", "", "");
    cos::Document doc = testing::open_bytes(bytes);
    AddedText a = text_item(arabic, {20, 200, 280, 240});
    a.align = 2;
    ASSERT_TRUE(add_added_item(doc, 0, a));
    ASSERT_TRUE(add_added_item(doc, 0, text_item(thai, {20, 100, 280, 140})));
    const std::string file = save_to(dir, doc, "scripts.pdf");
    EXPECT_EQ(run("qpdf --check '" + file + "'").status, 0);
    // Two Type3 fonts, embedded, with Unicode maps; their resource names begin ZTAr.
    const std::string fonts = run("pdffonts '" + file + "'").output;
    std::size_t type3 = 0;
    for (std::size_t at = fonts.find("Type 3"); at != std::string::npos; at = fonts.find("Type 3", at + 1)) ++type3;
    EXPECT_EQ(type3, 2u) << fonts;
    EXPECT_NE(fonts.find("Custom           yes no  yes"), std::string::npos) << fonts;
    run("qpdf --qdf --object-streams=disable '" + file + "' '" + dir.file("qdf.pdf") + "'");
    EXPECT_NE(read_file(dir.file("qdf.pdf")).find("/ZTAr"), std::string::npos);
    // Both extractors read the words in their logical order.
    const std::string poppler = run("pdftotext '" + file + "' -").output;
    const std::string mupdf = run("mutool draw -q -F txt '" + file + "' 1").output;
    for (const std::string& text : {std::string("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"),
                                    std::string("123"), thai}) {
        EXPECT_NE(poppler.find(text), std::string::npos) << poppler;
        EXPECT_NE(mupdf.find(text), std::string::npos) << mupdf;
    }

    // The clusters' glyphs and advances are the shaper's on the same face.
    auto line = shape_added_text_line(a, "\u0645\u0631\u062D\u0628\u0627", true);
    ASSERT_TRUE(line);
    const auto& clusters = std::get<ShapedClusters>(line->segments.at(0));
    std::string ours;
    for (const fonts::ShapedCluster& c : clusters)
        for (const fonts::ClusterGlyph& g : c.glyphs) ours += std::to_string(g.glyph) + " ";
    const std::string reference =
        run("hb-shape --no-glyph-names --no-positions --no-clusters --direction=rtl "
            "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf '\u0645\u0631\u062D\u0628\u0627'")
            .output;
    std::string theirs;
    for (char ch : reference)
        if (std::isdigit(static_cast<unsigned char>(ch)))
            theirs += ch;
        else if (!theirs.empty() && theirs.back() != ' ')
            theirs += ' ';
    EXPECT_EQ(ours, theirs) << reference;
    const std::string advances = run("hb-shape --no-glyph-names --direction=rtl --no-clusters "
                                     "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf '\u0645\u0631\u062D\u0628\u0627'")
                                     .output;
    double total = 0;
    for (std::size_t at = advances.find('+'); at != std::string::npos; at = advances.find('+', at + 1))
        total += std::atof(advances.c_str() + at + 1);
    double our_total = 0;
    for (const fonts::ShapedCluster& c : clusters) our_total += c.advance;
    EXPECT_NEAR(our_total * 1000, total, 0.5) << advances;  // Noto's 1000 units per em
}

}  // namespace
}  // namespace zantorel::edit
