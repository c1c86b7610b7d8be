// Page text of real PDF files: small hand-written documents and a few manuals,
// checked against pdftotext and mutool (scripts/install-deps installs both).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "zantorel/base/utf8.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/render/search_fold.hpp"
#include "zantorel/render/search_text.hpp"
#include "zantorel/render/text_reader.hpp"
#include "zantorel/testing/run_tool.hpp"

using namespace zantorel;
using namespace zantorel::render;

namespace {

// A PDF of numbered objects; object 1 is the catalog, 2 the page tree.
class PdfBuilder {
public:
    int add(std::string body) {
        objects_.push_back(std::move(body));
        return static_cast<int>(objects_.size()) + 2;
    }
    static std::string stream(const std::string& data, const std::string& dict = "") {
        return "<< /Length " + std::to_string(data.size()) + " " + dict + " >>\nstream\n" + data + "\nendstream";
    }
    // A page of 300 x 200 points with the font F1 (Helvetica) and optionally F2 (a Type0 font).
    int page(const std::string& content, const std::string& extra = "", const std::string& resources = "") {
        if (!helv_) helv_ = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        int contents = add(stream(content));
        std::string fonts = "/F1 " + ref(helv_);
        if (type0_) fonts += " /F2 " + ref(type0_);
        int p = add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << " + fonts + " >> " +
                    resources + " >> /Contents " + ref(contents) + " " + extra + " >>");
        pages_.push_back(p);
        return p;
    }
    // A Type0 font with two-byte codes equal to the Unicode values of `chars`.
    void unicode_font(const std::u16string& chars, const std::string& ordering = "Identity") {
        std::ostringstream cmap;
        cmap << "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Z def "
                "1 begincodespacerange <0000> <FFFF> endcodespacerange "
             << chars.size() << " beginbfchar\n";
        char buf[32];
        for (char16_t c : chars) {
            std::snprintf(buf, sizeof buf, "<%04X> <%04X>\n", static_cast<unsigned>(c), static_cast<unsigned>(c));
            cmap << buf;
        }
        cmap << "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
        int tu = add(stream(cmap.str()));
        int desc = add("<< /Type /FontDescriptor /FontName /ZtSample /Flags 4 /FontBBox [0 -200 1000 800] "
                       "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>");
        int cid = add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ZtSample /CIDSystemInfo << /Registry "
                      "(Adobe) /Ordering (" + ordering + ") /Supplement 0 >> /FontDescriptor " + ref(desc) +
                      " /DW 1000 /CIDToGIDMap /Identity >>");
        type0_ = add("<< /Type /Font /Subtype /Type0 /BaseFont /ZtSample /Encoding /Identity-H /DescendantFonts [" +
                     ref(cid) + "] /ToUnicode " + ref(tu) + " >>");
    }
    std::string bytes() const {
        std::vector<std::string> all{"<< /Type /Catalog /Pages 2 0 R >>", ""};
        std::string kids;
        for (int p : pages_) kids += ref(p) + " ";
        all[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>";
        all.insert(all.end(), objects_.begin(), objects_.end());
        std::string out = "%PDF-1.7\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < all.size(); ++i) {
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + all[i] + "\nendobj\n";
        }
        std::size_t xref = out.size();
        out += "xref\n0 " + std::to_string(all.size() + 1) + "\n0000000000 65535 f \n";
        char buf[32];
        for (auto o : offsets) {
            std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", o);
            out += buf;
        }
        out += "trailer\n<< /Size " + std::to_string(all.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
               std::to_string(xref) + "\n%%EOF\n";
        return out;
    }
    static std::string ref(int n) { return std::to_string(n) + " 0 R"; }

private:
    std::vector<std::string> objects_;
    std::vector<int> pages_;
    int helv_ = 0;
    int type0_ = 0;
};

// Hex string of two-byte codes for a UTF-16 text.
std::string hex16(const std::u16string& s) {
    std::string out = "<";
    char buf[8];
    for (char16_t c : s) {
        std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
        out += buf;
    }
    return out + ">";
}

std::vector<std::string> page_texts(const std::string& pdf, const InterpreterSettings& settings = {}) {
    auto reader = TextReader::open(base::SharedBytes::copy_of(base::as_bytes(pdf)));
    EXPECT_TRUE(reader.has_value());
    std::vector<std::string> out;
    if (!reader) return out;
    for (std::uint64_t p = 0; p < reader->page_count(); ++p) {
        auto t = reader->page_text(p, settings);
        EXPECT_TRUE(t && *t) << "page " << p;
        out.push_back(t && *t ? (**t).full_text() : "");
    }
    auto beyond = reader->page_text(reader->page_count(), settings);
    EXPECT_TRUE(beyond && !*beyond);
    return out;
}

std::string run(const std::string& cmd) {
    return zantorel::testing::run_tool(cmd, zantorel::testing::StandardError::Apart).output;
}

bool have(const char* tool) { return zantorel::testing::have_tool(tool); }

// White-space separated words, without the directional embedding marks that
// pdftotext puts around right-to-left text.
std::vector<std::string> words(std::string s) {
    for (const char* mark : {"\u202A", "\u202B", "\u202C"})
        for (std::size_t at; (at = s.find(mark)) != std::string::npos;) s.erase(at, 3);
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Longest common subsequence of two word lists, relative to the longer one.
double agreement(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.empty() && b.empty()) return 1.0;
    std::vector<std::size_t> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j)
            cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
        std::swap(prev, cur);
    }
    return static_cast<double>(prev[b.size()]) / static_cast<double>(std::max(a.size(), b.size()));
}

// The text of a page (counted from 1) of an installed manual; none when the
// file is not installed or cannot be read (the latter also fails the test).
std::optional<PageText> manual_page(const char* file, int page) {
    auto bytes = base::read_file(file);
    if (!bytes) return std::nullopt;
    auto reader = TextReader::open(base::SharedBytes(std::move(*bytes)));
    EXPECT_TRUE(reader) << file;
    if (!reader) return std::nullopt;
    auto text = reader->page_text(static_cast<std::uint64_t>(page - 1));
    EXPECT_TRUE(text && *text) << file << " page " << page;
    if (!text || !*text) return std::nullopt;
    return std::move(**text);
}

std::filesystem::path write_temp(const std::string& name, const std::string& bytes) {
    auto dir = std::filesystem::temp_directory_path() / ("zt_text_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The text in Unicode's composed form (NFC): pdftotext writes an accent it reads over a
// letter as the letter and a combining mark.
std::string composed(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    EXPECT_TRUE(U_SUCCESS(status));
    if (!U_SUCCESS(status)) return text;
    std::string out;
    nfc->normalize(icu::UnicodeString::fromUTF8(text), status).toUTF8String(out);
    return out;
}

// The words of a text holding an accented Latin letter or a spacing accent, sorted.
std::vector<std::string> accented_words(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& w : words(text)) {
        bool accented = false;
        base::for_each_utf8(w, [&](char32_t c) {
            accented = accented || (c >= 0xC0 && c < 0x250 && c != 0xD7 && c != 0xF7) ||
                       std::u32string_view(U"\u00A8\u00B4\u00B8\u02C7\u02D8\u02D9\u02DA\u02DB\u02DC\u02DD").find(c) !=
                           std::u32string_view::npos;
        });
        if (accented) out.push_back(w);
    }
    std::ranges::sort(out);
    return out;
}

// The box pdftotext -bbox gives the first word of a page that reads `word` (trailing
// punctuation aside), x0 y0 x1 y1 from the top left; none when no word does.
std::optional<TextRect> pdftotext_word_box(const std::string& file, int page, const std::string& word) {
    const std::string out = run("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                                file + "' - 2>/dev/null");
    for (std::size_t at = 0; (at = out.find("<word ", at)) != std::string::npos;) {
        const std::size_t open = out.find('>', at), close = out.find("</word>", at);
        if (open == std::string::npos || close == std::string::npos) break;
        std::string text = composed(out.substr(open + 1, close - open - 1));
        while (!text.empty() && std::string_view(",.;:)").find(text.back()) != std::string_view::npos) text.pop_back();
        if (text == word) {
            TextRect box{};
            const char* names[] = {"xMin=\"", "yMin=\"", "xMax=\"", "yMax=\""};
            for (int i = 0; i < 4; ++i)
                box[i] = std::stof(out.substr(out.find(names[i], at) + std::strlen(names[i])));
            return box;
        }
        at = close;
    }
    return std::nullopt;
}

}  // namespace

TEST(TextPdf, MarkedContentAndRenderModes) {
    PdfBuilder b;
    // ActualText inside a text object, followed by more text on the line.
    b.page("BT /F1 12 Tf 20 150 Td (Xa) Tj /Span <</ActualText (ZZ)>> BDC (f) Tj (i) Tj EMC ( Yb) Tj "
           "0 -20 Td (next line) Tj ET");
    // UTF-16 ActualText over a copy drawn plainly again; an empty ActualText hides.
    b.page("BT /F1 12 Tf 20 150 Td (Xa) Tj /Span <</ActualText <FEFF0051>>> BDC (fi) Tj EMC ET "
           "BT /F1 12 Tf 20 150 Td (Xa) Tj (fi) Tj ET "
           "BT /F1 12 Tf 20 100 Td /Span <</ActualText ()>> BDC (hidden) Tj EMC (shown) Tj ET");
    // Invisible and clip-only text are read, fill and stroke gives one copy.
    b.page("BT /F1 12 Tf 3 Tr 20 150 Td (invisible) Tj 7 Tr 0 -20 Td (cliponly) Tj 2 Tr 0 -20 Td (both) Tj ET");
    auto texts = page_texts(b.bytes());
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "XaZZ Yb\nnext line");
    EXPECT_EQ(texts[1], "XaQ\nshown");
    EXPECT_EQ(texts[2], "invisible\ncliponly\nboth");
}

TEST(TextPdf, FormsAndAnnotationAppearances) {
    PdfBuilder b;
    int font = b.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string res = "/Resources << /Font << /F9 " + PdfBuilder::ref(font) + " >> >>";
    int form = b.add(PdfBuilder::stream("BT /F9 10 Tf 0 0 Td /Span <</ActualText (inform)>> BDC (xx) Tj EMC ET",
                                        "/Type /XObject /Subtype /Form /BBox [0 0 100 20] " + res));
    int ap = b.add(PdfBuilder::stream("BT /F9 10 Tf 2 5 Td (comment) Tj ET",
                                      "/Type /XObject /Subtype /Form /BBox [0 0 100 20] " + res));
    int ap2 = b.add(PdfBuilder::stream("BT /F9 10 Tf 2 5 Td (secret) Tj ET",
                                       "/Type /XObject /Subtype /Form /BBox [0 0 100 20] " + res));
    int ap3 = b.add(PdfBuilder::stream("BT /F9 10 Tf 2 5 Td (fieldvalue) Tj ET",
                                       "/Type /XObject /Subtype /Form /BBox [0 0 100 20] " + res));
    int a1 = b.add("<< /Type /Annot /Subtype /FreeText /Rect [20 60 120 80] /DA (/Helv 10 Tf) /AP << /N " +
                   PdfBuilder::ref(ap) + " >> >>");
    int a2 = b.add("<< /Type /Annot /Subtype /FreeText /F 2 /Rect [20 30 120 50] /DA (/Helv 10 Tf) /AP << /N " +
                   PdfBuilder::ref(ap2) + " >> >>");
    int a3 = b.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f) /Rect [20 5 120 25] /AP << /N " +
                   PdfBuilder::ref(ap3) + " >> >>");
    b.page("BT /F1 12 Tf 20 150 Td (page) Tj ET q 1 0 0 1 20 110 cm /Fm Do Q",
           "/Annots [" + PdfBuilder::ref(a1) + " " + PdfBuilder::ref(a2) + " " + PdfBuilder::ref(a3) + "]",
           "/XObject << /Fm " + PdfBuilder::ref(form) + " >>");
    auto texts = page_texts(b.bytes());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "page\ninform\ncomment\nfieldvalue");
    InterpreterSettings hidden;
    hidden.comments_hidden = true;
    EXPECT_EQ(page_texts(b.bytes(), hidden).at(0), "page\ninform\nfieldvalue");
}

TEST(TextPdf, LayoutsAgreeWithOutsideTools) {
    PdfBuilder b;
    b.unicode_font(u"\u05E9\u05DC\u05D5\u05DD\u05E2\u05D5\u05DC\u65E5\u672C\u8A9E\u306E\u6587\u5B57");
    // Two columns under a heading; the right column starts higher.
    std::string cols = "BT /F1 14 Tf 100 180 Td (Heading) Tj ET BT /F1 9 Tf ";
    for (int i = 0; i < 6; ++i)
        cols += "1 0 0 1 20 " + std::to_string(150 - 11 * i) + " Tm (left column line " + std::to_string(i) + ") Tj ";
    for (int i = 0; i < 6; ++i)
        cols += "1 0 0 1 160 " + std::to_string(156 - 11 * i) + " Tm (right column line " + std::to_string(i) +
                ") Tj ";
    cols += "ET";
    b.page(cols);
    // Hebrew drawn in visual order (leftmost glyph first), then Japanese without spaces.
    std::u16string shalom = u"\u05DD\u05D5\u05DC\u05E9", olam = u"\u05DD\u05DC\u05D5\u05E2";
    b.page("BT /F2 12 Tf 20 150 Td " + hex16(olam) + " Tj 12 0 Td " + hex16(u" ") + " Tj ET BT /F2 12 Tf 80 150 Td " +
           hex16(shalom) + " Tj ET BT /F2 12 Tf 20 120 Td " + hex16(u"\u65E5\u672C\u8A9E\u306E\u6587\u5B57") +
           " Tj ET");
    // A page turned by 90 degrees reads like the upright one.
    b.page("BT /F1 12 Tf 20 150 Td (turned page) Tj 0 -20 Td (second line) Tj ET", "/Rotate 90");
    std::string pdf = b.bytes();
    auto texts = page_texts(pdf);
    ASSERT_EQ(texts.size(), 3u);
    std::string expected_cols = "Heading";
    for (int i = 0; i < 6; ++i) expected_cols += "\nleft column line " + std::to_string(i);
    for (int i = 0; i < 6; ++i) expected_cols += "\nright column line " + std::to_string(i);
    EXPECT_EQ(texts[0], expected_cols);
    // The right-hand word is read first.
    EXPECT_EQ(texts[1], "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD\n\u65E5\u672C\u8A9E\u306E\u6587\u5B57");
    EXPECT_EQ(texts[2], "turned page\nsecond line");

    ASSERT_TRUE(have("pdftotext") && have("mutool")) << "pdftotext and mutool are needed (scripts/install-deps)";
    auto path = write_temp("layouts.pdf", pdf);
    for (int p = 1; p <= 3; ++p) {
        {
            auto theirs = run("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " " + path.string() +
                              " - 2>/dev/null");
            EXPECT_EQ(words(theirs), words(texts[p - 1])) << "pdftotext, page " << p;
        }
        if (p != 2) {  // mutool keeps right-to-left text in visual order
            auto theirs = run("mutool draw -F text -o - " + path.string() + " " + std::to_string(p) + " 2>/dev/null");
            EXPECT_EQ(words(theirs), words(texts[p - 1])) << "mutool, page " << p;
        }
    }
    std::filesystem::remove_all(path.parent_path());
}

// Text that other readers read and that used to be dropped or glued: filled with a
// tiling or a shading pattern, shown in the clipping render modes, set with gaps of
// 0.9 em inside one TJ, and words of three sizes placed one by one. mutool and
// pdftotext read each page as we do.
TEST(TextPdf, TextOthersReadIsRead) {
    // Words of 20, 9 and 14 pt in turn on one baseline, each placed a quarter of its own
    // size after the last (digits are all 0.556 em wide in Helvetica): the tallest word
    // must not hide the gaps of the small ones.
    std::string apart;
    double x = 20;
    const double sizes[] = {20, 9, 14};
    int turn = 0;
    for (std::string_view word : {"12", "345", "6", "7890", "12", "3", "45", "678"}) {
        const double size = sizes[turn++ % 3];
        apart += "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " 100 Td (" + std::string(word) +
                 ") Tj ET ";
        x += size * (0.556 * static_cast<double>(word.size()) + 0.25);
    }
    struct Case {
        const char* name;
        std::string content;
        const char* expected;
    } cases[] = {
        {"tiling pattern", "/Pattern cs /P0 scn BT /F1 12 Tf 20 150 Td (Look at this text!) Tj ET",
         "Look at this text!"},
        {"shading pattern", "/Pattern cs /P1 scn BT /F1 12 Tf 20 150 Td (Shaded words too) Tj ET", "Shaded words too"},
        {"clip modes",
         "q BT 4 Tr /F1 12 Tf 20 150 Td (fillclip) Tj ET 0 0 300 200 re f Q "
         "q BT 5 Tr /F1 12 Tf 20 130 Td (strokeclip) Tj ET 0 0 300 200 re f Q "
         "q BT 6 Tr /F1 12 Tf 20 110 Td (bothclip) Tj ET 0 0 300 200 re f Q "
         "q BT 7 Tr /F1 12 Tf 20 90 Td (onlyclip) Tj ET 0 0 300 200 re f Q",
         "fillclip\nstrokeclip\nbothclip\nonlyclip"},
        {"gaps of 0.9 em", "BT /F1 12 Tf 20 150 Td [(O)6(A)-918(O)6(B)-918(O)6(C)-918(u)] TJ ET", "OA OB OC u"},
        {"words of three sizes placed apart", apart, "12 345 6 7890 12 3 45 678"},
    };
    ASSERT_TRUE(have("pdftotext") && have("mutool")) << "pdftotext and mutool are needed (scripts/install-deps)";
    for (const Case& c : cases) {
        PdfBuilder b;
        const int tiling = b.add(PdfBuilder::stream("0 0 1 rg 0 0 2 2 re f",
                                                    "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 "
                                                    "/BBox [0 0 4 4] /XStep 4 /YStep 4 /Resources << >>"));
        const int shading = b.add("<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
                                  "/Coords [0 0 300 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] "
                                  "/C1 [0 0 1] /N 1 >> >> >>");
        b.page(c.content, "",
               "/Pattern << /P0 " + PdfBuilder::ref(tiling) + " /P1 " + PdfBuilder::ref(shading) + " >>");
        const std::string pdf = b.bytes();
        const auto texts = page_texts(pdf);
        ASSERT_EQ(texts.size(), 1u) << c.name;
        EXPECT_EQ(texts[0], c.expected) << c.name;
        const auto path = write_temp("others.pdf", pdf);
        const auto ours = words(texts[0]);
        EXPECT_EQ(ours, words(run("pdftotext " + path.string() + " - 2>/dev/null"))) << c.name << ", pdftotext";
        EXPECT_EQ(ours, words(run("mutool draw -F text -o - " + path.string() + " 2>/dev/null"))) << c.name << ", mutool";
        std::filesystem::remove_all(path.parent_path());
    }
}

// A TJ array holding an item other than a string or a number (an operator, a
// dictionary, an array, a name, true or null), on the page or in a form it draws: its
// strings read in order as pdftotext reads them, where mutool loses the whole array;
// the sound page after it reads as before.
TEST(TextPdf, StrayItemsInsideTextArraysArePassedOver) {
    const struct Case {
        const char* name;
        const char* item;
        bool in_form = false;
    } cases[] = {
        {"an operator", "Tc"},         {"an operator after a number", "-250 w"}, {"a dictionary", "<< /A [1 (x)] >>"},
        {"an array", "[1 2]"},         {"a name", "/Foo"},                       {"true and null", "true null"},
        {"BT and ET", "BT (Be) ET"},   {"an operator in a form", "Tc", true},
    };
    ASSERT_TRUE(have("pdftotext") && have("mutool") && have("qpdf"))
        << "pdftotext, mutool and qpdf are needed (scripts/install-deps)";
    for (const Case& c : cases) {
        PdfBuilder b;
        const std::string array = "[(Alpha) " + std::string(c.item) + " (Beta)] TJ";
        if (c.in_form) {
            const int font = b.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
            const std::string dict = "/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /F9 " +
                                     PdfBuilder::ref(font) + " >> >>";
            const int form = b.add(PdfBuilder::stream("BT /F9 12 Tf 0 5 Td " + array + " ET", dict));
            b.page("q 1 0 0 1 20 145 cm /Fm Do Q", "", "/XObject << /Fm " + PdfBuilder::ref(form) + " >>");
        } else {
            b.page("BT /F1 12 Tf 20 150 Td " + array + " ET");
        }
        b.page("BT /F1 12 Tf 20 150 Td [(Sound) -250 (page)] TJ ET");
        const std::string pdf = b.bytes();
        const auto path = write_temp("stray.pdf", pdf);
        const auto texts = page_texts(pdf);
        ASSERT_EQ(texts.size(), 2u) << c.name;
        const auto ours = words(texts[0]);
        EXPECT_FALSE(ours.empty()) << c.name;
        EXPECT_EQ(ours, words(run("pdftotext -l 1 " + path.string() + " - 2>/dev/null"))) << c.name << ", pdftotext";
        EXPECT_EQ(texts[1], "Sound page") << c.name;
        EXPECT_EQ(run("mutool draw -F text -o - " + path.string() + " 1 2>/dev/null").find("Alpha"), std::string::npos)
            << c.name << ": mutool reads the array, so the case no longer shows the fault";
        // Encrypted by qpdf, the mended content is read as it stands, not decrypted again.
        const auto encrypted = path.parent_path() / "encrypted.pdf";
        run("qpdf --encrypt '' owner 256 -- " + path.string() + " " + encrypted.string());
        const auto bytes = base::read_file(encrypted.string());
        ASSERT_TRUE(bytes) << c.name << ": qpdf encrypts the file";
        const auto read = page_texts(std::string(bytes->begin(), bytes->end()));
        ASSERT_EQ(read.size(), 2u) << c.name;
        EXPECT_EQ(words(read[0]), ours) << c.name << ", encrypted";
        std::filesystem::remove_all(path.parent_path());
    }
}

TEST(TextPdf, ManualsAgreeWithPdftotext) {
    if (!have("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    struct Sample {
        const char* file;
        int page;
    } samples[] = {
        {"/usr/share/doc/texlive-doc/bibtex/base/btxhak.pdf", 3},
        {"/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf", 100},
        {"/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf", 500},
        {"/usr/share/doc/texlive-doc/latex/spectralsequences/examples/ASS-S_3.pdf", 1},
    };
    int checked = 0;
    for (const auto& s : samples) {
        auto text = manual_page(s.file, s.page);
        if (!text) continue;
        auto theirs = run("pdftotext -f " + std::to_string(s.page) + " -l " + std::to_string(s.page) + " '" + s.file +
                          "' - 2>/dev/null");
        // pdftotext unfolds ligatures (fi); compare words after the same unfolding.
        auto unfold = [](std::string t) {
            const std::pair<std::string, std::string> ligs[] = {{"\uFB00", "ff"}, {"\uFB01", "fi"}, {"\uFB02", "fl"},
                                                                 {"\uFB03", "ffi"}, {"\uFB04", "ffl"}};
            for (const auto& [from, to] : ligs)
                for (std::size_t at; (at = t.find(from)) != std::string::npos;) t.replace(at, from.size(), to);
            return t;
        };
        double a = agreement(words(unfold(text->full_text())), words(unfold(theirs)));
        EXPECT_GT(a, 0.9) << s.file << " page " << s.page;
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no sample manuals installed";
}

// TeX's older fonts draw an accent as a glyph of its own, set over its letter: the page
// text reads the accented letter where pdftotext does, search finds the word, and the
// match's boxes cover its letters where pdftotext places them.
TEST(TextPdf, AccentsSetOverTheirLettersReadAsAccentedLetters) {
    ASSERT_TRUE(have("pdftotext")) << "pdftotext is needed (scripts/install-deps)";
    struct Sample {
        const char* file;
        int page;
        std::vector<std::string> words;  // searched for, each found with its letters' box
    } samples[] = {
        {"/usr/share/doc/texlive-doc/etex/base/etex_man.pdf", 1, {"für", "München"}},
        {"/usr/share/doc/texlive-doc/latex/picinpar/picinpar-de.pdf", 1, {"Lösung", "Schriftgröße"}},
        {"/usr/share/doc/texlive-doc/latex/coffeestains/coffeestains-fr.pdf", 1, {"café", "économisé"}},
        {"/usr/share/doc/texlive-doc/latex/ntgclass/briefdoc.pdf", 4, {"tweeën"}},
        {"/usr/share/doc/texlive-doc/latex/base/lamport-manual.pdf", 3, {"Schröder"}},
    };
    for (const auto& s : samples) {
        auto text = manual_page(s.file, s.page);
        ASSERT_TRUE(text) << s.file << " is not installed (scripts/install-deps)";
        const PageText& page = *text;
        const std::string theirs = composed(run("pdftotext -f " + std::to_string(s.page) + " -l " +
                                                std::to_string(s.page) + " '" + s.file + "' - 2>/dev/null"));
        EXPECT_EQ(accented_words(page.full_text()), accented_words(theirs)) << s.file << " page " << s.page;
        for (const std::string& w : s.words) {
            const auto found = page.find(w, true, true, 1);
            ASSERT_EQ(found.size(), 1u) << s.file << ": " << w;
            EXPECT_EQ(page.text_between(found[0].first, found[0].second), w) << s.file;
            std::vector<std::size_t> picked(found[0].second - found[0].first);
            std::iota(picked.begin(), picked.end(), found[0].first);
            EXPECT_EQ(page.selection_text(picked), w) << s.file;  // copied as read
            // The document search, kept apart from the page text, finds the word in any case.
            const SearchText search = search_text_of(page);
            const auto all = page.find_all(w, true, true);
            ASSERT_FALSE(all.empty()) << s.file << ": " << w;
            EXPECT_EQ(all[0], found[0]) << s.file << ": " << w;
            EXPECT_EQ(search.find_all(w, true, true), all) << s.file << ": " << w;
            EXPECT_EQ(search.find_all(search_fold(w), false, true), all) << s.file << ": " << w;
            const auto rects = page.range_rects(found[0].first, found[0].second);
            ASSERT_EQ(rects.size(), 1u) << s.file << ": " << w;
            const auto box = pdftotext_word_box(s.file, s.page, w);
            ASSERT_TRUE(box) << s.file << ": pdftotext -bbox reads no " << w;
            EXPECT_NEAR(rects[0][0], (*box)[0], 1.0) << s.file << ": " << w;
            EXPECT_NEAR(rects[0][2], (*box)[2], 1.0) << s.file << ": " << w;
            EXPECT_LT(std::max(rects[0][1], (*box)[1]), std::min(rects[0][3], (*box)[3])) << s.file << ": " << w;
        }
    }
}

// A Type 3 font drawn in device pixels (one glyph unit a 600-dpi pixel, shown at size
// 0.12) reads at the size its glyphs stand: TeX's kerns stay inside the words, a row's
// words stay one row, and each word is found by search where pdftotext places it. Its
// umlauts read as pdftotext reads them, though only their glyph names tell them.
TEST(TextPdf, Type3FontsInDevicePixelsReadWholeWordsInRows) {
    ASSERT_TRUE(have("pdftotext")) << "pdftotext is needed (scripts/install-deps)";
    const char* file = "/usr/share/doc/texlive-doc/latex/randbild/randbild.pdf";
    struct Case {
        int page;
        std::string row;                 // read as part of one line, as pdftotext reads it
        std::vector<std::string> words;  // searched for, each found with its letters' box
    } cases[] = {
        {1, "Paul Ebermann", {"Ebermann", "bequem", "Zusammenfassung"}},
        {2, "seinem Bild ein Koordinaten-Gitter", {"Koordinaten-Gitter"}},
        {3, "malen wir jetzt das Koordinatensystem.", {"Zusammenarbeit"}},
        {4, "Unser Koordinatengitter ist eine Spezialisierung von psgrid.", {"Koordinatengitter", "unbemerkbar"}},
        {5, "Zahlen auf die Zeilennummer einer Verwendung.", {"Symbols"}},
        // Umlauts whose glyph names number their codes ("GU" for 246, "H0" for 252) and
        // which no ToUnicode entry maps.
        {1, "zur Verfügung. Damit kann man", {"für", "gehört"}},
        {2, "Dabei können alle", {"können", "dafür"}},
    };
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    auto in_a_line = [](const std::vector<std::string>& all, const std::string& row) {
        return std::ranges::any_of(all, [&](const std::string& l) { return l.find(row) != std::string::npos; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        auto text = manual_page(file, c.page);
        ASSERT_TRUE(text) << file << " is not installed (scripts/install-deps)";
        const PageText& page = *text;
        const std::string theirs =
            run("pdftotext -f " + std::to_string(c.page) + " -l " + std::to_string(c.page) + " '" + file + "' - 2>/dev/null");
        ASSERT_TRUE(in_a_line(lines(theirs), c.row)) << c.row;
        EXPECT_TRUE(in_a_line(lines(page.full_text()), c.row)) << c.row << "\n" << page.full_text();
        const SearchText search = search_text_of(page);
        for (const std::string& w : c.words) {
            const auto found = page.find(w, true, true, 1);
            ASSERT_EQ(found.size(), 1u) << w;
            EXPECT_EQ(page.text_between(found[0].first, found[0].second), w);
            EXPECT_EQ(search.find_all(search_fold(w), false, true), page.find_all(w, true, true)) << w;
            const auto rects = page.range_rects(found[0].first, found[0].second);
            ASSERT_EQ(rects.size(), 1u) << w;
            const auto box = pdftotext_word_box(file, c.page, w);
            ASSERT_TRUE(box) << "pdftotext -bbox reads no " << w;
            EXPECT_NEAR(rects[0][0], (*box)[0], 1.0) << w;
            EXPECT_NEAR(rects[0][2], (*box)[2], 1.0) << w;
            // The letters' box stands over the baseline as pdftotext's does, of a letter's
            // height (pdftotext gives the bold headings boxes twice as tall).
            EXPECT_LT(std::max(rects[0][1], (*box)[1]), std::min(rects[0][3], (*box)[3])) << w;
            const float height = rects[0][3] - rects[0][1], theirs_height = (*box)[3] - (*box)[1];
            EXPECT_GT(height, 0.3f * theirs_height) << w;
            EXPECT_LT(height, 1.5f * theirs_height) << w;
        }
    }
}

// TeX sets "↦" as a bar of no width (the glyph "mapsto" of the Latin Modern and Computer
// Modern symbol fonts) with the arrow drawn over it from the same place. mutool gives the
// bar no character and pdftotext its code as a letter ("7→"): the page reads one "↦"
// over the arrow's box, found by search; an arrow drawn alone (pict2e p. 17's "pt→bp")
// reads as the arrow.
TEST(TextPdf, TeXsBarUnderAnArrowReadsAsOneMapsto) {
    ASSERT_TRUE(have("pdftotext")) << "pdftotext is needed (scripts/install-deps)";
    const std::string doc = "/usr/share/doc/texlive-doc/latex/";
    struct Case {
        std::string file;
        int page;
        std::string ours, theirs;  // a row as we read it, and as pdftotext does
        std::size_t mapstos;
    } cases[] = {
        {doc + "ms/count1to.pdf", 2, "\\count4 \u21A6 section = 2", "\\count4 7\u2192 section = 2", 1},
        {doc + "pict2e/pict2e.pdf", 5, "((0, 0) \u21A6 (0, 1))", "((0, 0) 7\u2192 (0, 1))", 1},
        {doc + "pict2e/pict2e.pdf", 6, "((0, 0) \u21A6 (0, 1))", "((0, 0) 7\u2192 (0, 1))", 1},
        {doc + "xcolor/xcolor.pdf", 24, "foo \u21A6 (c,m,y,k) \u21A6", "foo 7\u2192 (c, m, y, k) 7\u2192", 2},
        {doc + "pict2e/pict2e.pdf", 17, "(pt\u2192bp)", "(pt\u2192bp)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.page));
        auto text = manual_page(c.file.c_str(), c.page);
        ASSERT_TRUE(text) << c.file << " is not installed (scripts/install-deps)";
        const PageText& page = *text;
        const std::string theirs =
            run("pdftotext -f " + std::to_string(c.page) + " -l " + std::to_string(c.page) + " '" + c.file + "' - 2>/dev/null");
        ASSERT_NE(theirs.find(c.theirs), std::string::npos) << c.theirs;
        EXPECT_NE(page.full_text().find(c.ours), std::string::npos) << c.ours << "\n" << page.full_text();
        const auto found = page.find("\u21A6", true, true, 10);
        ASSERT_EQ(found.size(), c.mapstos);
        EXPECT_EQ(search_text_of(page).find_all(search_fold("\u21A6"), false, true), page.find_all("\u21A6", true, true));
        if (c.mapstos == 0) continue;
        const auto rects = page.range_rects(found[0].first, found[0].second);
        ASSERT_EQ(rects.size(), 1u);
        const auto box = pdftotext_word_box(c.file, c.page, "7\u2192");
        ASSERT_TRUE(box) << "pdftotext -bbox reads no 7\u2192";
        EXPECT_NEAR(rects[0][0], (*box)[0], 0.5);
        EXPECT_NEAR(rects[0][2], (*box)[2], 0.5);
    }
}

// randbild's bitmap fonts name their glyphs after their codes and carry a ToUnicode map
// made from those names, which gives "c" ("CR") a carriage return and "@" ("BS") a
// backspace; they set TeX's 8-bit text encoding, whose ligatures, quotes and dashes below
// 32 and "ß" at 255 no name or map gives text. pdftotext writes those codes as control
// characters or "ÿ", its words broken there; the page text reads the letters the codes
// draw, and the page's search finds each word whole, its box from where pdftotext's first
// piece of it starts to where its last ends.
TEST(TextPdf, Type3GlyphsNamedAfterTheirCodesReadAsTheLettersTheyDraw) {
    ASSERT_TRUE(have("pdftotext")) << "pdftotext is needed (scripts/install-deps)";
    const char* file = "/usr/share/doc/texlive-doc/latex/randbild/randbild.pdf";
    struct Case {
        int page;
        std::string word;
        std::string first, last;  // pdftotext's first and last piece of the word
        std::string theirs;       // pdftotext's line, its control characters as it writes them
    } cases[] = {
        {1, "ermöglicht", "ermögli", "ht", "Dieses Paket ermögli ht es"},
        {1, "Paul-Ebermann@gmx.de", "Paul-Ebermann\bgmx.de", "Paul-Ebermann\bgmx.de", "Paul-Ebermann\bgmx.de"},
        {2, "Grafik", "Gra\x1Ck", "Gra\x1Ck", "die Gra\x1Ck enthält."},
        {3, "Größe", "Gröÿe", "Gröÿe", "auf die Gröÿe"},
        {4, "betrifft", "betri\x1Bt", "betri\x1Bt", "Dies betri\x1Bt zunä hst"},
        {3, "„Rand-Absatz“", "\x12Rand-Absatz\x10", "\x12Rand-Absatz\x10", "einen \x12Rand-Absatz\x10 . . ."},
        {1, "–", "\x15", "\x15", "Pa kage \x15 Mini-Kurven"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + ": " + c.word);
        auto text = manual_page(file, c.page);
        ASSERT_TRUE(text) << file << " is not installed (scripts/install-deps)";
        const PageText& page = *text;
        const std::string theirs =
            run("pdftotext -f " + std::to_string(c.page) + " -l " + std::to_string(c.page) + " '" + file + "' - 2>/dev/null");
        ASSERT_NE(theirs.find(c.theirs), std::string::npos) << theirs;
        const auto found = page.find(c.word, true, true, 1);
        ASSERT_EQ(found.size(), 1u) << page.full_text();
        EXPECT_EQ(page.text_between(found[0].first, found[0].second), c.word);
        const SearchText search = search_text_of(page);
        EXPECT_EQ(search.find_all(search_fold(c.word), false, true), page.find_all(c.word, true, true));
        const auto rects = page.range_rects(found[0].first, found[0].second);
        ASSERT_EQ(rects.size(), 1u);
        const auto first = pdftotext_word_box(file, c.page, c.first), last = pdftotext_word_box(file, c.page, c.last);
        ASSERT_TRUE(first && last) << "pdftotext -bbox reads no " << c.first << " or " << c.last;
        EXPECT_NEAR(rects[0][0], (*first)[0], 1.0);
        EXPECT_NEAR(rects[0][2], (*last)[2], 1.0);
    }
}

// An accent drawn over the letter before or after it reads with it; one drawn beside a
// letter stays a character of its own, as pdftotext reads both.
TEST(TextPdf, OnlyAnAccentOverALetterMakesAnAccentedLetter) {
    ASSERT_TRUE(have("pdftotext")) << "pdftotext is needed (scripts/install-deps)";
    PdfBuilder b;
    // Code 200 names the spacing diaeresis (333 units wide in Helvetica, u 556).
    const int font = b.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding "
                           "/WinAnsiEncoding /Differences [200 /dieresis 201 /acute] >> >>");
    const int form = b.add(PdfBuilder::stream(
        "BT /F9 12 Tf 10 50 Td [(M\\310) 444 (unchen)] TJ "                     // the accent first, over the u
        "0 -20 Td [(Gr) (u) 445 (\\310) -111 (n caf) (e) 389 (\\311) -56] TJ "  // the letter first
        "0 -20 Td (M\\310unchen) Tj ET",                                          // the accent beside the u
        "/Type /XObject /Subtype /Form /BBox [0 0 280 70] /Resources << /Font << /F9 " + PdfBuilder::ref(font) +
            " >> >>"));
    b.page("q 1 0 0 1 10 100 cm /Fm Do Q", "", "/XObject << /Fm " + PdfBuilder::ref(form) + " >>");
    const std::string pdf = b.bytes();
    const auto texts = page_texts(pdf);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "M\u00FCnchen\nGr\u00FCn caf\u00E9\nM\u00A8unchen");
    const auto path = write_temp("accents.pdf", pdf);
    EXPECT_EQ(words(texts[0]), words(composed(run("pdftotext " + path.string() + " - 2>/dev/null"))));
    std::filesystem::remove_all(path.parent_path());
}

// Reading many pages lets the reader drop parsed objects no page holds any more; pages
// read again after that, and their fonts, read as the first time.
TEST(TextPdf, PagesReadAgainAfterManyOthersReadTheSame) {
    const char* file = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf";
    auto bytes = base::read_file(file);
    if (!bytes) GTEST_SKIP() << file << " is not installed";
    auto reader = TextReader::open(base::SharedBytes(std::move(*bytes)));
    ASSERT_TRUE(reader);
    constexpr std::uint64_t kPages = 80;
    std::map<std::uint64_t, std::string> first;
    for (std::uint64_t page = 0; page < kPages; ++page) {
        auto text = reader->page_text(page);
        ASSERT_TRUE(text && *text) << "page " << page + 1;
        if (page % 20 == 0) first[page] = (*text)->full_text();
    }
    for (const auto& [page, text] : first) {
        auto again = reader->page_text(page);
        ASSERT_TRUE(again && *again) << "page " << page + 1;
        EXPECT_FALSE(text.empty()) << "page " << page + 1;
        EXPECT_EQ((*again)->full_text(), text) << "page " << page + 1;
    }
}

TEST(TextPdf, LigatureGlyphsReadAsTheirLetters) {
    PdfBuilder b;
    // Codes 1-5 name the ligature glyphs ff, fi, fl, ffi and ffl, as TeX fonts do.
    int font = b.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding "
                     "/WinAnsiEncoding /Differences [1 /ff /fi /fl /ffi /ffl] >> >>");
    int form = b.add(PdfBuilder::stream(
        "BT /F9 12 Tf 0 40 Td (di\\001erent \\002le \\003ow o\\004ce ba\\005e) Tj "
        "0 -20 Td /Span <</ActualText <FEFFFB01>>> BDC (\\002) Tj EMC ( kept) Tj ET",
        "/Type /XObject /Subtype /Form /BBox [0 0 280 60] /Resources << /Font << /F9 " + PdfBuilder::ref(font) +
            " >> >>"));
    b.page("q 1 0 0 1 10 100 cm /Fm Do Q", "", "/XObject << /Fm " + PdfBuilder::ref(form) + " >>");
    auto reader = TextReader::open(base::SharedBytes::copy_of(base::as_bytes(b.bytes())));
    ASSERT_TRUE(reader);
    auto text = reader->page_text(0);
    ASSERT_TRUE(text && *text);
    const PageText& page = **text;
    // The actual-text replacement keeps its own characters.
    EXPECT_EQ(page.full_text(), "different file flow office baffle\n\uFB01 kept");

    // Each ligature stays one glyph: 26 codes drawn on the first line, 26 glyphs.
    std::size_t first_line = 0;
    while (first_line < page.lines.size() && page.lines[first_line] == 0) ++first_line;
    EXPECT_EQ(first_line, 26u);
    std::vector<std::string> joined;
    for (std::size_t i = 0; i < first_line; ++i)
        if (page.glyphs[i].text.size() > 1) joined.push_back(page.glyphs[i].text.str());
    EXPECT_EQ(joined, (std::vector<std::string>{"ff", "fi", "fl", "ffi", "ffl"}));

    struct Query {
        const char* text;
        bool case_sensitive, whole_words;
        std::size_t glyphs;  // glyphs that the match covers
    } queries[] = {
        {"file", false, false, 3}, {"file", true, true, 3},       {"FLOW", false, true, 3},
        {"office", true, false, 4}, {"Different", false, false, 8}, {"baffle", true, true, 4},
    };
    for (const auto& q : queries) {
        auto found = page.find_all(q.text, q.case_sensitive, q.whole_words);
        ASSERT_EQ(found.size(), 1u) << q.text;
        EXPECT_EQ(found[0].second - found[0].first, q.glyphs) << q.text;
        std::vector<std::size_t> picked;
        for (std::size_t i = found[0].first; i < found[0].second; ++i) picked.push_back(i);
        std::string copied = page.selection_text(picked);
        EXPECT_EQ(search_fold(copied), search_fold(q.text)) << q.text;
    }
    EXPECT_TRUE(page.find_all("\uFB01", true, false).size() == 1u);  // only the actual text
}

TEST(TextPdf, TexManualsReadLigaturesAndLeaders) {
    struct Sample {
        const char* file;
        int page;
        std::vector<std::string> words;  // found case-sensitively and not, and copied as written
        std::vector<std::string> lines;  // whole lines of the page text
    } samples[] = {
        {"/usr/share/doc/texlive-doc/latex/listings/listings.pdf", 6, {"file", "flexible", "different", "difficult"}, {}},
        {"/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf",
         8,
         {"Predefined", "Overview"},
         {"17.2 Nodes and Their Shapes . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . 223",
          "17.4 The Node Text . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . 232"}},
    };
    int checked = 0;
    for (const auto& s : samples) {
        auto text = manual_page(s.file, s.page);
        if (!text) continue;
        const PageText& page = *text;
        std::string full = page.full_text();
        for (const char* lig : {"\uFB00", "\uFB01", "\uFB02", "\uFB03", "\uFB04"})
            EXPECT_EQ(full.find(lig), std::string::npos) << s.file;
        for (const auto& w : s.words) {
            for (bool case_sensitive : {false, true}) {
                auto found = page.find(w, case_sensitive, true, 1);
                ASSERT_EQ(found.size(), 1u) << s.file << ": " << w;
                EXPECT_EQ(page.text_between(found[0].first, found[0].second), w) << s.file;
            }
        }
        std::istringstream in(full);
        std::vector<std::string> page_lines;
        for (std::string line; std::getline(in, line);) page_lines.push_back(line);
        for (const auto& line : s.lines)
            EXPECT_NE(std::find(page_lines.begin(), page_lines.end(), line), page_lines.end()) << s.file << ": " << line;
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no sample manuals installed";
}
