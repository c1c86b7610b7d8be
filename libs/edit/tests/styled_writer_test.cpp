// The styled paragraph writer: its checks and limits, the fonts it finds for each
// character, the lines it breaks and places, and where the block goes.
#include <gtest/gtest.h>

#include <cmath>

#include "outside_fixture.hpp"
#include "text_fixture.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/styled.hpp"

namespace zantorel::edit {
namespace {

const std::string kArabicFace = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
const std::string kDevanagariFace = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";
const std::string kArabicText = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85";  // سلام عليكم

constexpr const char* kTwoStyles = "BT /F1 12 Tf 72 700 Td (Plain) Tj /F2 12 Tf ( bold) Tj ET";

EditResult<std::optional<std::string>> write(cos::Document& doc, std::optional<std::string_view> text,
                                             const ParagraphStyle& style, std::size_t paragraph = 0) {
    const std::vector<TextRun> runs = testing::runs_of(doc);
    const std::vector<Paragraph> paragraphs = detect_paragraphs(runs, true);
    EXPECT_LT(paragraph, paragraphs.size());
    if (paragraph >= paragraphs.size()) return edit_failure("no paragraph");
    return write_styled_paragraph(doc, 0, paragraphs[paragraph], runs, text, style);
}

cos::Document page(const std::string& content, const std::string& fonts = "", std::vector<testing::Body> extra = {}) {
    return testing::open_pdf(testing::text_page({content}, fonts, std::move(extra)));
}

StyleRange range(std::size_t start, std::size_t end) { return StyleRange{start, end}; }

TEST(WriteStyledParagraph, RefusalsLeaveThePageAsItWas) {
    const std::string ranges_message =
        "text style ranges must be disjoint UTF-8 boundaries with finite formatting (at most 1024 ranges)";
    const auto ranged = [](std::vector<StyleRange> ranges) {
        ParagraphStyle s;
        s.ranges = std::move(ranges);
        return s;
    };
    const auto with = [](auto change) {
        StyleRange r = range(0, 2);
        change(r);
        return r;
    };
    std::vector<StyleRange> many;
    for (std::size_t i = 0; i < 1025; ++i) many.push_back(range(i, i + 1));
    std::vector<StyleRange> most(many.begin(), many.end() - 1);
    const std::string long_text(1100, 'a');
    ParagraphStyle endless;
    endless.line_spacing = INFINITY;
    ParagraphStyle far;
    far.offset = geom::Point{NAN, 0};
    ParagraphStyle missing;
    missing.font_resource = "F9";
    // 241 ideographs that neither the page's fonts nor a standard font's WinAnsi codes
    // show (nor a face of the system is looked for, as for Latin letters): one fallback
    // glyph each, one past the limit.
    std::string fallback_letters;
    for (char32_t c = 0x4E00; c < 0x4E00 + 241; ++c) base::append_utf8(fallback_letters, c);

    struct Case {
        const char* what;
        std::string text;
        ParagraphStyle style;
        std::string message;  // empty: written
    };
    const Case cases[] = {
        {"1024 ranges", long_text, ranged(most), ""},
        {"1025 ranges", long_text, ranged(many), ranges_message},
        {"inside a character", "\xC3\xA9t\xC3\xA9", ranged({range(0, 1)}), ranges_message},
        {"past the end", "abc", ranged({range(1, 4)}), ranges_message},
        {"overlapping", "abcdefghij", ranged({range(0, 5), range(4, 9)}), ranges_message},
        {"touching", "abcdefghij", ranged({range(5, 9), range(0, 5)}), ""},
        {"size 0", "abc", ranged({with([](auto& r) { r.font_size = 0; })}), ranges_message},
        {"size 14400.5", "abc", ranged({with([](auto& r) { r.font_size = 14400.5; })}), ranges_message},
        {"size 14400", "abc", ranged({with([](auto& r) { r.font_size = 14400; })}), ""},
        {"colour 1.0000001", "abc", ranged({with([](auto& r) { r.colour = Rgb{1.0000001, 0, 0}; })}), ranges_message},
        {"colour -0.1", "abc", ranged({with([](auto& r) { r.colour = Rgb{0, -0.1, 0}; })}), ranges_message},
        {"colour -0 and 1", "abc", ranged({with([](auto& r) { r.colour = Rgb{-0.0, 1, 1}; })}), ""},
        {"spacing no number", "abc", ranged({with([](auto& r) { r.letter_spacing = NAN; })}), ranges_message},
        {"line spacing", "abc", endless, "the paragraph's formatting must use finite numbers"},
        {"offset", "abc", far, "the paragraph's position and width must be finite"},
        {"requested font missing", "Abc", missing, "the selected font resource F9 cannot show U+0041"},
        {"too large", std::string(4'000'001, 'a'), {}, "the replacement text is too large"},
        {"241 fallback glyphs", fallback_letters, {}, "the replacement has too many fallback glyphs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cos::Document doc = page(kTwoStyles);
        auto written = write(doc, c.text, c.style);
        if (c.message.empty()) {
            EXPECT_TRUE(written) << written.error().message();
            continue;
        }
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message(), c.message);
        EXPECT_TRUE(doc.iter_changes().empty());
    }
    // Nothing asked: nothing changes.
    cos::Document doc = page(kTwoStyles);
    auto same = write(doc, std::nullopt, {});
    ASSERT_TRUE(same);
    EXPECT_FALSE(*same);
    EXPECT_TRUE(doc.iter_changes().empty());
}

TEST(WriteStyledParagraph, FontsForEachCharacter) {
    cos::Document doc = page(kTwoStyles);
    ParagraphStyle style;
    StyleRange times = range(0, 5);
    times.standard_face = StandardFace{StandardFamily::Times, true, true};
    times.colour = Rgb{1, 0, 0};
    style.ranges.push_back(times);
    // The Greek letter, beyond WinAnsiEncoding, goes to a fallback glyph.
    auto note = write(doc, "Plain bold \xCE\xB1", style);
    ASSERT_TRUE(note) << note.error().message();
    const cos::Dictionary fonts = testing::page_fonts(doc);
    const auto range_font = doc.resolved_dictionary(*fonts.get("ZTRangeTimesBoldItalic"));
    ASSERT_TRUE(range_font);
    EXPECT_EQ(*range_font->get("BaseFont"), cos::Object::name("Times-BoldItalic"));
    EXPECT_EQ(*range_font->get("Encoding"), cos::Object::name("WinAnsiEncoding"));
    const std::vector<TextRun> runs = testing::runs_of(doc);
    std::vector<std::string> resources;
    for (const TextRun& r : runs) resources.push_back(r.resource + ":" + r.text);
    ASSERT_GE(runs.size(), 3u) << ::testing::PrintToString(resources);
    EXPECT_EQ(runs[0].resource, "ZTRangeTimesBoldItalic");
    EXPECT_EQ(runs[0].color, (std::array<double, 3>{1, 0, 0}));
    EXPECT_EQ(runs[1].resource, "F2") << ::testing::PrintToString(resources);
    ASSERT_TRUE(*note);
    EXPECT_TRUE((*note)->ends_with(" Type3")) << **note;
}

TEST(WriteStyledParagraph, ComplexScriptNeedsTheCompleteFace) {
    // An Arabic paragraph whose font carries a program without Arabic letters.
    const std::string naskh_file = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
    const std::string devanagari = testing::read_file(kDevanagariFace);
    const std::string naskh = testing::read_file(naskh_file);
    ASSERT_FALSE(devanagari.empty() || naskh.empty());
    // A composite font whose codes map to the text's letters, with a program that
    // lacks them, as a subset of another script would.
    const std::string to_unicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /ZTTest def "
        "1 begincodespacerange <0000> <FFFF> endcodespacerange 8 beginbfchar "
        "<0001> <0633> <0002> <0644> <0003> <0627> <0004> <0645> <0005> <0639> <0006> <064A> <0007> <0643> "
        "<0008> <0020> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    const auto arabic_page = [&](const std::string& base) {
        return page("BT /FA 12 Tf 72 700 Td <00010002> Tj ET", "/FA 7 0 R",
                    {{"<< /Type /Font /Subtype /Type0 /BaseFont /" + base +
                      " /Encoding /Identity-H /DescendantFonts [8 0 R] /ToUnicode 11 0 R >>"},
                     {"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base +
                      " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 9 0 R "
                      "/DW 500 /W [1 [500 500 500 500 500 500 500 250]] /CIDToGIDMap /Identity >>"},
                     {"<< /Type /FontDescriptor /FontName /" + base +
                      " /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 "
                      "/StemV 80 /FontFile2 10 0 R >>"},
                     {"<< >>", devanagari},
                     {"<< >>", to_unicode}});
    };
    cos::Document doc = arabic_page("AAAAAA+NotoNaskhArabic-Regular");
    EXPECT_EQ(write(doc, kArabicText, {}).error().message(),
              "complex text needs the complete source TrueType/OpenType face; load that font before editing");
    EXPECT_TRUE(doc.iter_changes().empty());

    // The user loads the complete face: the text is shaped with it.
    ASSERT_TRUE(load_document_font(doc, 0, base::as_bytes(std::string_view(naskh))));
    auto written = write(doc, kArabicText, {});
    ASSERT_TRUE(written) << written.error().message();
    const std::string content = testing::page_streams(doc).back();
    // Each glyph in its own text object, the first with the code 00 01.
    EXPECT_NE(content.find("<0001> Tj"), std::string::npos) << content;

    const testing::TempDir dir;
    const std::string file = testing::save_to(dir, doc, "arabic.pdf");
    const testing::Run check = testing::run("qpdf --check '" + file + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    const testing::Run text = testing::run("pdftotext '" + file + "' -");
    EXPECT_NE(text.output.find("\xD8\xB3"), std::string::npos) << text.output;

}

TEST(WriteStyledParagraph, AFullFaceOfTheBuiltInSetShowsWhatTheSubsetLacks) {
    const std::string gothic = testing::read_file("/usr/share/fonts/truetype/bizud-gothic/BIZUDPGothic-Regular.ttf");
    ASSERT_FALSE(gothic.empty());
    const std::string base = "ABCDEF+BIZUDPGothic";
    std::string widths = "/Widths [";
    for (int i = 32; i <= 126; ++i) widths += " 500";
    widths += " ]";
    cos::Document doc = page("BT /FG 12 Tf 72 700 Td (Tokyo) Tj ET", "/FG 7 0 R",
                             {{"<< /Type /Font /Subtype /TrueType /BaseFont /" + base +
                               " /FirstChar 32 /LastChar 126 " + widths + " /Encoding /WinAnsiEncoding /FontDescriptor 8 0 R >>"},
                              {"<< /Type /FontDescriptor /FontName /" + base +
                               " /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                               "/CapHeight 700 /StemV 80 /FontFile2 9 0 R >>"},
                              {"<< >>", gothic}});
    auto note = write(doc, "Tokyo \xE6\x9D\xB1", {});  // a kanji the subset has no code for
    ASSERT_TRUE(note) << note.error().message();
    EXPECT_FALSE(*note);
    std::vector<std::string> resources;
    for (const TextRun& r : testing::runs_of(doc)) resources.push_back(r.resource + ":" + r.text);
    EXPECT_EQ(resources, (std::vector<std::string>{"FG:Tokyo", "ZTFull0:\xE6\x9D\xB1"}));
}

TEST(WriteStyledParagraph, LinesAndPlacement) {
    // Three words with room for two: the third goes to a second line, which grows
    // the paragraph and moves it in front of the rectangle drawn after it.
    cos::Document doc = page("BT /F1 10 Tf 72 700 Td (one two) Tj ET 0 0 1 rg 60 680 200 40 re f");
    const std::vector<TextRun> runs = testing::runs_of(doc);
    ASSERT_EQ(runs.size(), 1u);
    ParagraphStyle style;
    style.underline = true;
    auto written = write(doc, "one two three", style);
    ASSERT_TRUE(written) << written.error().message();
    const std::string content = testing::page_streams(doc).back();
    EXPECT_TRUE(content.starts_with("q\n")) << content;
    const std::size_t rect = content.find("re f");
    const std::size_t block = content.find("1 0 0 1 0 0 cm");
    ASSERT_NE(block, std::string::npos) << content;
    EXPECT_LT(rect, block);
    // Underlined 10-point text: 1.2 below the baseline, 0.6 wide.
    EXPECT_NE(content.find("0.6 w\n72 698.8 m"), std::string::npos) << content;
    const std::vector<TextRun> after = testing::runs_of(doc);
    EXPECT_EQ(testing::run_texts(after), (std::vector<std::string>{"one two", "three"}));
    ASSERT_EQ(after.size(), 2u);
    EXPECT_DOUBLE_EQ(after[1].baseline, 685);  // the default pitch 1.5 × 10

    // Without growth the block replaces the old text in place.
    cos::Document same = page("BT /F1 10 Tf 72 700 Td (one two) Tj ET 0 0 1 rg 60 680 200 40 re f");
    ParagraphStyle size;
    size.font_size = 20;
    ASSERT_TRUE(write(same, "one", size));
    const std::string in_place = testing::page_streams(same).back();
    EXPECT_LT(in_place.find("20 Tf"), in_place.find("re f")) << in_place;

    const testing::TempDir dir;
    for (cos::Document* d : {&doc, &same}) {
        const std::string file = testing::save_to(dir, *d, "lines.pdf");
        const testing::Run check = testing::run("qpdf --check '" + file + "'");
        EXPECT_EQ(check.status, 0) << check.output;
    }
}

}  // namespace
}  // namespace zantorel::edit
