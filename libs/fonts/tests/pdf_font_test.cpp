#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/fonts/pdf_font.hpp"

namespace zantorel::fonts {
namespace {

using cos::Dictionary;
using cos::Object;

class PageFont : public ::testing::Test {
protected:
    cos::Document doc = cos::Document::create();

    static Dictionary dict(std::string_view text) {
        cos::Lexer lexer(text);
        auto object = lexer.read_object();
        EXPECT_TRUE(object.has_value()) << text;
        if (!object || !object->as_dictionary()) return {};
        return *object->as_dictionary();
    }
    // A reference to a new stream holding the bytes.
    std::string stream(std::string_view data) {
        auto id = doc.add_object(Object::stream(cos::Stream::make(Dictionary{}, data)));
        return std::to_string(id->number) + " " + std::to_string(id->generation) + " R";
    }
    std::string object(std::string_view text) {
        cos::Lexer lexer(text);
        auto id = doc.add_object(*lexer.read_object());
        return std::to_string(id->number) + " " + std::to_string(id->generation) + " R";
    }
    PdfFont load(const std::string& text) { return PdfFont::load(doc, dict(text)); }
};

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    return std::vector<std::uint8_t>(values.begin(), values.end());
}

TEST_F(PageFont, FallbackFont) {
    auto f = PdfFont::helvetica();
    EXPECT_EQ(f.name, "Helvetica");
    EXPECT_EQ(f.unicode.by_encoding.size(), 95u);
    EXPECT_EQ(f.reverse.size(), 95u);
    EXPECT_EQ(f.standard_font, StandardFont::Helvetica);
    EXPECT_EQ(f.decode_text(base::as_bytes("Hi!")), "Hi!");
    EXPECT_EQ(f.encode_text(std::string_view("Hi")), bytes({'H', 'i'}));
    EXPECT_EQ(f.encode_text(std::string_view("H\xC3\xA9")), std::nullopt);
}

TEST_F(PageFont, SimpleFontBasics) {
    auto plain = load("<< /Type /Font /BaseFont /Foo >>");  // no Subtype: simple
    EXPECT_FALSE(plain.is_cid);
    EXPECT_EQ(plain.code_space.kind, CodeSpace::Kind::OneByte);
    EXPECT_EQ(plain.code_length, 1u);
    EXPECT_EQ(plain.name, "Foo");
    EXPECT_EQ(plain.standard_font, StandardFont::Helvetica);  // no Widths, no standard name

    struct FirstChar {
        const char* value;
        std::uint32_t expect;
    };
    for (auto c : {FirstChar{"-5", 0}, FirstChar{"1e12", 4294967295u}, FirstChar{"1000000000000", 4294967295u},
                   FirstChar{"32.7", 32}, FirstChar{"/X", 0}}) {
        EXPECT_EQ(load(std::string("<< /Subtype /Type1 /FirstChar ") + c.value + " >>").first_char, c.expect)
            << c.value;
    }

    auto w = load("<< /Subtype /TrueType /FirstChar 65 /Widths [500 (x) 700] /FontDescriptor << /MissingWidth 250 >> >>");
    EXPECT_DOUBLE_EQ(w.code_width(65), 0.5);
    EXPECT_DOUBLE_EQ(w.code_width(66), 0.0);
    EXPECT_DOUBLE_EQ(w.code_width(67), 0.7);
    EXPECT_DOUBLE_EQ(w.code_width(68), 0.25);
    EXPECT_DOUBLE_EQ(w.code_width(64), 0.25);
    EXPECT_FALSE(w.standard_font.has_value());  // a font with Widths never uses standard widths
    auto nodesc = load("<< /Subtype /TrueType /FirstChar 65 /Widths [500] >>");
    EXPECT_DOUBLE_EQ(nodesc.code_width(66), 0.0);

    // Widths through references, element by element.
    auto ref = load("<< /Subtype /Type1 /FirstChar 1 /Widths " + object("[" + object("300") + " 400]") + " >>");
    EXPECT_DOUBLE_EQ(ref.code_width(1), 0.3);
    EXPECT_DOUBLE_EQ(ref.code_width(2), 0.4);
}

TEST_F(PageFont, StandardWidthsServeFontsWithoutWidths) {
    auto f = load("<< /Subtype /TrueType /BaseFont /Times-Bold /FontDescriptor << /MissingWidth 333 >> >>");
    EXPECT_EQ(f.standard_font, StandardFont::TimesBold);
    EXPECT_DOUBLE_EQ(f.code_width(0x41), 0.722);  // A
    EXPECT_DOUBLE_EQ(f.code_width(0x20), 0.25);
    EXPECT_DOUBLE_EQ(f.code_width(0x81), 0.333);  // no standard width: MissingWidth
    EXPECT_DOUBLE_EQ(f.code_width(0x141), 0.333);
    auto plain = load("<< /Subtype /TrueType /BaseFont /Times-Bold >>");
    EXPECT_DOUBLE_EQ(plain.code_width(0x141), 0.0);
    auto courier = load("<< /BaseFont /ABCDEF+CourierNewPSMT /Widths [] >>");
    EXPECT_DOUBLE_EQ(courier.code_width(0x57), 0.6);
    auto type3 = load("<< /Subtype /Type3 /BaseFont /Helvetica >>");
    EXPECT_FALSE(type3.standard_font.has_value());
}

// Codes that Differences rename take the width of the glyph they name, not that of the
// glyph the font's own encoding has at the code.
TEST_F(PageFont, StandardWidthsOfRenamedCodesComeFromTheGlyphNames) {
    auto symbol = load("<< /Subtype /Type1 /BaseFont /Symbol /Encoding << /Differences [1 /degree /mu /plusminus "
                       "/Omega /nosuchglyph] >> >>");
    EXPECT_DOUBLE_EQ(symbol.code_width(1), 0.4);
    EXPECT_DOUBLE_EQ(symbol.code_width(2), 0.576);
    EXPECT_DOUBLE_EQ(symbol.code_width(3), 0.549);
    EXPECT_DOUBLE_EQ(symbol.code_width(4), 0.768);
    EXPECT_DOUBLE_EQ(symbol.code_width(5), 0.0);
    EXPECT_DOUBLE_EQ(symbol.code_width(0x61), 0.631);  // alpha, by the built-in encoding
    auto helvetica = load("<< /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [1 /bullet 65 /B] >> >>");
    EXPECT_DOUBLE_EQ(helvetica.code_width(1), 0.35);
    EXPECT_DOUBLE_EQ(helvetica.code_width(65), 0.667);
    EXPECT_DOUBLE_EQ(helvetica.code_width(66), 0.667);
    // Glyphs code page 1252 has no code for, as TeX's encodings name them (hyperref's
    // paper.pdf: its Helvetica-Oblique "fi" took no width, so "pdfinfo" read short).
    struct Named {
        const char* font;
        std::uint32_t code;
        double width;
    };
    const std::string latin = " /Encoding << /Differences [1 /dotaccent /fi /fl /Lslash /lslash /minus /dotlessi "
                              "/ogonek /nosuchglyph] >> >>";
    for (const Named& n : {Named{"Helvetica-Oblique", 1, 0.333}, Named{"Helvetica-Oblique", 2, 0.5},
                           Named{"Helvetica-Oblique", 3, 0.5}, Named{"Helvetica-Oblique", 4, 0.556},
                           Named{"Helvetica-Oblique", 5, 0.222}, Named{"Helvetica-Oblique", 6, 0.584},
                           Named{"Helvetica-Oblique", 7, 0.278}, Named{"Helvetica-Oblique", 8, 0.333},
                           Named{"Helvetica-Oblique", 9, 0.0}, Named{"Times-Roman", 2, 0.556}, Named{"Times-Roman", 6, 0.564},
                           Named{"Times-Italic", 2, 0.5}, Named{"Times-Italic", 5, 0.278}, Named{"Courier-Bold", 2, 0.6}})
        EXPECT_DOUBLE_EQ(load(std::string("<< /Subtype /Type1 /BaseFont /") + n.font + latin).code_width(n.code), n.width)
            << n.font << " " << n.code;
    auto dingbats = load("<< /Subtype /Type1 /BaseFont /ZapfDingbats /Encoding << /Differences [1 /a1] >> >>");
    EXPECT_DOUBLE_EQ(dingbats.code_width(1), 0.974);
    // Widths of its own win.
    auto own = load("<< /Subtype /Type1 /BaseFont /Symbol /FirstChar 1 /Widths [250] "
                    "/Encoding << /Differences [1 /degree] >> >>");
    EXPECT_DOUBLE_EQ(own.code_width(1), 0.25);
}

TEST_F(PageFont, Type3Metrics) {
    auto f = load("<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 0 /Widths [50] "
                  "/FontBBox [0 -20 80 90] >>");
    EXPECT_DOUBLE_EQ(f.code_width(0), 0.5);
    EXPECT_DOUBLE_EQ(f.ascent, 0.9);
    EXPECT_DOUBLE_EQ(f.descent, -0.2);
    EXPECT_FALSE(f.standard_font.has_value());
    auto small = load("<< /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 -20 80 90] >>");
    EXPECT_DOUBLE_EQ(small.ascent, 0.5);
    EXPECT_DOUBLE_EQ(small.descent, -0.1);
    // A matrix that turns glyph space upside down puts the box below the baseline.
    auto flipped = load("<< /Subtype /Type3 /FontMatrix [1 0 0 -1 0 0] /FontBBox [0 -5 75 75] >>");
    EXPECT_DOUBLE_EQ(flipped.ascent, 5.0);
    EXPECT_DOUBLE_EQ(flipped.descent, -75.0);
    auto bad = load("<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0] /FontBBox [0 -20 80 90] >>");
    EXPECT_DOUBLE_EQ(bad.scale, 0.001);
    EXPECT_DOUBLE_EQ(bad.ascent, 0.9);
    // Without Ascent in the descriptor the Type3 value stays; a descriptor name serves.
    auto named = load("<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 -20 80 90] "
                      "/FontDescriptor << /FontName /T3Font /Descent -300 >> >>");
    EXPECT_DOUBLE_EQ(named.ascent, 0.9);
    EXPECT_DOUBLE_EQ(named.descent, -0.3);
    EXPECT_EQ(named.name, "T3Font");
}

TEST_F(PageFont, Type3GlyphsInDevicePixelsGiveTheFontTheEmTheirHeightsShow) {
    // A bitmap font converted with one glyph unit a 600-dpi pixel and a FontBBox of 1000
    // pixels: its "a" and "x" stand 43 pixels high, its "b" 69 and its "p" reaches 19
    // below, about 96 pixels an em. The same glyphs in a matrix that makes their units
    // hundredths of an em, or a font whose glyphs declare no box, keep an em of 1.
    const std::string procs = "/CharProcs << /CP " + stream("50 0 3 0 45 43 d1 0 0 m f") + " /CQ " +
                              stream("% b\n55 0 3 0 50 69 d1") + " /DC " + stream("52 0 2 0 50 43 d1") + " /D4 " +
                              stream("55 0 3 -19 50 43 d1") + " >> /Encoding << /Differences [97 /CP /CQ 112 /D4 120 /DC] >>";
    const std::string coloured = "/CharProcs << /CP " + stream("50 0 d0") + " >> /Encoding << /Differences [97 /CP] >>";
    struct Case {
        std::string font;
        double em, ascent, descent;
    } cases[] = {
        {"/FontMatrix [1 0 0 -1 0 0] /FontBBox [0 0 1000 1000] " + procs, 43 / 0.45, 19, -69},
        {"/FontMatrix [0.0104 0 0 0.0104 0 0] /FontBBox [0 -20 80 90] " + procs, 1, 0.936, -0.208},
        {"/FontMatrix [1 0 0 -1 0 0] /FontBBox [0 0 1000 1000] " + coloured, 1, 0.5, -1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        const PdfFont f = load("<< /Subtype /Type3 " + c.font + " /FirstChar 97 /Widths [50 55] >>");
        EXPECT_NEAR(f.em, c.em, 1e-9);
        EXPECT_NEAR(f.ascent, c.ascent, 1e-9);
        EXPECT_NEAR(f.descent, c.descent, 1e-9);
        EXPECT_EQ(f.decode_text(base::as_bytes("ab")), "ab");
    }
}

TEST_F(PageFont, Type0Widths) {
    auto bare = load("<< /Subtype /Type0 >>");
    EXPECT_TRUE(bare.is_cid);
    EXPECT_EQ(bare.code_space.kind, CodeSpace::Kind::TwoByte);
    EXPECT_EQ(bare.code_length, 2u);
    EXPECT_DOUBLE_EQ(bare.code_width(1234), 1.0);

    auto f = load("<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [" +
                  object("<< /Subtype /CIDFontType2 /W [1 [500 600] 10 20 300 15 [900] 18 30 111] /DW 800 >>") +
                  "] >>");
    struct Case {
        std::uint32_t cid;
        double width;
    };
    for (auto c : {Case{1, 0.5}, Case{2, 0.6}, Case{10, 0.3}, Case{15, 0.9}, Case{20, 0.3}, Case{25, 0.111},
                   Case{3, 0.8}, Case{0, 0.8}, Case{31, 0.8}})
        EXPECT_DOUBLE_EQ(f.code_width(c.cid), c.width) << c.cid;

    auto skip = load("<< /Subtype /Type0 /DescendantFonts [<< /W [5 (x) [100] 7 [200]] >>] >>");
    // 5 (x) [100] is passed over as one triple; 7 [200] after it is read.
    EXPECT_EQ(skip.cid_widths, (std::unordered_map<std::uint32_t, double>{{7, 200.0}}));
    EXPECT_TRUE(skip.width_ranges.empty());
    auto top = load("<< /Subtype /Type0 /DescendantFonts [<< /W [4294967294 [1 2 3]] >>] >>");
    EXPECT_EQ(top.cid_widths.size(), 2u);
}

TEST_F(PageFont, EmbeddedEncodingCmap) {
    auto cmap = stream("begincodespacerange <8140> <9FFC> <00> <80> endcodespacerange\n"
                       "begincidrange <8140> <8150> 100 endcidrange begincidchar <41> 7 endcidchar");
    auto f = load("<< /Subtype /Type0 /Encoding " + cmap + " /DescendantFonts [<< /W [7 [250] 100 200 900] >>] >>");
    ASSERT_EQ(f.code_space.kind, CodeSpace::Kind::Ranges);
    EXPECT_EQ(f.code_space.ranges.front().byte_count, 1u);  // sorted by length
    EXPECT_EQ(f.code_length, 2u);
    auto codes = f.split_codes(bytes({0x41, 0x81, 0x40, 0xA0}));
    EXPECT_EQ(codes, (std::vector<CharCode>{{0x41, 1}, {0x8140, 2}, {0xA0, 1}}));
    EXPECT_DOUBLE_EQ(f.code_width(0x41), 0.25);    // CID 7
    EXPECT_DOUBLE_EQ(f.code_width(0x8145), 0.9);   // CID 105
    EXPECT_EQ(f.cid_of(0x42), 0u);                 // outside every range
    EXPECT_DOUBLE_EQ(f.code_width(0x42), 1.0);
    // A truncated two-byte code at the end keeps the bytes that are left.
    EXPECT_EQ(f.split_codes(bytes({0x85})), (std::vector<CharCode>{{0x85, 1}}));

    auto two = load("<< /Subtype /Type0 /Encoding /Identity-H >>");
    EXPECT_EQ(two.split_codes(bytes({0x00, 0x41, 0x42})), (std::vector<CharCode>{{0x41, 2}, {0x42, 1}}));
    auto three = load("<< /Subtype /Type0 /Encoding " + stream("begincodespacerange <000000> <FFFFFF> endcodespacerange") + " >>");
    EXPECT_EQ(three.code_length, 3u);
}

TEST_F(PageFont, DescriptorAndNameFlags) {
    struct Case {
        std::string descriptor;
        std::string base_font;
        bool bold, italic;
        double ascent, descent;
    };
    const Case cases[] = {
        {"/Flags 64", "F", false, true, 0.9, -0.25},
        {"/Flags -1", "F", false, false, 0.9, -0.25},
        {"/Flags 4294967296", "F", false, false, 0.9, -0.25},
        {"/Flags 262144", "F", true, false, 0.9, -0.25},
        {"/ItalicAngle -12", "F", false, true, 0.9, -0.25},
        {"/ItalicAngle 0.05", "F", false, false, 0.9, -0.25},
        {"/FontWeight 600", "F", true, false, 0.9, -0.25},
        {"/Ascent 2000 /Descent -900", "F", false, false, 1.5, -0.6},
        {"/Ascent 200 /Descent -20", "F", false, false, 0.9, -0.25},
        {"/Ascent 750 /Descent -210", "F", false, false, 0.75, -0.21},
        {"", "ABCDEF+Arial-BoldMT", true, false, 0.9, -0.25},
        {"", "Foo+Bar+Black", true, false, 0.9, -0.25},
        {"", "Times-Oblique", false, true, 0.9, -0.25},
        {"", "SomeSlanted", false, true, 0.9, -0.25},
    };
    for (const auto& c : cases) {
        auto f = load("<< /Subtype /TrueType /BaseFont /" + c.base_font + " /FontDescriptor << " + c.descriptor + " >> >>");
        EXPECT_EQ(f.bold, c.bold) << c.descriptor << c.base_font;
        EXPECT_EQ(f.italic, c.italic) << c.descriptor << c.base_font;
        EXPECT_DOUBLE_EQ(f.ascent, c.ascent) << c.descriptor;
        EXPECT_DOUBLE_EQ(f.descent, c.descent) << c.descriptor;
    }
    EXPECT_TRUE(load("<< /BaseFont /ABCDEF+Arial-BoldMT >>").subset);
    EXPECT_FALSE(load("<< /BaseFont /AbCDEF+Arial >>").subset);
    EXPECT_FALSE(load("<< /BaseFont /ABCDEF+ >>").subset);  // seven bytes only
    EXPECT_EQ(load("<< /BaseFont /Caf#C3#A9#FF >>").name, "Caf\xC3\xA9\xEF\xBF\xBD");
}

TEST_F(PageFont, SimpleEncodings) {
    auto helv = load("<< /Subtype /Type1 /BaseFont /Helvetica >>");
    EXPECT_EQ(helv.decode_text(bytes({0x27, 0x60, 0x41})), "\xE2\x80\x99\xE2\x80\x98" "A");
    auto win = load("<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    EXPECT_EQ(win.decode_text(bytes({0x27, 0x60, 0x80})), "'`\xE2\x82\xAC");
    auto mac = load("<< /Subtype /Type1 /Encoding << /BaseEncoding /MacRomanEncoding >> >>");
    EXPECT_EQ(mac.decode_text(bytes({0xDB})), "\xE2\x82\xAC");
    auto expert = load("<< /Subtype /Type1 /Encoding /MacExpertEncoding >>");
    EXPECT_EQ(expert.decode_text(bytes({0x41})), "");
    auto unknown = load("<< /Subtype /Type1 /Encoding /Bogus >>");
    EXPECT_EQ(unknown.decode_text(bytes({0x27})), "\xE2\x80\x99");

    auto symbol = load("<< /Subtype /Type1 /BaseFont /Symbol >>");
    EXPECT_TRUE(symbol.unicode.by_encoding.empty());
    auto symbol_dict = load("<< /Subtype /Type1 /BaseFont /Symbol /Encoding << /Differences [65 /alpha] >> >>");
    EXPECT_EQ(symbol_dict.decode_text(bytes({65})), "\xCE\xB1");
    auto symbol_uni = load("<< /Subtype /Type1 /BaseFont /Symbol /Encoding << /Differences [65 /uni03B1] >> >>");
    EXPECT_EQ(symbol_uni.decode_text(bytes({65})), "\xCE\xB1");
    auto zapf = load("<< /Subtype /Type1 /BaseFont /ZapfDingbats /Encoding /WinAnsiEncoding >>");
    EXPECT_EQ(zapf.decode_text(bytes({65})), "A");

    auto diff = load("<< /Subtype /Type1 /Encoding " +
                     object("<< /BaseEncoding /WinAnsiEncoding /Differences [65 /A /.notdef /C 200 /Euro] >>") + " >>");
    EXPECT_EQ(diff.decode_text(bytes({65, 66, 67, 200})), "AC\xE2\x82\xAC");
    EXPECT_FALSE(diff.reverse.contains(U'B'));
    EXPECT_EQ(diff.reverse.at(U'\u20AC'), 0x80u);  // the smaller of 0x80 and 200
    EXPECT_EQ(diff.decode_text(bytes({0x01, 0x02})), "");

    // ToUnicode wins over the encoding where it covers a code; the encoding serves the rest.
    auto both = load("<< /Subtype /TrueType /Encoding /WinAnsiEncoding /ToUnicode " +
                     stream("beginbfchar <41> <0042> <42> <00660069> endbfchar") + " >>");
    EXPECT_EQ(both.decode_text(bytes({0x41, 0x42, 0x43})), "BfiC");
    EXPECT_EQ(both.reverse.at(U'f'), 0x66u);    // 0x42 (two characters) never enters the map
    EXPECT_EQ(both.reverse.at(U'B'), 0x41u);    // B is drawn by 0x41; 0x42 now means fi
    EXPECT_EQ(both.reverse.at(U'C'), 0x43u);
    // dvips names the glyphs of its bitmap (Type 3) fonts after their codes; other
    // readers read such a code as its ASCII character, and so do we. Only there.
    const std::string numbered = " /Encoding << /Differences [45 /a45 /a46 97 /a97 /a98 /Bullet /a101 11 /a11] >> >>";
    auto bitmap = load("<< /Subtype /Type3" + numbered);
    EXPECT_EQ(bitmap.decode_text(bytes({97, 45, 98, 46, 99, 100, 11})), "a-b.");
    EXPECT_EQ(load("<< /Subtype /Type1" + numbered).decode_text(bytes({97, 45})), "");
    // A bitmap font in TeX's 8-bit encoding draws its accented letters from code 192
    // up where Latin-1 has them (a French page's "é", "è", "É"); where the two encodings
    // differ, such a font reads as TeX's (ß at 255 for Latin-1's ÿ, Œ at 215 for ×, and
    // its ligatures, quotes and dashes below 32); SS at 223 and the codes from 128 to
    // 191 stay without text.
    const std::string accented =
        " /Encoding << /Differences [69 /a69 201 /a201 215 /a215 223 /a223 232 /a232 /a233 255 /a255 161 /a161"
        " 28 /a28 21 /a21 16 /a16 /a17 /a18] >> >>";
    auto french = load("<< /Subtype /Type3" + accented);
    EXPECT_EQ(french.decode_text(bytes({201, 232, 233, 69, 255, 215, 223, 161})),
              "\xC3\x89\xC3\xA8\xC3\xA9" "E\xC3\x9F\xC5\x92");
    EXPECT_EQ(french.decode_text(bytes({28, 21, 18, 16, 17})), "fi\xE2\x80\x93\xE2\x80\x9E\xE2\x80\x9C\xE2\x80\x9D");
    // Without such a letter the font may be in TeX's 7-bit encoding, where those codes
    // draw other glyphs (œ at 28, a breve at 21): they stay without text.
    EXPECT_EQ(load("<< /Subtype /Type3 /Encoding << /Differences [69 /a69 28 /a28 21 /a21] >> >>")
                  .decode_text(bytes({69, 28, 21})),
              "E");
    // There code 21 reads as an en dash only where its glyph is drawn as one, a flat bar
    // under the x-height of the font's "x", not as the breve above it.
    const auto dash_drawn = [&](std::string_view box) {
        return load("<< /Subtype /Type3 /CharProcs << /a21 " + stream(std::string("66 0 ") + std::string(box) + " d1") +
                    " /a120 " + stream("40 0 0 0 40 62 d1") + " >> /Encoding << /Differences [21 /a21 120 /a120] >> >>")
            .decode_text(bytes({120, 21}));
    };
    EXPECT_EQ(dash_drawn("0 37 66 40"), "x\xE2\x80\x93");
    EXPECT_EQ(dash_drawn("0 70 66 73"), "x");
    EXPECT_EQ(load("<< /Subtype /Type1" + accented).decode_text(bytes({233})), "");
    // dvipdfm writes the code in hexadecimal ("x58" for 88): a name whose number is not
    // the code (x45 at 89, x41 at 41 as if decimal) stays without text.
    const std::string hex = " /Encoding << /Differences [41 /x41 45 /x2d /x2e 88 /x58 /x45 /x5a 120 /x] >> >>";
    EXPECT_EQ(load("<< /Subtype /Type3" + hex).decode_text(bytes({88, 45, 41, 89, 90, 46, 120})), "X-Z.x");
    EXPECT_EQ(load("<< /Subtype /Type1" + hex).decode_text(bytes({88, 45})), "");
    // A converter that renames a bitmap font's glyphs after their codes in two
    // characters (a capital counting 36s, then a digit or capital: "CP" for 97, "GU"
    // for 246) and writes a ToUnicode map from those names ("CR" as a carriage return,
    // "BS" as a backspace) leaves the codes to say the text; a name whose number is not
    // its code, and other ToUnicode text, stay as they were.
    const std::string renamed = " /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [64 /BS 93 /CL 97 /CP "
                                "/CQ /CR 100 /CP 246 /GU] >> /ToUnicode " +
                                stream("beginbfrange <40> <40> <0008> <5d> <5d> <2104> <63> <63> <000d> endbfrange") +
                                " >>";
    EXPECT_EQ(load("<< /Subtype /Type3" + renamed).decode_text(bytes({97, 98, 99, 64, 93, 246, 100})),
              "abc@\xE2\x84\x84\xC3\xB6");
    EXPECT_EQ(load("<< /Subtype /Type1" + renamed).decode_text(bytes({97, 99})), "\r");
    // A Type0 font has no encoding entries.
    auto cid = load("<< /Subtype /Type0 /Encoding /WinAnsiEncoding >>");
    EXPECT_TRUE(cid.unicode.by_encoding.empty());
    EXPECT_EQ(cid.decode_text(bytes({0x00, 0x41})), "");
}

TEST_F(PageFont, DrawingAndReverse) {
    auto subset = load("<< /Subtype /TrueType /BaseFont /ABCDEF+Foo /FirstChar 65 /Widths [0 500] "
                       "/Encoding /WinAnsiEncoding >>");
    EXPECT_FALSE(subset.code_draws_char(65, U'A'));
    EXPECT_TRUE(subset.code_draws_char(66, U'B'));
    EXPECT_FALSE(subset.code_draws_char(66, U'C'));
    EXPECT_FALSE(subset.code_draws_char(67, U'C'));  // has Widths, code outside them
    EXPECT_EQ(subset.encode_text(std::string_view("B")), bytes({66}));
    EXPECT_EQ(subset.encode_text(std::string_view("AB")), std::nullopt);

    auto full = load("<< /Subtype /TrueType /BaseFont /Foo /Encoding /WinAnsiEncoding >>");
    EXPECT_TRUE(full.code_draws_char(65, U'A'));
    auto subset_no_widths = load("<< /Subtype /TrueType /BaseFont /ABCDEF+Foo /Encoding /WinAnsiEncoding >>");
    EXPECT_FALSE(subset_no_widths.code_draws_char(65, U'A'));
    EXPECT_TRUE(subset_no_widths.reverse.empty());

    auto space = load("<< /Subtype /TrueType /FirstChar 32 /Widths [0] >>");
    EXPECT_TRUE(space.code_draws_char(32, U' '));

    EXPECT_TRUE(PdfFont::applies_word_spacing(32, 1));
    EXPECT_FALSE(PdfFont::applies_word_spacing(32, 2));
    EXPECT_FALSE(PdfFont::applies_word_spacing(33, 1));
}

TEST_F(PageFont, LegacyIndic) {
    const std::string devanagari = stream("beginbfchar <41> <0915> endbfchar");
    const std::string latin = stream("beginbfchar <41> <0041> endbfchar");
    const std::string run = stream("beginbfrange <41> <43> <0940> endbfrange");
    struct Case {
        std::string name;
        const std::string* cmap;
        bool expect;
    };
    const Case cases[] = {
        {"KrutiDev010", &devanagari, true}, {"ABCDEF+DevLys-010", &devanagari, true},
        {"AbCDEF+Foo", &devanagari, false}, {"APS-DV-Prakash", &run, true},
        {"DV-TTYogesh", &devanagari, true}, {"XDV-Font", &devanagari, false},
        {"Walkman-Chanakya", &latin, false}, {"Arial", &devanagari, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(load("<< /Subtype /TrueType /BaseFont /" + c.name + " /ToUnicode " + *c.cmap + " >>").legacy_indic,
                  c.expect)
            << c.name;
}

TEST_F(PageFont, EncodeText) {
    auto simple = load("<< /Subtype /Type1 /Encoding << /Differences [65 /A] >> /BaseFont /Symbol >>");
    EXPECT_EQ(simple.encode_text(std::string_view("AAB")), std::nullopt);
    EXPECT_EQ(simple.encode_text(std::string_view("")), bytes({}));
    auto simple2 = load("<< /Subtype /Type1 /Encoding << /Differences [65 /A /B] >> /BaseFont /Symbol >>");
    EXPECT_EQ(simple2.encode_text(std::string_view("AAB")), bytes({0x41, 0x41, 0x42}));

    const std::string w = object("[<< /W [1 94 500] >>]");
    auto cid = load("<< /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H /DescendantFonts " + w +
                    " /ToUnicode " + stream("beginbfrange <0001> <005E> <0020> endbfrange") + " >>");
    EXPECT_EQ(cid.encode_text(std::string_view("AB")), bytes({0x00, 0x22, 0x00, 0x23}));
    EXPECT_EQ(cid.encode_text(std::string_view("\x7F")), std::nullopt);  // 0x5F beyond the run
    auto cid_subset = load("<< /Subtype /Type0 /BaseFont /ABCDEF+Foo /Encoding /Identity-H "
                           "/DescendantFonts [<< /DW 500 >>] /ToUnicode " +
                           stream("beginbfrange <0001> <005E> <0020> endbfrange") + " >>");
    EXPECT_EQ(cid_subset.encode_text(std::string_view("A")), std::nullopt);

    auto astral = load("<< /Subtype /Type0 /Encoding /Identity-H /ToUnicode " +
                       stream("beginbfrange <0010> <0020> <D835DC00> endbfrange") + " >>");
    EXPECT_EQ(astral.encode_text(std::u32string_view(U"\U0001D401")), bytes({0x00, 0x11}));
    EXPECT_EQ(astral.encode_text(std::u32string_view(U"\U0001D430")), std::nullopt);  // beyond the run

    // A later single entry takes a code out of the run; the smaller of two codes wins.
    auto mixed = load("<< /Subtype /Type0 /Encoding /Identity-H /ToUnicode " +
                      stream("beginbfrange <0010> <0020> <0041> endbfrange beginbfchar <0011> <0058> <0005> <0043> "
                             "<0030> <0041> endbfchar") + " >>");
    EXPECT_EQ(mixed.encode_text(std::string_view("B")), std::nullopt);
    EXPECT_EQ(mixed.encode_text(std::string_view("CAX")), bytes({0x00, 0x05, 0x00, 0x10, 0x00, 0x11}));

    auto three = load("<< /Subtype /Type0 /Encoding " +
                      stream("begincodespacerange <000000> <FFFFFF> endcodespacerange") + " /ToUnicode " +
                      stream("beginbfchar <010203> <0041> endbfchar") + " >>");
    EXPECT_EQ(three.encode_text(std::string_view("AA")), bytes({1, 2, 3, 1, 2, 3}));

    // Codes that decode to U+FFFD are found inside a run.
    auto lone = load("<< /Subtype /Type0 /Encoding /Identity-H /ToUnicode " +
                     stream("beginbfrange <0001> <0009> <D7FE> endbfrange") + " >>");
    EXPECT_EQ(lone.encode_text(std::u32string_view(U"\uFFFD")), bytes({0x00, 0x03}));
}

TEST_F(PageFont, LigatureGlyphsReadAsLettersAndWriteLettersTheFontLacks) {
    // TeX's encoding of ligatures; a subset draws f only inside its ligature glyphs.
    std::string widths;
    for (int code = 11; code <= 105; ++code)
        widths += (code <= 15 || code == 100 || code == 101 || code == 105) ? "500 " : "0 ";
    const std::string encoding = " /Encoding << /Differences [11 /ff /fi /fl /ffi /ffl 100 /d /e 105 /i] >>";
    auto subset = load("<< /Subtype /Type1 /BaseFont /ABCDEF+CMR10 /FirstChar 11 /Widths [" + widths + "]" +
                       encoding + " >>");
    EXPECT_EQ(subset.decode_text(bytes({100, 105, 11, 101, 14})), "diffeffi");
    EXPECT_EQ(subset.code_text(13), U"fl");
    EXPECT_EQ(subset.unicode.lookup(13), U"\uFB02");  // the map keeps what the encoding says
    struct Case {
        std::u32string text;
        std::optional<std::vector<std::uint8_t>> bytes;
    };
    const Case cases[] = {
        {U"diffe", bytes({100, 105, 11, 101})},
        {U"ffi", bytes({14})},                     // the longest ligature that fits
        {U"fie", bytes({12, 101})},
        {U"di\uFB03", bytes({100, 105, 14})},    // a ligature character written as its letters
        {U"f", std::nullopt},                      // no ligature holds a lone f
        {U"dice", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(subset.encode_text(std::u32string_view(c.text)), c.bytes) << utf32_to_utf8(c.text);

    // Where in the letters such a glyph stands, its code and how many letters it draws.
    struct At {
        std::u32string_view text;
        std::size_t at;
        std::optional<std::pair<std::uint32_t, std::size_t>> ligature;
    };
    const At ats[] = {
        {U"diffe", 2, std::pair{11u, 2}}, {U"diffe", 3, std::nullopt}, {U"ffi", 0, std::pair{14u, 3}},
        {U"fie", 0, std::pair{12u, 2}},   {U"dice", 1, std::nullopt},  {U"fi", 2, std::nullopt},
    };
    for (const At& c : ats) {
        const auto found = subset.ligature_at(c.text, c.at);
        EXPECT_EQ(found ? std::optional(std::pair{found->code, found->letters}) : std::nullopt, c.ligature)
            << utf32_to_utf8(c.text) << " at " << c.at;
    }

    // A font that draws every letter (f through StandardEncoding) writes them one by one.
    auto full = load("<< /Subtype /Type1 /BaseFont /CMR10" + encoding + " >>");
    EXPECT_EQ(full.encode_text(std::u32string_view(U"\uFB03")), bytes({102, 102, 105}));
    EXPECT_EQ(full.ligatures.at(U"ff"), 11u);
    EXPECT_FALSE(full.ligature_at(U"ffi", 0));

    // A subset that kept f and i besides the ligature glyphs writes the ligatures where
    // the letters meet, as the page set them, and the letters elsewhere.
    std::string kept_widths;
    for (int code = 11; code <= 105; ++code)
        kept_widths += (code <= 15 || code == 100 || code == 101 || code == 102 || code == 105) ? "500 " : "0 ";
    auto kept = load("<< /Subtype /Type1 /BaseFont /ABCDEF+CMR10 /FirstChar 11 /Widths [" + kept_widths + "]" +
                     encoding + " >>");
    EXPECT_EQ(kept.encode_text(std::u32string_view(U"fief")), bytes({12, 101, 102}));
    EXPECT_EQ(kept.encode_text(std::u32string_view(U"di\uFB03")), bytes({100, 105, 14}));
    EXPECT_EQ(kept.encode_text(std::u32string_view(U"if")), bytes({105, 102}));
}

TEST_F(PageFont, DecodeEncodeDecodeIsTheIdentity) {
    auto font = load("<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /W [0 [500] 1 70000 600] >>] "
                     "/ToUnicode " +
                     stream("beginbfrange <0003> <0040> <0061> <0100> <0180> <0410> <0200> <0210> <D83DDE00> "
                            "<0041> <0043> [<00E9> <00660069> <00E8>] endbfrange beginbfchar <0005> <20AC> endbfchar") +
                     " >>");
    std::u32string all;
    for (std::uint32_t code = 0; code < 0x300; ++code) {
        auto text = font.unicode.lookup(code);
        if (text && text->size() == 1 && font.code_draws_char(code, (*text)[0])) all += *text;
    }
    ASSERT_GT(all.size(), 100u);
    auto encoded = font.encode_text(std::u32string_view(all));
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(font.decode_text_u32(*encoded), all);
}

TEST_F(PageFont, MalformedEntriesKeepDefaults) {
    const char* inputs[] = {
        "<< /Subtype 5 /FirstChar /A /Widths 7 /FontDescriptor 3 /ToUnicode (x) /Encoding [1] >>",
        "<< /Subtype /Type0 /DescendantFonts 5 /Encoding (x) /ToUnicode << >> >>",
        "<< /Subtype /Type0 /DescendantFonts [ 99 0 R ] >>",
        "<< /Subtype /Type0 /DescendantFonts [ << /W [1 2] /DW /x /FontDescriptor << /Flags 1e300 /Ascent /x >> >> ] >>",
        "<< /Subtype /Type3 /FontMatrix [1 2 3 (x) 5 6] /FontBBox [1 2 3] /Widths [1 2 (3)] >>",
        "<< /Subtype /Type1 /Encoding << /Differences [ -5 /A 1e20 /B (x) 3 0 R /C ] /BaseEncoding 4 >> >>",
    };
    for (const char* text : inputs) {
        auto f = load(text);
        EXPECT_TRUE(std::isfinite(f.code_width(65))) << text;
        (void)f.decode_text(bytes({0, 65, 66, 255}));
        (void)f.encode_text(std::string_view("AB"));
    }
}

}  // namespace
}  // namespace zantorel::fonts
