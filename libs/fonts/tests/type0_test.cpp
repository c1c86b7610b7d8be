#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

#include "sfnt_builder.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/fonts/type0.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zf = zantorel::fonts;
namespace cos = zantorel::cos;
using namespace zt_test;

namespace {

const cos::Object& object(const cos::Document& doc, cos::ObjectId id, std::vector<cos::ObjectRef>& keep) {
    keep.push_back(doc.get_object(id.number));
    return *keep.back();
}

std::vector<std::string> keys(const cos::Dictionary& d) {
    std::vector<std::string> out;
    for (auto& [k, v] : d) out.push_back(k);
    return out;
}

std::string stream_text(const cos::Object& o) {
    auto* s = o.as_stream();
    return s ? std::string(zantorel::base::as_chars(s->raw_data())) : std::string();
}

std::string text_of(const cos::Object& o) { return cos::serialize_object_text(o); }

// The objects of an embedded Type0 font, found from its resource entry.
struct Written {
    std::vector<cos::ObjectRef> keep;
    const cos::Dictionary* type0 = nullptr;
    const cos::Dictionary* cid_font = nullptr;
    const cos::Dictionary* descriptor = nullptr;
    const cos::Object* font_file = nullptr;
    const cos::Object* to_unicode = nullptr;
    const cos::Object* encoding = nullptr;
    const cos::Object* cid_to_gid = nullptr;

    Written(const cos::Document& doc, const cos::Dictionary& resources, const std::string& name) {
        auto ref = [&](const cos::Dictionary& d, std::string_view key) -> const cos::Object& {
            return object(doc, *d.get_reference(key), keep);
        };
        type0 = object(doc, *resources.get_reference(name), keep).as_dictionary();
        auto cid_id = *(*type0->get_array("DescendantFonts"))[0].as_reference();
        cid_font = object(doc, cid_id, keep).as_dictionary();
        descriptor = ref(*cid_font, "FontDescriptor").as_dictionary();
        font_file = descriptor->contains_key("FontFile2") ? &ref(*descriptor, "FontFile2") : &ref(*descriptor, "FontFile3");
        to_unicode = &ref(*type0, "ToUnicode");
        if (type0->get_reference("Encoding")) encoding = &ref(*type0, "Encoding");
        if (cid_font->contains_key("CIDToGIDMap")) cid_to_gid = &ref(*cid_font, "CIDToGIDMap");
    }
};

const std::string kHeader =
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n";
const std::string kCodespace = "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
const std::string kTrailer = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

// Writes every object of the document as one classic PDF file (test-side only).
std::string write_pdf(const cos::Document& doc) {
    std::string out = "%PDF-1.7\n";
    auto numbers = doc.object_numbers();
    std::uint32_t size = numbers.empty() ? 1 : numbers.back() + 1;
    std::vector<std::size_t> offsets(size, 0);
    for (auto n : numbers) {
        offsets[n] = out.size();
        out += std::to_string(n) + " 0 obj\n" + cos::serialize_object_text(*doc.get_object(n)) + "\nendobj\n";
    }
    std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(size) + "\n";
    char line[32];
    for (std::uint32_t n = 0; n < size; ++n) {
        if (offsets[n]) std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[n]);
        else std::snprintf(line, sizeof line, "%010u 65535 f \n", 0u);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root " + doc.catalog_id()->to_string() +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string run(const std::string& cmd) { return zantorel::testing::run_tool(cmd).output; }

using zantorel::testing::have_tool;

// The document with one page drawing the content with the fonts, as a file.
std::string one_page_pdf(cos::Document& doc, const cos::Dictionary& fonts, const std::string& drawn) {
    auto content = doc.add_object(cos::Object::stream(cos::Stream::make(cos::Dictionary{}, drawn)));
    cos::Dictionary resources;
    resources.set("Font", cos::Object::from_dictionary(fonts));
    cos::Dictionary page;
    page.set("Type", cos::Object::name("Page"));
    page.set("Parent", cos::Object::reference(1, 0));
    page.set("MediaBox", cos::Object::array({cos::Object::from_i64(0), cos::Object::from_i64(0),
                                            cos::Object::from_i64(612), cos::Object::from_i64(792)}));
    page.set("Resources", cos::Object::from_dictionary(resources));
    page.set("Contents", cos::Object::reference(*content));
    auto page_id = doc.add_dictionary(page);
    cos::Dictionary pages;
    pages.set("Type", cos::Object::name("Pages"));
    pages.set("Kids", cos::Object::array({cos::Object::reference(*page_id)}));
    pages.set("Count", cos::Object::from_i64(1));
    doc.set_object(1, 0, cos::Object::from_dictionary(pages));
    return write_pdf(doc);
}

// A one-page document showing a shaped row in an embedded font.
std::string page_with_text(const Bytes& font, const std::string& family, const std::string& text) {
    auto doc = cos::Document::create();
    auto row = zf::shape_text_row(font, text);
    EXPECT_TRUE(row) << row.error();
    cos::Dictionary fonts;
    auto name = zf::embed_type0_font(doc, fonts, font, family, zf::shaped_row_mappings(*row));
    EXPECT_TRUE(name) << name.error();
    return one_page_pdf(doc, fonts, zf::shaped_row_content(*name, *row, 24, 72, 700));
}

}  // namespace

TEST(Type0Font, TrueTypeObjectsAndCMaps) {
    auto doc = cos::Document::create();
    cos::Dictionary fonts;
    Bytes font = read_fixture("mini.ttf");
    std::vector<zf::GlyphMapping> glyphs = {{"A", 2}, {"fi", 6}, {"B", 3}, {"\xF0\x9F\x98\x80", 2}};
    auto name = zf::embed_type0_font(doc, fonts, font, "Zt Mini", glyphs);
    ASSERT_TRUE(name) << name.error();
    EXPECT_EQ(*name, "ZTFull0");
    Written w(doc, fonts, *name);
    EXPECT_EQ(keys(*w.type0), (std::vector<std::string>{"Type", "Subtype", "BaseFont", "Encoding", "DescendantFonts",
                                                        "ToUnicode"}));
    EXPECT_EQ(text_of(*w.type0->get("Encoding")), "/Identity-H");
    EXPECT_EQ(text_of(*w.type0->get("BaseFont")), "/ZtMini");
    EXPECT_EQ(keys(*w.cid_font), (std::vector<std::string>{"Type", "Subtype", "BaseFont", "CIDSystemInfo",
                                                           "FontDescriptor", "CIDToGIDMap", "W"}));
    EXPECT_EQ(text_of(*w.cid_font->get("Subtype")), "/CIDFontType2");
    EXPECT_EQ(text_of(*w.cid_font->get("CIDSystemInfo")), "<</Registry (Adobe)/Ordering (Identity)/Supplement 0>>");
    EXPECT_EQ(text_of(*w.cid_font->get("W")), "[1 [600 550 600 600]]");
    EXPECT_EQ(keys(*w.descriptor),
              (std::vector<std::string>{"Type", "FontName", "FontFamily", "Flags", "ItalicAngle", "Ascent", "Descent",
                                        "CapHeight", "StemV", "FontBBox", "FontFile2"}));
    EXPECT_EQ(text_of(*w.descriptor->get("FontFamily")), "(Zt Mini)");
    EXPECT_EQ(text_of(*w.descriptor->get("Ascent")), "800");
    EXPECT_EQ(text_of(*w.descriptor->get("Descent")), "-200");
    EXPECT_EQ(text_of(*w.descriptor->get("CapHeight")), "700");
    EXPECT_EQ(keys(w.font_file->as_stream()->dict), (std::vector<std::string>{"Length1", "ZTFullFont"}));
    EXPECT_EQ(w.font_file->as_stream()->raw_data().size(), font.size());
    EXPECT_TRUE(w.font_file->as_stream()->dict.get("Length1")->as_integer() == std::int64_t(font.size()));
    EXPECT_EQ(stream_text(*w.cid_to_gid), std::string("\0\0\0\2\0\6\0\3\0\2", 10));
    EXPECT_TRUE(w.cid_to_gid->as_stream()->dict.empty());
    EXPECT_EQ(stream_text(*w.to_unicode), kHeader + "/CMapName /ZTUnicode def\n/CMapType 2 def\n" + kCodespace +
                                              "4 beginbfchar\n<0001> <0041>\n<0002> <00660069>\n<0003> <0042>\n"
                                              "<0004> <D83DDE00>\nendbfchar\n" + kTrailer);
    EXPECT_EQ(w.encoding, nullptr);
}

TEST(Type0Font, CffObjectsAndCMaps) {
    auto doc = cos::Document::create();
    cos::Dictionary fonts;
    std::vector<zf::GlyphMapping> glyphs = {{"B", 3}, {"A", 2}, {"\xC3\x84", 2}};
    auto name = zf::embed_type0_font(doc, fonts, read_fixture("mini.otf"), "Zt Mini Cff", glyphs);
    ASSERT_TRUE(name) << name.error();
    Written w(doc, fonts, *name);
    EXPECT_EQ(text_of(*w.cid_font->get("Subtype")), "/CIDFontType0");
    EXPECT_FALSE(w.cid_font->contains_key("CIDToGIDMap"));
    EXPECT_EQ(text_of(*w.cid_font->get("W")), "[2 [600] 3 [600]]");
    EXPECT_TRUE(w.descriptor->contains_key("FontFile3"));
    EXPECT_EQ(keys(w.font_file->as_stream()->dict), (std::vector<std::string>{"Length1", "Subtype", "ZTFullFont"}));
    EXPECT_EQ(text_of(*w.font_file->as_stream()->dict.get("Subtype")), "/OpenType");
    ASSERT_NE(w.encoding, nullptr);
    EXPECT_EQ(stream_text(*w.encoding), kHeader + "/CMapName /ZTGlyphs def\n/CMapType 1 def\n" + kCodespace +
                                            "3 begincidchar\n<0001> 3\n<0002> 2\n<0003> 2\nendcidchar\n" + kTrailer);
    EXPECT_EQ(stream_text(*w.to_unicode), kHeader + "/CMapName /ZTUnicode def\n/CMapType 2 def\n" + kCodespace +
                                              "3 beginbfchar\n<0001> <0042>\n<0002> <0041>\n<0003> <00C4>\n"
                                              "endbfchar\n" + kTrailer);
}

TEST(Type0Font, BlocksLimitsAndRefusals) {
    Bytes font = read_fixture("mini.ttf");
    auto embed = [&](std::vector<zf::GlyphMapping> glyphs, std::string family = "Zt Mini",
                     const Bytes* bytes = nullptr) {
        auto doc = cos::Document::create();
        cos::Dictionary fonts;
        auto before = doc.next_object_number();
        auto r = zf::embed_type0_font(doc, fonts, bytes ? *bytes : font, family, glyphs);
        if (!r) {
            EXPECT_EQ(doc.next_object_number(), before);
            EXPECT_TRUE(fonts.empty());
            return r.error();
        }
        Written w(doc, fonts, *r);
        return "ok " + stream_text(*w.to_unicode);
    };
    std::vector<zf::GlyphMapping> many(250, {"A", 2});
    std::string cmap = embed(many);
    std::vector<std::string> openers;
    for (std::size_t at = cmap.find("beginbfchar"); at != std::string::npos; at = cmap.find("beginbfchar", at + 1))
        openers.push_back(cmap.substr(cmap.rfind('\n', at) + 1, at - cmap.rfind('\n', at) - 1 + 11));
    EXPECT_EQ(openers, (std::vector<std::string>{"100 beginbfchar", "100 beginbfchar", "50 beginbfchar"}));

    std::string full = embed(std::vector<zf::GlyphMapping>(65534, {"A", 2}));
    EXPECT_NE(full.find("<FFFE> <0041>\nendbfchar"), std::string::npos);
    EXPECT_EQ(embed(std::vector<zf::GlyphMapping>(65535, {"A", 2})), "shaped font mapping exceeds its budget");
    EXPECT_EQ(embed({{std::string(4096, 'x'), 2}}).substr(0, 2), "ok");
    EXPECT_EQ(embed({{std::string(4097, 'x'), 2}}), "shaped font mapping exceeds its budget");
    EXPECT_EQ(embed({{"A", 2}, {"?", 0}}), "font contains an unavailable shaped glyph");
    EXPECT_EQ(embed({{"A", 12}}), "font contains an unavailable shaped glyph");
    EXPECT_EQ(embed({{"A", 70000}}), "font glyph limit");
    EXPECT_EQ(embed({{"A", 2}}, "   "), "the font family name is invalid");
    EXPECT_EQ(embed({{"A", 2}}, std::string(129, 'a')), "the font family name is invalid");
    // Glyph checks come before the family name.
    EXPECT_EQ(embed({{"A", 0}}, "   "), "font contains an unavailable shaped glyph");
    auto f = SfntFile::parse(font);
    set16(*f.get("hmtx"), 4 * 2, 20000);  // advance of A: 20 em
    Bytes wide = f.build();
    EXPECT_EQ(embed({{"A", 2}}, "Zt", &wide), "font contains an invalid advance");
    auto g = SfntFile::parse(font);
    set16(*g.get("OS/2"), 8, 0x0002);
    Bytes restricted = g.build();
    EXPECT_EQ(embed({{"A", 2}}, "Zt", &restricted),
              "this font's embedding permissions prohibit editable outline embedding");
    EXPECT_EQ(embed({}).substr(0, 2), "ok");
}

TEST(Type0Font, FontFileSharedAndNamesCounted) {
    auto doc = cos::Document::create();
    cos::Dictionary fonts;
    Bytes font = read_fixture("mini.ttf");
    auto first = zf::embed_type0_font(doc, fonts, font, "My Font 2", std::vector<zf::GlyphMapping>{{"A", 2}});
    auto second = zf::embed_type0_font(doc, fonts, font, "My Font 2", std::vector<zf::GlyphMapping>{{"B", 3}});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, "ZTFull0");
    EXPECT_EQ(*second, "ZTFull1");
    Written a(doc, fonts, *first), b(doc, fonts, *second);
    EXPECT_EQ(a.descriptor->get_reference("FontFile2"), b.descriptor->get_reference("FontFile2"));
    EXPECT_EQ(text_of(*a.type0->get("BaseFont")), "/MyFont2");
    int font_files = 0;
    for (auto n : doc.object_numbers()) {
        auto o = doc.get_object(n);
        if (o->as_stream() && o->as_stream()->dict.contains_key("ZTFullFont")) ++font_files;
    }
    EXPECT_EQ(font_files, 1);
    EXPECT_NE(a.type0, b.type0);
}

TEST(Type0Font, FullFontMapsEveryCharacter) {
    auto doc = cos::Document::create();
    cos::Dictionary fonts;
    auto name = zf::embed_full_font(doc, fonts, read_fixture("mini.ttf"), "Zt Mini");
    ASSERT_TRUE(name) << name.error();
    Written w(doc, fonts, *name);
    EXPECT_NE(stream_text(*w.to_unicode).find("6 beginbfchar\n<0001> <0020>\n<0002> <0041>\n<0003> <0042>\n"
                                              "<0004> <0066>\n<0005> <0069>\n<0006> <25A1>\nendbfchar\n"),
              std::string::npos);
    EXPECT_EQ(text_of(*w.cid_font->get("W")), "[1 [250 600 600 300 250 700]]");
}

TEST(Type0Font, HexAndPredefinedCMapForms) {
    EXPECT_EQ(zf::utf16_hex("A\xF0\x9F\x98\x80\xC3\xA9"), "0041D83DDE0000E9");
    EXPECT_EQ(zf::utf16_hex(""), "");
    struct Case {
        std::string name;
        std::optional<zf::CodeForm> form;
    };
    std::vector<Case> cases = {
        {"UniJIS-UCS2-H", zf::CodeForm::Ucs2},   {"UniGB-UTF16-H", zf::CodeForm::Utf16Be},
        {"UniKS-UTF8-H", zf::CodeForm::Utf8},    {"UniCNS-UTF32-H", zf::CodeForm::Ucs4},
        {"UniJIS-UCS2-HW-H", zf::CodeForm::Ucs2}, {"UniJIS-UCS2-V", std::nullopt},
        {"Identity-H", std::nullopt},            {"Uni-H", std::nullopt},
        {"UniJIS-ucs2-H", std::nullopt},         {"Uni\xFF-UCS2-H", std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(zf::unicode_cmap_form(c.name), c.form) << c.name;
    auto box = zf::font_bbox_array(-100, -200, 1000, 900, 0.5);
    EXPECT_EQ(text_of(cos::Object::array(box)), "[-50 -100 500 450]");
}

TEST(Type0Font, OutsideToolsReadTheEmbeddedFont) {
    if (!have_tool("pdffonts") || !have_tool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
    struct Case {
        std::string font;
        std::string family;
        std::string text;
        std::string type;  // as pdffonts names it, with the encoding column
    };
    std::vector<Case> cases = {
        {std::string(ZT_TEST_DIR) + "/data/mini.ttf", "Zt Mini", "AfiB A", "CID TrueType      Identity-H"},
        {std::string(ZT_TEST_DIR) + "/data/mini.otf", "Zt Mini Cff", "BAfi", "CID Type 0C (OT)  Custom    "},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans", "Gr\xC3\xBC\xC3\x9F" "e, caf\xC3\xA9!",
         "CID TrueType      Identity-H"},
        {"/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf", "Noto Sans Thai",
         "\xE0\xB8\x81\xE0\xB8\xB3\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5",
         "CID TrueType      Identity-H"},
        {"/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf", "Noto Sans Hebrew",
         "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "CID TrueType      Identity-H"},
        {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", "Noto Sans Arabic",
         "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "CID TrueType      Identity-H"},
    };
    auto dir = std::filesystem::temp_directory_path() / ("zt_type0_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (auto& c : cases) {
        SCOPED_TRACE(c.font);
        auto bytes = zantorel::base::read_file(c.font);
        if (!bytes) continue;
        std::string pdf = page_with_text(*bytes, c.family, c.text);
        auto path = dir / (std::filesystem::path(c.font).stem().string() + ".pdf");
        ASSERT_TRUE(zantorel::base::write_file_atomic(path, zantorel::base::as_bytes(pdf)));
        std::string fonts = run("pdffonts " + path.string());
        std::string base = c.family;
        std::erase(base, ' ');
        EXPECT_NE(fonts.find(base), std::string::npos) << fonts;
        // Embedded, not subset, with a Unicode map.
        EXPECT_NE(fonts.find(c.type), std::string::npos) << fonts;
        EXPECT_NE(fonts.find(" yes no  yes "), std::string::npos) << fonts;
        std::string text = run("pdftotext -q " + path.string() + " -");
        // pdftotext marks a right-to-left line with an embedding (U+202B ... U+202C).
        for (std::string mark : {"\xE2\x80\xAB", "\xE2\x80\xAC"})
            for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.erase(at, mark.size());
        std::string line = text.substr(0, text.find('\n'));
        // A cluster's further glyphs carry no text, so pdftotext sees a gap after a
        // Thai cluster of several glyphs and puts a space there; the text is intact.
        if (c.family == "Noto Sans Thai") std::erase(line, ' ');
        EXPECT_EQ(line, c.text) << text;
        ASSERT_TRUE(have_tool("qpdf"));
        std::string check = run("qpdf --check " + path.string());
        EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    }
    if (!std::getenv("ZT_KEEP_TEST_OUTPUT")) std::filesystem::remove_all(dir);
}

namespace {

// The first and last rows of a binary PGM picture with a pixel darker than mid grey.
std::pair<double, double> inked_rows(const std::string& pgm) {
    std::istringstream in(pgm);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    const std::size_t start = static_cast<std::size_t>(in.tellg());
    std::optional<int> first, last;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (static_cast<unsigned char>(pgm[start + static_cast<std::size_t>(y * width + x)]) < 128) {
                if (!first) first = y;
                last = y;
            }
    return {first.value_or(-1), last.value_or(-1) + 1.0};
}

// The top and bottom of pdftotext -bbox's words, as rows of the pictures drawn at 100 dpi
// from 80 pixels down the page.
std::pair<double, double> word_rows(const std::string& html) {
    double top = 1e9, bottom = -1e9;
    for (std::size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0, &y0, &x1,
                        &y1) != 4)
            continue;
        top = std::min(top, y0);
        bottom = std::max(bottom, y1);
    }
    constexpr double kPixels = 100.0 / 72;
    return {top * kPixels - 80, bottom * kPixels - 80};
}

}  // namespace

// A face embedded as a subset of the characters of "Gr\u00FC\u00DFe, caf\u00E9!" (DejaVu
// Sans draws its accented letters from components; Inter is a CFF face) holds their
// glyphs only: the file is a small part of the face's, pdffonts lists it embedded and
// subset under a tagged name, pdftotext reads the text, each width is the whole face's,
// pdftoppm draws the page as it draws the same codes shown with the whole face, and the
// boxes pdftotext gives the words reach as high and as low as that ink, no further (the
// whole face's line heights would reach into the rows above and below).
TEST(Type0Font, ASubsetHoldsTheGlyphsOfItsCharactersOnly) {
    ASSERT_TRUE(have_tool("pdffonts") && have_tool("pdftotext") && have_tool("pdftoppm") && have_tool("qpdf"));
    struct Case {
        std::string path;
        std::string family;
        std::string type;  // as pdffonts names it, with the encoding and emb sub uni columns
        std::string text;
        std::u32string characters;
    };
    const std::string accented = "Gr\xC3\xBC\xC3\x9F" "e, caf\xC3\xA9!";
    const std::vector<Case> cases = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans",
         "CID TrueType      Identity-H       yes yes yes ", accented, U"Gr\u00FC\u00DFe, caf\u00E9!"},
        {"/usr/share/fonts/opentype/inter/Inter-Regular.otf", "Inter",
         "CID Type 0C (OT)  Custom           yes yes yes ", accented, U"Gr\u00FC\u00DFe, caf\u00E9!"},
        // Letters that all stand on the baseline: the box ends there too, not a reader's
        // default depth below it.
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans",
         "CID TrueType      Identity-H       yes yes yes ", "NmN", U"NmN"},
    };
    auto dir = std::filesystem::temp_directory_path() / ("zt_type0_subset_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.text);
        const std::string& text = c.text;
        const std::u32string& characters = c.characters;
        std::u32string distinct;
        for (char32_t ch : characters)
            if (distinct.find(ch) == std::u32string::npos) distinct.push_back(ch);
        // The text shown with code i + 1 for the i-th distinct character, as both fonts map them.
        std::string codes;
        for (char32_t ch : characters) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(distinct.find(ch) + 1));
            codes += hex;
        }
        auto drawn = [&](const std::string& resource) {
            return "BT /" + resource + " 24 Tf 72 700 Td <" + codes + "> Tj ET\n";
        };
        auto bytes = zantorel::base::read_file(c.path);
        ASSERT_TRUE(bytes);
        auto subset_doc = cos::Document::create();
        cos::Dictionary subset_fonts;
        auto subset = zf::embed_font_subset(subset_doc, subset_fonts, *bytes, c.family, characters);
        ASSERT_TRUE(subset) << subset.error();
        Written cut(subset_doc, subset_fonts, *subset);
        const std::string base_font = text_of(*cut.type0->get("BaseFont")).substr(1);
        std::string family = c.family;
        std::erase(family, ' ');
        EXPECT_EQ(base_font.substr(6), "+" + family);
        EXPECT_LT(cut.font_file->as_stream()->raw_data().size(), bytes->size() / 10);

        auto whole_doc = cos::Document::create();
        cos::Dictionary whole_fonts;
        std::vector<zf::GlyphMapping> mappings;
        for (char32_t d : distinct) {
            std::string letter;
            zantorel::base::append_utf8(letter, d);
            auto row = zf::shape_text_row(*bytes, letter);
            ASSERT_TRUE(row && row->glyphs.size() == 1);
            mappings.push_back({letter, row->glyphs[0].glyph});
        }
        auto whole = zf::embed_type0_font(whole_doc, whole_fonts, *bytes, c.family, mappings);
        ASSERT_TRUE(whole) << whole.error();
        // The widths /W gives (by code for TrueType, by glyph for CFF), as many and as wide.
        const auto widths = [](const cos::Dictionary& cid_font) {
            std::vector<double> out;
            for (const cos::Object& item : *cid_font.get("W")->as_array())
                if (const cos::Array* listed = item.as_array())
                    for (const cos::Object& width : *listed) out.push_back(width.as_f64().value_or(-1));
            std::ranges::sort(out);
            return out;
        };
        EXPECT_EQ(widths(*cut.cid_font), widths(*Written(whole_doc, whole_fonts, *whole).cid_font));
        EXPECT_EQ(widths(*cut.cid_font).size(), distinct.size());

        std::vector<std::string> pictures;
        for (auto [name, pdf] : {std::pair{"subset", one_page_pdf(subset_doc, subset_fonts, drawn(*subset))},
                                 std::pair{"whole", one_page_pdf(whole_doc, whole_fonts, drawn(*whole))}}) {
            const std::string file = (dir / (std::string(name) + ".pdf")).string();
            ASSERT_TRUE(zantorel::base::write_file_atomic(file, zantorel::base::as_bytes(pdf)));
            EXPECT_NE(run("qpdf --check " + file).find("No syntax or stream encoding errors"), std::string::npos);
            EXPECT_EQ(run("pdftotext -q " + file + " -").substr(0, text.size()), text) << name;
            run("pdftoppm -r 100 -gray -f 1 -l 1 -x 90 -y 80 -W 400 -H 70 " + file + " " + (dir / name).string());
            auto picture = zantorel::base::read_file(dir / (std::string(name) + "-1.pgm"));
            ASSERT_TRUE(picture) << name;
            pictures.emplace_back(picture->begin(), picture->end());
        }
        const std::string fonts = run("pdffonts " + (dir / "subset.pdf").string());
        EXPECT_NE(fonts.find(base_font + " "), std::string::npos) << fonts;
        EXPECT_NE(fonts.find(c.type), std::string::npos) << fonts;
        ASSERT_EQ(pictures[0].size(), pictures[1].size());
        EXPECT_EQ(pictures[0], pictures[1]);
        const auto [ink_top, ink_bottom] = inked_rows(pictures[0]);
        const auto [box_top, box_bottom] = word_rows(run("pdftotext -bbox " + (dir / "subset.pdf").string() + " -"));
        EXPECT_NEAR(box_top, ink_top, 1.5) << "rows from the crop's top";
        EXPECT_NEAR(box_bottom, ink_bottom, 1.5);
        EXPECT_LT(std::ranges::count(pictures[0], '\xFF'), static_cast<std::ptrdiff_t>(pictures[0].size() * 97 / 100))
            << "the text is drawn";
    }
    if (!std::getenv("ZT_KEEP_TEST_OUTPUT")) std::filesystem::remove_all(dir);
}
