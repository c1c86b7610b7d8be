#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/testing/run_tool.hpp"

using namespace zantorel;
using namespace zantorel::content;
using namespace std::string_literals;
using cos::Document;
using cos::Object;
using geom::Matrix;
using geom::Rect;
using base::ByteVec;

namespace {

Object parse(std::string_view text) {
    cos::Lexer lex(text);
    auto o = lex.read_object();
    EXPECT_TRUE(o) << text;
    return o ? *o : Object();
}

// A document whose objects are given as text; object 2 is the catalog unless replaced.
Document make_doc(std::vector<std::pair<std::uint32_t, std::string>> objects) {
    Document doc = Document::create();
    doc.set_object(2, 0, parse("<< /Type /Catalog /Pages 1 0 R >>"));
    for (auto& [n, text] : objects) doc.set_object(n, 0, parse(text));
    return doc;
}

std::vector<std::uint32_t> numbers(const std::vector<PageRef>& pages) {
    std::vector<std::uint32_t> out;
    for (const PageRef& p : pages) out.push_back(p.id.number);
    return out;
}

// ---------------------------------------------------------------------------
// Page tree

TEST(ListPages, WalksTheTreeInDocumentOrderWithInheritance) {
    const Document doc = make_doc({
        {1, "<< /Type /Pages /Kids [3 0 R 4 0 R 7 0 R] /MediaBox [0 0 612 792] /Rotate 90 /Resources 20 0 R >>"},
        {3, "<< /Type /Page /Parent 1 0 R >>"},
        {4, "<< /Type /Pages /Kids [5 0 R 6 0 R] /CropBox [10 10 500 700] /Rotate 180 >>"},
        {5, "<< /Type /Page /MediaBox [0 0 100 100] >>"},
        {6, "<< /Type /Page /Rotate 0 /UserUnit 2 >>"},
        {7, "<< /Kids [] >>"},  // an empty inner node without Type
        {20, "<< /Font << >> >>"},
    });
    const auto pages = list_pages(doc);
    ASSERT_EQ(numbers(pages), (std::vector<std::uint32_t>{3, 5, 6}));

    const cos::Dictionary& p3 = pages[0].dict;
    EXPECT_EQ(*p3.get("Rotate"), Object::from_i64(90));
    EXPECT_EQ(*p3.get("Resources"), Object::reference(20, 0));  // inherited as it stands
    EXPECT_FALSE(p3.contains_key("CropBox"));
    EXPECT_EQ(*p3.get("Parent"), Object::reference(1, 0));  // the page's own entries stay

    const cos::Dictionary& p5 = pages[1].dict;
    EXPECT_EQ(read_box(p5.get("MediaBox"), doc), (Rect{0, 0, 100, 100}));  // its own wins
    EXPECT_EQ(read_box(p5.get("CropBox"), doc), (Rect{10, 10, 500, 700}));
    EXPECT_EQ(*p5.get("Rotate"), Object::from_i64(180));  // nearest ancestor

    const cos::Dictionary& p6 = pages[2].dict;
    EXPECT_EQ(*p6.get("Rotate"), Object::from_i64(0));
    EXPECT_EQ(page_user_unit(p6, doc), 2);
}

TEST(ListPages, SurvivesLoopsSharedKidsAndOddNodes) {
    // The root lists itself; page 3 is reached twice; 4 is a leaf without Type;
    // 5 has Kids but is a Page; 6 is not a dictionary; 9 is missing; a direct kid is skipped.
    const Document doc = make_doc({
        {1, "<< /Type /Pages /Kids [1 0 R 3 0 R 8 0 R 4 0 R 5 0 R 6 0 R 9 0 R << /Type /Page >>] >>"},
        {3, "<< /Type /Page >>"},
        {8, "<< /Type /Pages /Kids [3 0 R] /Rotate 270 >>"},
        {4, "<< /MediaBox [0 0 10 10] >>"},
        {5, "<< /Type /Page /Kids [3 0 R 4 0 R] >>"},
        {6, "[1 2 3]"},
    });
    const auto pages = list_pages(doc);
    EXPECT_EQ(numbers(pages), (std::vector<std::uint32_t>{3, 4, 5}));
    // Page 3 keeps what it inherited along the first path (no Rotate from 8).
    EXPECT_FALSE(pages[0].dict.contains_key("Rotate"));
}

TEST(ListPages, KidsByReferenceAndBrokenCatalogs) {
    const Document by_ref = make_doc({
        {1, "<< /Type /Pages /Kids 10 0 R >>"},
        {10, "[3 0 R]"},
        {3, "<< /Type /Page >>"},
    });
    EXPECT_EQ(numbers(list_pages(by_ref)), (std::vector<std::uint32_t>{3}));

    const std::string broken[] = {
        "<< /Type /Catalog >>",                 // no Pages
        "<< /Type /Catalog /Pages << >> >>",    // Pages not a reference
        "[1 0 R]",                              // not a dictionary
    };
    for (const std::string& catalog : broken)
        EXPECT_TRUE(list_pages(make_doc({{2, catalog}})).empty()) << catalog;
}

TEST(PageAt, PassesOverSubtreesByTheirCount) {
    // Two subtrees of two pages each, then one of three; the last node's Count is a name.
    const Document doc = make_doc({
        {1, "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 7 >>"},
        {4, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 2 >>"},
        {5, "<< /Type /Pages /Kids [12 0 R 13 0 R] /Count 2 >>"},
        {6, "<< /Type /Pages /Kids [14 0 R 15 0 R 16 0 R] /Count /x >>"},
        {10, "<< /Type /Page >>"}, {11, "<< /Type /Page >>"}, {12, "<< /Type /Page >>"},
        {13, "<< /Type /Page >>"}, {14, "<< /Type /Page >>"}, {15, "<< /Type /Page >>"},
        {16, "<< /Type /Page >>"},
    });
    const auto pages = list_pages(doc);
    ASSERT_EQ(pages.size(), 7u);
    for (std::uint64_t i = 0; i < pages.size(); ++i) EXPECT_EQ(page_at(doc, i)->id, pages[i].id) << i;
    EXPECT_FALSE(page_at(doc, 7));

    // A Count that is wrong moves the later pages, as viewers read them; a root
    // Count too small ends the document early.
    const Document lying = make_doc({
        {1, "<< /Type /Pages /Kids [4 0 R 12 0 R] /Count 2 >>"},
        {4, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 1 >>"},
        {10, "<< /Type /Page >>"}, {11, "<< /Type /Page >>"}, {12, "<< /Type /Page >>"},
    });
    EXPECT_EQ(list_pages(lying).size(), 3u);
    EXPECT_EQ(page_at(lying, 0)->id.number, 10u);
    EXPECT_EQ(page_at(lying, 1)->id.number, 12u);
    EXPECT_FALSE(page_at(lying, 2));
}

TEST(ListPages, DeepTreesDoNotRecurse) {
    // A chain of 100,000 inner nodes ending in one page.
    Document doc = Document::create();
    doc.set_object(2, 0, parse("<< /Type /Catalog /Pages 10 0 R >>"));
    const std::uint32_t depth = 100000;
    for (std::uint32_t n = 10; n < 10 + depth; ++n) {
        cos::Dictionary node;
        node.set("Type", Object::name("Pages"));
        node.set("Kids", Object::array({Object::reference(n + 1, 0)}));
        doc.set_object(n, 0, Object::from_dictionary(std::move(node)));
    }
    doc.set_object(10 + depth, 0, parse("<< /Type /Page >>"));
    EXPECT_EQ(numbers(list_pages(doc)), (std::vector<std::uint32_t>{10 + depth}));
}

// ---------------------------------------------------------------------------
// Boxes, rotation, user unit

TEST(PageGeometry, ReadBox) {
    const Document doc = make_doc({{30, "[0 0 300 400]"}, {31, "50"}});
    struct Case {
        std::string value;
        std::optional<Rect> expected;
    };
    const Case cases[] = {
        {"[0 0 612 792]", Rect{0, 0, 612, 792}},
        {"[612 792 0 0]", Rect{0, 0, 612, 792}},
        {"[0 0 (x) 612 792]", Rect{0, 0, 612, 792}},
        {"[0.5 -10 100.25 20]", Rect{0.5, -10, 100.25, 20}},
        {"[0 0 31 0 R 60]", Rect{0, 0, 50, 60}},  // elements resolved
        {"30 0 R", Rect{0, 0, 300, 400}},
        {"[0 0 612 792 5]", std::nullopt},
        {"[0 0 612]", std::nullopt},
        {"[0 0 1e999 5.0]", std::nullopt},  // not finite
        {"<< >>", std::nullopt},
        {"99 0 R", std::nullopt},
    };
    for (const Case& c : cases) {
        const Object value = parse(c.value);
        EXPECT_EQ(read_box(&value, doc), c.expected) << c.value;
    }
    EXPECT_FALSE(read_box(nullptr, doc));
}

TEST(PageGeometry, CropBoxRotationAndUserUnit) {
    const Document doc = make_doc({{40, "-90"}, {41, "3"}});
    struct Case {
        std::string page;
        Rect crop;
        int rotation;
        double unit;
    };
    const Case cases[] = {
        {"<< >>", {0, 0, 612, 792}, 0, 1},
        {"<< /MediaBox [0 0 200 300] /CropBox [10 20 150 250] >>", {10, 20, 150, 250}, 0, 1},
        {"<< /MediaBox [0 0 200 300] /CropBox [-10 -10 100 400] >>", {0, 0, 100, 300}, 0, 1},
        {"<< /MediaBox [0 0 200 300] /CropBox [500 500 600 600] >>", {0, 0, 200, 300}, 0, 1},  // outside
        {"<< /MediaBox [0 0 200 300] /CropBox [200 0 300 300] >>", {0, 0, 200, 300}, 0, 1},    // no area
        {"<< /MediaBox [0 0 1] /CropBox [1 2 3 4] >>", {1, 2, 3, 4}, 0, 1},                      // default media
        {"<< /Rotate -90 >>", {0, 0, 612, 792}, 270, 1},
        {"<< /Rotate 40 0 R >>", {0, 0, 612, 792}, 270, 1},
        {"<< /Rotate 45 >>", {0, 0, 612, 792}, 0, 1},
        {"<< /Rotate 100 >>", {0, 0, 612, 792}, 90, 1},
        {"<< /Rotate 450 >>", {0, 0, 612, 792}, 90, 1},
        {"<< /Rotate 180.0 >>", {0, 0, 612, 792}, 180, 1},
        {"<< /Rotate 90.5 >>", {0, 0, 612, 792}, 0, 1},
        {"<< /Rotate -9223372036854775808 >>", {0, 0, 612, 792}, 270, 1},  // -8 mod 360 = 352
        {"<< /Rotate /R90 >>", {0, 0, 612, 792}, 0, 1},
        {"<< /UserUnit 0.5 >>", {0, 0, 612, 792}, 0, 1},
        {"<< /UserUnit 100000 >>", {0, 0, 612, 792}, 0, 75000},
        {"<< /UserUnit 2.5 >>", {0, 0, 612, 792}, 0, 2.5},
        {"<< /UserUnit 41 0 R >>", {0, 0, 612, 792}, 0, 3},
        {"<< /UserUnit (2) >>", {0, 0, 612, 792}, 0, 1},
    };
    for (const Case& c : cases) {
        const Object page = parse(c.page);
        const cos::Dictionary& dict = *page.as_dictionary();
        EXPECT_EQ(page_crop_box(dict, doc), c.crop) << c.page;
        EXPECT_EQ(page_rotation(dict, doc), c.rotation) << c.page;
        EXPECT_EQ(page_user_unit(dict, doc), c.unit) << c.page;
    }
}

TEST(PageGeometry, UprightMatricesAndDisplaySize) {
    const Document doc = Document::create();
    const Rect box{10, 20, 110, 220};  // 100 wide, 200 high
    // Each rotation maps the upright lower-left corner to the page corner shown there
    // and keeps the box covered.
    struct Case {
        int rotation;
        geom::Point origin;  // page point shown at the upright lower-left corner
        double upright_w, upright_h;
    };
    const Case cases[] = {
        {0, {10, 20}, 100, 200},
        {90, {110, 20}, 200, 100},
        {180, {110, 220}, 100, 200},
        {270, {10, 220}, 200, 100},
    };
    for (const Case& c : cases) {
        const Matrix m = page_rotation_matrix(c.rotation, box);
        EXPECT_EQ(m.transform_point(0, 0), c.origin) << c.rotation;
        EXPECT_EQ(Rect({0, 0, c.upright_w, c.upright_h}).transform(m), box) << c.rotation;
    }

    const Object page = parse("<< /MediaBox [0 0 612 792] /Rotate 90 >>");
    EXPECT_EQ(page_display_size(*page.as_dictionary(), doc), (Size{792, 612}));

    const Object big = parse("<< /MediaBox [0 0 100 50] /UserUnit 2 /Rotate 270 >>");
    const cos::Dictionary& dict = *big.as_dictionary();
    EXPECT_EQ(page_display_size(dict, doc), (Size{100, 200}));
    const Matrix up = page_upright_matrix(dict, doc);
    // The displayed page is 100 x 200 points; its upright corners map onto the box in user units.
    EXPECT_EQ(Rect({0, 0, 100, 200}).transform(up), (Rect{0, 0, 100, 50}));
}

// ---------------------------------------------------------------------------
// Page content

TEST(PageContentLoading, JoinsContentStreamsInOrder) {
    Document doc = make_doc({
        {1, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] >>"},
        {3, "<< /Type /Page /Contents [10 0 R 11 0 R 12 0 R] >>"},
        {4, "<< /Type /Page /Contents 10 0 R >>"},
        {5, "<< /Type /Page >>"},
    });
    doc.set_object(10, 0, Object::stream(cos::Stream::make(cos::Dictionary(), std::string_view("q 1 0 0 1 5 5 cm"))));
    doc.set_object(11, 0, Object::stream(cos::Stream::new_flate(cos::Dictionary(), base::as_bytes("0 0 10 10 re f"))));
    doc.set_object(12, 0, Object::stream(cos::Stream::make(cos::Dictionary(), std::string_view("Q"))));
    const auto pages = list_pages(doc);
    ASSERT_EQ(pages.size(), 3u);

    auto joined = load_page_content(doc, pages[0].dict);
    ASSERT_TRUE(joined);
    EXPECT_EQ(base::to_string(joined->bytes), "q 1 0 0 1 5 5 cm\n0 0 10 10 re f\nQ\n");
    EXPECT_EQ(joined->stream_count(), 3u);
    const ParsedContent parsed = parse_content_from_vec(joined->bytes);
    EXPECT_EQ(parsed.operations.size(), 5u);
    EXPECT_EQ(parsed.skipped, 0u);

    auto single = load_page_content(doc, pages[1].dict);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->stream_count(), 1u);
    auto none = load_page_content(doc, pages[2].dict);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->stream_count(), 0u);
}

TEST(PageContentLoading, DamagedStreamFailsInsteadOfComingBackCutShort) {
    // The joined content is written back into the page after edits, so a stream whose
    // compressed data is cut off must not read as complete.
    Document doc = make_doc({
        {1, "<< /Type /Pages /Kids [3 0 R] >>"},
        {3, "<< /Type /Page /Contents 10 0 R >>"},
    });
    std::string ops;
    for (int i = 0; i < 200; ++i) ops += "0 0 " + std::to_string(i) + " 10 re f\n";
    cos::Stream whole = cos::Stream::new_flate(cos::Dictionary(), base::as_bytes(ops));
    const base::ByteView raw = whole.raw_data();
    cos::Stream cut = cos::Stream::make(whole.dict, raw.first(raw.size() / 2));
    ASSERT_TRUE(cut.decoded_data().has_value());  // the lenient reading gets a prefix
    doc.set_object(10, 0, Object::stream(std::move(cut)));
    const auto pages = list_pages(doc);
    ASSERT_EQ(pages.size(), 1u);
    auto joined = load_page_content(doc, pages[0].dict);
    ASSERT_FALSE(joined.has_value());
    EXPECT_EQ(joined.error().kind, cos::CosError::Kind::Decode);
}

// A small PDF file built from object texts (numbered from 1, object 1 the catalog).
std::string build_pdf(const std::vector<std::string>& objects) {
    std::string body = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (const std::string& obj : objects) {
        offsets.push_back(body.size());
        body += std::to_string(offsets.size()) + " 0 obj\n" + obj + "\nendobj\n";
    }
    const std::size_t xref = body.size();
    body += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        body += line;
    }
    body += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return body;
}

TEST(PageContentLoading, RepeatedStreamsStayWithinTheDecodeLimit) {
    // 300 references to a 1 MiB stream would join to 300 MiB; a read-only copy's
    // limit is 256 MiB.
    std::string refs;
    for (int i = 0; i < 300; ++i) refs += "4 0 R ";
    const std::string big(1 << 20, ' ');
    const std::string body = build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents [" + refs + "] >>",
        "<< /Length " + std::to_string(big.size()) + " >>\nstream\n" + big + "\nendstream",
    });
    auto doc = Document::load(base::SharedBytes::copy_of(body), std::nullopt, cos::kReadOnlyDecodeLimit);
    ASSERT_TRUE(doc) << doc.error().message();
    const auto pages = list_pages(*doc);
    ASSERT_EQ(pages.size(), 1u);
    auto content = load_page_content(*doc, pages[0].dict);
    ASSERT_FALSE(content);
    EXPECT_EQ(content.error().message(),
              "stream data could not be decoded: decoded output exceeds the limit of 268435456 bytes");
}

// ---------------------------------------------------------------------------
// Real files, checked against pdfinfo

std::string run(const std::string& command) {
    return zantorel::testing::run_tool(command, zantorel::testing::StandardError::Apart).output;
}

// Crop box and rotation of every page as pdfinfo -box reports them.
struct InfoPage {
    Rect crop;
    int rotation = 0;
};
std::vector<InfoPage> pdfinfo_pages(const std::string& path, std::size_t count) {
    const std::string info = run("pdfinfo -box -f 1 -l " + std::to_string(count) + " '" + path + "'");
    std::vector<InfoPage> pages(count);
    std::size_t pos = 0;
    while ((pos = info.find("Page ", pos)) != std::string::npos) {
        unsigned n = 0;
        char what[32] = {};
        double a = 0, b = 0, c = 0, d = 0;
        const char* line = info.c_str() + pos;
        pos += 5;
        if (std::sscanf(line, "Page %u %31s", &n, what) != 2 || n == 0 || n > count) continue;
        if (std::string(what) == "CropBox:" && std::sscanf(line, "Page %*u CropBox: %lf %lf %lf %lf", &a, &b, &c, &d) == 4)
            pages[n - 1].crop = {a, b, c, d};
        if (std::string(what) == "rot:") std::sscanf(line, "Page %*u rot: %d", &pages[n - 1].rotation);
    }
    return pages;
}

TEST(PageGeometry, AgreesWithPdfinfoOnAHandBuiltFile) {
    if (run("command -v pdfinfo").empty()) GTEST_SKIP() << "pdfinfo not installed";
    const std::string body = build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 8 0 R] /Count 6 /MediaBox [0 0 500 700] /Rotate 90 >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R 7 0 R] /Count 3 /CropBox [50 60 450 650] /Rotate -90 >>",
        "<< /Type /Page /Parent 4 0 R >>",
        "<< /Type /Page /Parent 4 0 R /MediaBox [100 100 300 300] /Rotate 180 >>",
        "<< /Type /Page /Parent 4 0 R /MediaBox [600 800 0 0] /CropBox 9 0 R /Rotate 450 >>",
        "<< /Type /Page /Parent 2 0 R /Rotate 0 /MediaBox [0 0 200 100] /UserUnit 2 >>",
        "[10 20 300 400]",
    });
    const auto dir = std::filesystem::temp_directory_path() / ("zt_pages_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "tree.pdf").string();
    ASSERT_TRUE(base::write_file_atomic(path, base::as_bytes(body)));

    auto doc = Document::open(base::SharedBytes::copy_of(body), std::nullopt);
    ASSERT_TRUE(doc) << doc.error().message();
    const auto pages = list_pages(*doc);
    ASSERT_EQ(numbers(pages), (std::vector<std::uint32_t>{3, 5, 6, 7, 8}));
    const auto expected = pdfinfo_pages(path, pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const Rect crop = page_crop_box(pages[i].dict, *doc);
        EXPECT_NEAR(crop.x0, expected[i].crop.x0, 0.01) << "page " << i + 1;
        EXPECT_NEAR(crop.y0, expected[i].crop.y0, 0.01) << "page " << i + 1;
        EXPECT_NEAR(crop.x1, expected[i].crop.x1, 0.01) << "page " << i + 1;
        EXPECT_NEAR(crop.y1, expected[i].crop.y1, 0.01) << "page " << i + 1;
        EXPECT_EQ(page_rotation(pages[i].dict, *doc), expected[i].rotation) << "page " << i + 1;
    }
    EXPECT_EQ(page_display_size(pages[4].dict, *doc), (Size{400, 200}));
    std::filesystem::remove_all(dir);
}

std::string read_text(const std::filesystem::path& path) {
    auto bytes = base::read_file(path);
    return bytes ? base::to_string(*bytes) : std::string();
}

TEST(WrittenContent, RendersLikeTheOriginal) {
    if (run("command -v pdftoppm").empty()) GTEST_SKIP() << "pdftoppm not installed";
    // Paths, colours, dashes, a clipped curve and inline images (raw and hex-encoded).
    const std::string original =
        "q 0.5 0 0 0.5 10 10 cm 1 0 0 RG 0 0.5 0 rg 4 w [6 3] 0 d\n"
        "10 10 m 180 20 l 150 150 170 30 100 180 c h B Q\n"
        "q 1 0 0 1 20 120 cm 0 0 80 60 re W n 0.2 g 0 0 40 40 re f 0.0 0 1 rg 40 20 60 60 re f Q\n"
        "q 60 0 0 30 120 150 cm BI /W 4 /H 2 /BPC 8 /CS /G ID \x00\x40\x80\xff\xff\x80\x40\x00 EI Q\n"
        "q 40 0 0 40 120 20 cm BI /W 2 /H 2 /BPC 8 /CS /RGB /F /AHx ID ff000000ff00 0000ffffffff> EI Q\n"
        "0.25 0.5 0.75 rg 150.125 100.5 m 190.0625 100.5 l 170 130.33333 l f\n"s;  // holds NUL bytes
    const ParsedContent parsed = parse_content(original);
    ASSERT_EQ(parsed.skipped, 0u);
    const ByteVec written_bytes = write_content(parsed.operations);
    const std::string written = base::to_string(written_bytes);
    ASSERT_NE(written, original);

    const auto dir = std::filesystem::temp_directory_path() / ("zt_render_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string images[2];
    int i = 0;
    for (const std::string& content : {original, written}) {
        const std::string body = build_pdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        });
        const auto pdf = dir / ("page" + std::to_string(i) + ".pdf");
        ASSERT_TRUE(base::write_file_atomic(pdf, base::as_bytes(body)));
        const auto out = dir / ("page" + std::to_string(i));
        run("pdftoppm -r 72 '" + pdf.string() + "' '" + out.string() + "' 2>&1");
        images[i] = read_text(out.string() + "-1.ppm");
        ++i;
    }
    ASSERT_FALSE(images[0].empty());
    // The image is not blank: the inline images and fills reached the page.
    EXPECT_NE(images[0].find('\x00'), std::string::npos);
    EXPECT_TRUE(images[0] == images[1]) << "the written content renders differently";
    std::filesystem::remove_all(dir);
}

TEST(PageGeometry, AgreesWithPdfinfoOnRealFiles) {
    if (run("command -v pdfinfo").empty()) GTEST_SKIP() << "pdfinfo not installed";
    const char* files[] = {
        "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf",
        "/usr/share/doc/texlive-doc/latex/tikz-kalender/tikz-kalender-example1.pdf",
        "/usr/share/doc/texlive-doc/latex/pgfplots/pgfplotstable.pdf",
        "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf",
    };
    int checked = 0;
    for (const char* path : files) {
        if (!std::filesystem::exists(path)) continue;
        auto bytes = base::read_file(path);
        ASSERT_TRUE(bytes);
        auto doc = Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
        ASSERT_TRUE(doc) << path << ": " << doc.error().message();
        const auto pages = list_pages(*doc);
        const std::string info = run(std::string("pdfinfo -box -f 1 -l 3 '") + path + "'");
        const auto count_at = info.find("Pages:");
        ASSERT_NE(count_at, std::string::npos);
        EXPECT_EQ(pages.size(), std::stoul(info.substr(count_at + 6))) << path;
        for (std::size_t i = 0; i < 3 && i < pages.size(); ++i) {
            const std::string key = "Page " + std::string(i < 9 ? "   " : "  ") + std::to_string(i + 1) + " CropBox: ";
            const auto at = info.find(key);
            ASSERT_NE(at, std::string::npos) << key;
            double x0, y0, x1, y1;
            ASSERT_EQ(std::sscanf(info.c_str() + at + key.size(), "%lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4);
            const Rect crop = page_crop_box(pages[i].dict, *doc);
            EXPECT_NEAR(crop.x0, x0, 0.01) << path;
            EXPECT_NEAR(crop.y0, y0, 0.01) << path;
            EXPECT_NEAR(crop.x1, x1, 0.01) << path;
            EXPECT_NEAR(crop.y1, y1, 0.01) << path;
            auto content = load_page_content(*doc, pages[i].dict);
            ASSERT_TRUE(content) << path;
            EXPECT_EQ(parse_content_from_vec(content->bytes).skipped, 0u) << path << " page " << i + 1;
        }
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no sample files";
}

}  // namespace
