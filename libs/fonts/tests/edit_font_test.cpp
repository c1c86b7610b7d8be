#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/fonts/pdf_font.hpp"

namespace zantorel::fonts {
namespace {

using cos::Dictionary;
using cos::Object;

base::ByteVec fixture(const char* name) {
    auto bytes = base::read_file(std::filesystem::path(ZT_TEST_DIR) / "data" / name);
    EXPECT_TRUE(bytes.has_value()) << name;
    return bytes.value_or(base::ByteVec{});
}

// Runs a fontTools check over a font file (every table's checksum, the head's adjustment)
// and prints one line per asked cmap subtable: platform, encoding, format and its map;
// none when fontTools is missing.
std::optional<std::string> fonttools_report(const base::ByteVec& font,
                                            std::initializer_list<std::pair<int, int>> subtables) {
    if (std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") != 0) return std::nullopt;
    auto dir = std::filesystem::temp_directory_path() / ("zt_edit_font_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto font_path = dir / "font.ttf";
    auto out_path = dir / "report.txt";
    EXPECT_TRUE(base::write_file_atomic(font_path, font).has_value());
    std::string asked;
    for (const auto& [platform, encoding] : subtables)
        asked += "(" + std::to_string(platform) + "," + std::to_string(encoding) + "),";
    // checkChecksums=2 makes fontTools refuse any table whose checksum is wrong.
    std::string cmd = "/usr/bin/python3 -c \"import sys\nfrom fontTools.ttLib import TTFont\n"
                      "f = TTFont(sys.argv[1], checkChecksums=2)\n"
                      "for p, e in [" + asked + "]:\n"
                      "  t = f['cmap'].getcmap(p, e)\n"
                      "  print(p, e, t.format, ' '.join('%X:%s' % (k, v) for k, v in sorted(t.cmap.items())))\n"
                      "f['head'].checkSumAdjustment\n"
                      "f.saveXML(sys.argv[2] + '.ttx')\n\" " +
                      font_path.string() + " " + out_path.string() + " > " + out_path.string() + " 2>&1";
    int rc = std::system(cmd.c_str());
    auto report = base::read_file(out_path);
    std::filesystem::remove_all(dir);
    std::string text = report ? std::string(base::as_chars(*report)) : std::string();
    if (rc != 0) return "failed: " + text;
    return text;
}

// What fonttools_report prints for a subtable that maps A to Z (from `first`) onto the
// glyphs A to Z.
std::string letters_line(int platform, int encoding, int format, char32_t first = U'A') {
    std::string line = std::to_string(platform) + " " + std::to_string(encoding) + " " + std::to_string(format);
    for (char c = 'A'; c <= 'Z'; ++c) {
        char entry[24];
        std::snprintf(entry, sizeof entry, " %X:%c", static_cast<unsigned>(first + (c - 'A')), c);
        line += entry;
    }
    return line + "\n";
}

// The program's charmaps as FreeType reads them: platform and encoding, the glyph each
// looks up for `code`, and the charmap FreeType chooses for Unicode (-1, -1 for none).
struct FreeTypeView {
    std::vector<std::pair<int, int>> charmaps;
    std::vector<unsigned> glyphs;
    std::pair<int, int> unicode{-1, -1};
    unsigned unicode_glyph = 0;
};
std::optional<FreeTypeView> freetype_view(const base::ByteVec& font, unsigned code, char32_t character) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return std::nullopt;
    FT_Face face = nullptr;
    std::optional<FreeTypeView> view;
    if (FT_New_Memory_Face(lib, font.data(), FT_Long(font.size()), 0, &face) == 0) {
        view.emplace();
        for (FT_Int i = 0; i < face->num_charmaps; ++i) {
            view->charmaps.emplace_back(face->charmaps[i]->platform_id, face->charmaps[i]->encoding_id);
            FT_Set_Charmap(face, face->charmaps[i]);
            view->glyphs.push_back(FT_Get_Char_Index(face, code));
        }
        if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
            view->unicode = {face->charmap->platform_id, face->charmap->encoding_id};
            view->unicode_glyph = FT_Get_Char_Index(face, character);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return view;
}

class EditFont : public ::testing::Test {
protected:
    cos::Document doc = cos::Document::create();

    std::string program(base::ByteVec bytes) {
        auto id = doc.add_object(Object::stream(cos::Stream::make(Dictionary{}, std::move(bytes))));
        return std::to_string(id->number) + " 0 R";
    }
    // A ToUnicode CMap stream over the code space with the mapping sections given.
    std::string to_unicode_map(const std::string& codespace, const std::string& mappings) {
        return program(base::to_vec("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Zt-Map def "
                                    "1 begincodespacerange " + codespace + " endcodespacerange " + mappings +
                                    " endcmap CMapName currentdict /CMap defineresource pop end end"));
    }
    static Dictionary dict(const std::string& text) {
        cos::Lexer lexer(text);
        auto object = lexer.read_object();
        EXPECT_TRUE(object.has_value()) << text;
        return object && object->as_dictionary() ? *object->as_dictionary() : Dictionary{};
    }
};

TEST(SfntChecksum, WordsAndPadding) {
    const std::uint8_t five[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(sfnt_table_checksum(five), 0x01020304u + 0x05000000u);
    const std::uint8_t wrap[] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2};
    EXPECT_EQ(sfnt_table_checksum(wrap), 1u);
    EXPECT_EQ(sfnt_table_checksum({}), 0u);
}

// A program with only a Macintosh Roman subtable (as some subsetting writers make them)
// gains the Windows Unicode subtables (3, 1) and (3, 10), which FreeType and the
// interface's rasteriser read by character; the Macintosh one stays and still finds the
// glyphs by code.
TEST_F(EditFont, AddsUnicodeMapsToAMacRomanProgram) {
    const auto original = fixture("edit_font_macroman.ttf");
    ASSERT_FALSE(original.empty());
    auto font = dict("<< /Subtype /TrueType /BaseFont /ZtFixture /Encoding /WinAnsiEncoding "
                     "/FontDescriptor << /FontFile2 " + program(original) + " >> >>");
    auto result = load_font_for_editing(doc, font);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(sfnt_table_checksum(*result), 0xB1B0AFBAu);

    const std::optional<FreeTypeView> seen = freetype_view(*result, 'Q', U'Q');
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->charmaps, (std::vector<std::pair<int, int>>{{1, 0}, {3, 1}, {3, 10}}));
    EXPECT_EQ(seen->glyphs, (std::vector<unsigned>{17, 17, 17}));
    EXPECT_EQ(seen->unicode, (std::pair<int, int>{3, 10}));  // FreeType prefers the full map
    EXPECT_EQ(seen->unicode_glyph, 17u);

    auto report = fonttools_report(*result, {{1, 0}, {3, 1}, {3, 10}});
    ASSERT_TRUE(report) << "fontTools (python3-fonttools) is not installed";
    EXPECT_EQ(*report, letters_line(1, 0, 0) + letters_line(3, 1, 4) + letters_line(3, 10, 12));
}

TEST_F(EditFont, FindsCodesOfASymbolSubtableAtF000) {
    // A symbolic program maps 0xF041..; the PDF font's codes 0x41.. stand for A to Z.
    auto font = dict("<< /Subtype /TrueType /Encoding /WinAnsiEncoding /FontDescriptor << /FontFile2 " +
                     program(fixture("edit_font_symbol.ttf")) + " >> >>");
    auto result = load_font_for_editing(doc, font);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(sfnt_table_checksum(*result), 0xB1B0AFBAu);
    auto report = fonttools_report(*result, {{3, 0}, {3, 1}, {3, 10}});
    ASSERT_TRUE(report) << "fontTools (python3-fonttools) is not installed";
    EXPECT_EQ(*report, letters_line(3, 0, 4, 0xF041) + letters_line(3, 1, 4) + letters_line(3, 10, 12));
}

TEST_F(EditFont, ReturnsAProgramWithAUnicodeMapUnchanged) {
    const auto original = fixture("edit_font_unicode.ttf");
    auto font = dict("<< /Subtype /TrueType /FontDescriptor << /FontFile2 " + program(original) + " >> >>");
    auto result = load_font_for_editing(doc, font);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, original);
}

TEST_F(EditFont, TriesFontFile3AfterAnOversizedFontFile2) {
    // A usable program padded past 16 MiB is passed over for the FontFile3 one.
    base::ByteVec huge = fixture("edit_font_macroman.ttf");
    huge.resize(16777217, 0);
    const auto unicode = fixture("edit_font_unicode.ttf");
    auto font = dict("<< /Subtype /TrueType /Encoding /WinAnsiEncoding /FontDescriptor << /FontFile2 " +
                     program(std::move(huge)) + " /FontFile3 " + program(unicode) + " >> >>");
    auto result = load_font_for_editing(doc, font);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, unicode);
}

// The CFF table of an OpenType file: the bare program a PDF embeds as FontFile3.
base::ByteVec cff_table(const base::ByteVec& otf) {
    const auto u16 = [&](std::size_t at) { return std::size_t(otf.at(at) << 8 | otf.at(at + 1)); };
    const auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    for (std::size_t i = 0, count = u16(4); i < count; ++i) {
        const std::size_t entry = 12 + 16 * i;
        if (std::string(otf.begin() + std::ptrdiff_t(entry), otf.begin() + std::ptrdiff_t(entry + 4)) != "CFF ") continue;
        const std::size_t offset = u32(entry + 8), length = u32(entry + 12);
        return base::ByteVec(otf.begin() + std::ptrdiff_t(offset), otf.begin() + std::ptrdiff_t(offset + length));
    }
    ADD_FAILURE() << "no CFF table";
    return {};
}

// A simple font's bare CFF program, without an Encoding entry, becomes an OpenType font
// whose Unicode maps reach exactly the glyphs the font's codes draw through the
// program's own encoding: fontTools reads every table and checksum, and the cmap holds
// space, A, B, f and i (the ligature has no standard code). Damaged programs are
// refused, never read past their end.
TEST_F(EditFont, WrapsABareCffProgramInAnOpenTypeFont) {
    const base::ByteVec cff = cff_table(fixture("mini.otf"));
    ASSERT_FALSE(cff.empty());
    const auto font_with = [&](base::ByteVec bytes) {
        std::string widths;
        for (int code = 32; code <= 105; ++code) widths += " 600";
        return dict("<< /Subtype /Type1 /BaseFont /ABCDEF+ZtMiniCff-Regular /FirstChar 32 /LastChar 105 /Widths [" +
                    widths + "] /FontDescriptor << /FontFile3 " + program(std::move(bytes)) + " >> >>");
    };
    auto result = load_font_for_editing(doc, font_with(cff));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(std::string(result->begin(), result->begin() + 4), "OTTO");
    EXPECT_EQ(sfnt_table_checksum(*result), 0xB1B0AFBAu);
    auto report = fonttools_report(*result, {{3, 1}, {3, 10}});
    ASSERT_TRUE(report) << "fontTools (python3-fonttools) is not installed";
    EXPECT_EQ(*report, "3 1 4 20:space 41:A 42:B 66:f 69:i\n3 10 12 20:space 41:A 42:B 66:f 69:i\n");

    for (std::size_t cut : {std::size_t(3), std::size_t(20), cff.size() / 2, cff.size() - 1}) {
        base::ByteVec part(cff.begin(), cff.begin() + std::ptrdiff_t(cut));
        (void)load_font_for_editing(doc, font_with(std::move(part)));
    }
}

// A subset keeps its widths and its ToUnicode range over the letters it left out: a
// letter whose code selects no glyph of the program (C, named by the Differences but
// gone from the subset; D, without a name) is not written in the font, however its
// Unicode range and widths cover it, while the letters the program holds are.
TEST_F(EditFont, ASubsetWritesNoLetterItsProgramLeftOutThoughItsUnicodeRangeCoversIt) {
    const base::ByteVec cff = cff_table(fixture("mini.otf"));
    ASSERT_FALSE(cff.empty());
    const std::string to_unicode = to_unicode_map("<00> <FF>", "1 beginbfrange <41> <44> <0041> endbfrange");
    const Dictionary dictionary =
        dict("<< /Subtype /Type1 /BaseFont /ABCDEF+ZtMiniCff-Regular /FirstChar 65 /LastChar 68 /Widths [600 600 600 "
             "600] /Encoding << /Differences [65 /A /B /C] >> /ToUnicode " + to_unicode +
             " /FontDescriptor << /FontFile3 " + program(cff) + " >> >>");
    PdfFont font = PdfFont::load(doc, dictionary);
    ASSERT_EQ(font.encode_text(std::string_view("C")), (base::ByteVec{0x43}));  // read alone, the range covers C
    limit_to_embedded_glyphs(doc, dictionary, font);
    EXPECT_EQ(font.encode_text(std::string_view("BAB")), (base::ByteVec{0x42, 0x41, 0x42}));
    for (const char* lacking : {"C", "D", "ABC", "BAD"}) EXPECT_FALSE(font.encode_text(std::string_view(lacking))) << lacking;
    EXPECT_EQ(font.decode_text(base::ByteVec{0x41, 0x43, 0x44}), "ACD");  // the reading of the page is kept
}

// A subset that left its space glyph out (as TeX's do) shows its .notdef for the space
// code, and mini's .notdef draws a box: a space is not written with that code, while the
// letters around it are; the reading of the code is kept.
TEST_F(EditFont, ASpaceCodeThatWouldShowTheNotdefBoxWritesNoSpace) {
    const base::ByteVec cff = cff_table(fixture("mini.otf"));
    ASSERT_FALSE(cff.empty());
    const std::string to_unicode =
        to_unicode_map("<00> <FF>", "2 beginbfrange <20> <20> <0020> <41> <42> <0041> endbfrange");
    std::string widths = "250";
    for (int code = 33; code <= 66; ++code) widths += " 600";
    const Dictionary dictionary =
        dict("<< /Subtype /Type1 /BaseFont /ABCDEF+ZtMiniCff-Regular /FirstChar 32 /LastChar 66 /Widths [" + widths +
             "] /Encoding << /Differences [32 /nospace 65 /A /B] >> /ToUnicode " + to_unicode +
             " /FontDescriptor << /FontFile3 " + program(cff) + " >> >>");
    PdfFont font = PdfFont::load(doc, dictionary);
    limit_to_embedded_glyphs(doc, dictionary, font);
    EXPECT_EQ(font.encode_text(std::string_view("AB")), (base::ByteVec{0x41, 0x42}));
    for (const char* spaced : {" ", "A B"}) EXPECT_FALSE(font.encode_text(std::string_view(spaced))) << spaced;
    EXPECT_EQ(font.decode_text(base::ByteVec{0x41, 0x20, 0x42}), "A B");
    EXPECT_DOUBLE_EQ(font.code_width(32), 0.25);
}

// A Type0 subset's W array lists only the CIDs whose width is not the default one (as
// XeTeX writes them, and none at all for a font of one width): the letters its CFF or
// TrueType program holds at the default width (A, B) are written in the font like the
// one W lists (f), while one at the default width that the program lacks (i, where the
// TrueType program's CIDToGIDMap gives it no glyph) is not. A CFF program rules out
// a CID W lists too (C, past its glyphs); a TrueType one leaves W as it is.
TEST_F(EditFont, ACidSubsetWritesTheLettersItsProgramHoldsAtTheDefaultWidth) {
    const base::ByteVec cff = cff_table(fixture("mini.otf"));
    ASSERT_FALSE(cff.empty());
    const auto cff_stream = doc.add_object(Object::stream(
        cos::Stream::make(dict("<< /Subtype /CIDFontType0C >>"), base::ByteVec(cff.begin(), cff.end()))));
    const std::string cff_program = "/FontFile3 " + std::to_string(cff_stream->number) + " 0 R";
    const std::string ttf_program = "/FontFile2 " + program(fixture("mini.ttf"));
    const std::string to_unicode = to_unicode_map(
        "<0000> <FFFF>", "5 beginbfchar <0002> <0041> <0003> <0042> <0004> <0066> <0005> <0069> <0014> <0043> endbfchar");
    struct Case {
        const char* subtype;
        std::string program, cid_map;
        std::vector<const char*> lacking;
    };
    const Case cases[] = {
        {"CIDFontType0", cff_program, "", {"C", "AC"}},
        {"CIDFontType2", ttf_program, "/CIDToGIDMap /Identity", {}},
        {"CIDFontType2", ttf_program, "/CIDToGIDMap " + program(base::ByteVec{0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 0}),
         {"i", "Ai"}},
    };
    for (const Case& c : cases) {
        const Dictionary dictionary = dict(
            "<< /Subtype /Type0 /BaseFont /ABCDEF+ZtMini-Regular /Encoding /Identity-H /ToUnicode " + to_unicode +
            " /DescendantFonts [<< /Type /Font /Subtype /" + c.subtype + " /BaseFont /ABCDEF+ZtMini-Regular /DW 600 " +
            "/W [4 [300] 20 [600]] " + c.cid_map +
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor << " +
            c.program + " >> >>] >>");
        PdfFont font = PdfFont::load(doc, dictionary);
        limit_to_embedded_glyphs(doc, dictionary, font);
        EXPECT_EQ(font.encode_text(std::string_view("ABf")), (base::ByteVec{0, 2, 0, 3, 0, 4})) << c.subtype << c.cid_map;
        EXPECT_EQ(font.encode_text(std::string_view("fBA")), (base::ByteVec{0, 4, 0, 3, 0, 2})) << c.subtype << c.cid_map;
        for (const char* lacking : c.lacking)
            EXPECT_FALSE(font.encode_text(std::string_view(lacking))) << c.subtype << c.cid_map << ": " << lacking;
        EXPECT_EQ(font.decode_text(base::ByteVec{0, 2, 0, 0x14}), "AC");  // the reading of the page is kept
    }
}

TEST_F(EditFont, Refusals) {
    const auto mac = fixture("edit_font_macroman.ttf");
    const std::string cases[] = {
        // No descriptor.
        "<< /Subtype /TrueType /Encoding /WinAnsiEncoding >>",
        // A composite font whose program lacks a Unicode map.
        "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /FontDescriptor << /FontFile2 " + program(mac) +
            " >> >>] >>",
        // Only a Type 1 program.
        "<< /Subtype /Type1 /FontDescriptor << /FontFile " + program(mac) + " >> >>",
        // Not a font file.
        "<< /Subtype /TrueType /FontDescriptor << /FontFile2 " + program(base::to_vec("not a font")) + " >> >>",
        // No code maps to a character the program has.
        "<< /Subtype /TrueType /Encoding << /Differences [65 /.notdef] >> /BaseFont /Symbol /FontDescriptor << "
        "/FontFile2 " + program(mac) + " >> >>",
    };
    for (const auto& text : cases) EXPECT_FALSE(load_font_for_editing(doc, dict(text)).has_value()) << text;

    // Truncated and damaged programs are refused or patched, never crash.
    for (std::size_t cut : {std::size_t(4), std::size_t(11), std::size_t(40), std::size_t(300), mac.size() - 1}) {
        base::ByteVec part(mac.begin(), mac.begin() + std::ptrdiff_t(cut));
        auto font = dict("<< /Subtype /TrueType /Encoding /WinAnsiEncoding /FontDescriptor << /FontFile2 " +
                         program(part) + " >> >>");
        (void)load_font_for_editing(doc, font);
    }
}

}  // namespace
}  // namespace zantorel::fonts
