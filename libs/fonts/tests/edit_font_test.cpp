#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>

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

std::uint32_t be32(const base::ByteVec& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Runs a fontTools check over a font file; returns its output, or none when fontTools is missing.
std::optional<std::string> fonttools_report(const base::ByteVec& font) {
    if (std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") != 0) return std::nullopt;
    auto dir = std::filesystem::temp_directory_path() / ("zt_edit_font_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto font_path = dir / "font.ttf";
    auto out_path = dir / "report.txt";
    EXPECT_TRUE(base::write_file_atomic(font_path, font).has_value());
    // checkChecksums=2 makes fontTools refuse any table whose checksum is wrong.
    std::string cmd = "/usr/bin/python3 -c \"import sys\nfrom fontTools.ttLib import TTFont\n"
                      "f = TTFont(sys.argv[1], checkChecksums=2)\n"
                      "t = f['cmap'].getcmap(3, 10)\n"
                      "print(t.format, ' '.join('%X:%s' % (k, v) for k, v in sorted(t.cmap.items())))\n"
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

// What fonttools_report prints for a format-12 map of A to Z onto the glyphs A to Z.
std::string letters_report() {
    std::string expected = "12";
    for (char c = 'A'; c <= 'Z'; ++c) {
        char entry[16];
        std::snprintf(entry, sizeof entry, " %X:%c", c, c);
        expected += entry;
    }
    return expected + "\n";
}

class EditFont : public ::testing::Test {
protected:
    cos::Document doc = cos::Document::create();

    std::string program(base::ByteVec bytes) {
        auto id = doc.add_object(Object::stream(cos::Stream::make(Dictionary{}, std::move(bytes))));
        return std::to_string(id->number) + " 0 R";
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

TEST_F(EditFont, AddsAUnicodeMapToAMacRomanProgram) {
    const auto original = fixture("edit_font_macroman.ttf");
    ASSERT_FALSE(original.empty());
    auto font = dict("<< /Subtype /TrueType /BaseFont /ZtFixture /Encoding /WinAnsiEncoding "
                     "/FontDescriptor << /FontFile2 " + program(original) + " >> >>");
    auto result = load_font_for_editing(doc, font);
    ASSERT_TRUE(result.has_value());
    const std::size_t padded = (original.size() + 3) / 4 * 4;
    ASSERT_EQ(result->size(), padded + 28 + 12 * 26);
    EXPECT_EQ(sfnt_table_checksum(*result), 0xB1B0AFBAu);
    // The new table: version 0, one record (3, 10) at offset 12, format 12 with 26 groups.
    EXPECT_EQ(be32(*result, padded), 0x00000001u);
    EXPECT_EQ(be32(*result, padded + 4), 0x0003000Au);
    EXPECT_EQ(be32(*result, padded + 8), 12u);
    EXPECT_EQ(be32(*result, padded + 12), 0x000C0000u);
    EXPECT_EQ(be32(*result, padded + 16), 16u + 12 * 26);
    EXPECT_EQ(be32(*result, padded + 24), 26u);
    EXPECT_EQ(be32(*result, padded + 28), 0x41u);
    EXPECT_EQ(be32(*result, padded + 32), 0x41u);
    EXPECT_EQ(be32(*result, padded + 36), 1u);  // glyph of A

    auto report = fonttools_report(*result);
    if (!report) GTEST_SKIP() << "fontTools is not installed";
    EXPECT_EQ(*report, letters_report());
}

TEST_F(EditFont, FindsCodesOfASymbolSubtableAtF000) {
    // A symbolic program maps 0xF041..; the PDF font's codes 0x41.. stand for A to Z.
    auto font = dict("<< /Subtype /TrueType /Encoding /WinAnsiEncoding /FontDescriptor << /FontFile2 " +
                     program(fixture("edit_font_symbol.ttf")) + " >> >>");
    auto result = load_font_for_editing(doc, font);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(sfnt_table_checksum(*result), 0xB1B0AFBAu);
    auto report = fonttools_report(*result);
    if (!report) GTEST_SKIP() << "fontTools is not installed";
    EXPECT_EQ(*report, letters_report());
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
