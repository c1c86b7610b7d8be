// Writing and measuring text in page fonts, the fallback Type 3 fonts, and the line
// breaker of edited paragraphs.
#include <algorithm>
#include <gtest/gtest.h>

#include "text_fixture.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/added_text.hpp"
#include "zantorel/edit/text_fonts.hpp"

namespace zantorel::edit {
namespace {

using testing::Body;
using testing::open_pdf;

// A subset with a and b only, no space.
constexpr const char* kNoSpace =
    "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Arial /FirstChar 97 /LastChar 98 /Widths [500 600] "
    "/Encoding << /Differences [97 /a /b] >> >>";
// pdfTeX's way: code 32 maps to a space in the encoding but has no width.
constexpr const char* kZeroSpace =
    "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMR9 /FirstChar 32 /LastChar 98 /Widths [0 "
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
    "0 0 0 0 0 500 600] >>";
constexpr const char* kOtherArial =
    "<< /Type /Font /Subtype /Type1 /BaseFont /GHIJKL+Arial /FirstChar 32 /LastChar 32 /Widths [278] >>";

fonts::PdfFont font_of(const cos::Document& doc, std::uint32_t number) {
    return fonts::PdfFont::load(doc, *doc.resolved_dictionary(cos::Object::reference(number, 0)));
}

std::string written(const std::vector<content::Operation>& ops) {
    const base::ByteVec bytes = content::write_content(ops);
    return std::string(bytes.begin(), bytes.end());
}

TEST(SourceFont, ShowOperationsWithAndWithoutASpace) {
    const cos::Document doc =
        open_pdf({{"<< /Type /Catalog >>"}, {testing::kHelvetica}, {kNoSpace}, {kOtherArial}, {kZeroSpace}});
    const fonts::PdfFont helvetica = font_of(doc, 2), subset = font_of(doc, 3);
    EXPECT_EQ(written(*encode_in_source_font(helvetica, "a b", 10, 0.278, 0, 0)), "(a b) Tj\n");
    EXPECT_EQ(written(*encode_in_source_font(helvetica, "a b", 0, 0.278, 0, 0)), "(a b) Tj\n");
    EXPECT_EQ(written(*encode_in_source_font(subset, "a  b", 10, 0.25, 0, 0)),
              "(a) Tj\n[-250] TJ\n[-250] TJ\n(b) Tj\n");
    EXPECT_EQ(written(*encode_in_source_font(subset, " a", 10, 0.3333, 0, 0)), "[-333.3] TJ\n(a) Tj\n");
    EXPECT_EQ(written(*encode_in_source_font(subset, "a ", 10, 0.25, 1, 1.5)), "(a) Tj\n[-500] TJ\n");
    EXPECT_EQ(encode_in_source_font(subset, "a b", 0, 0.25, 0, 0).error().message(),
              "the source font's space advance is invalid");
    EXPECT_EQ(encode_in_source_font(subset, "a c", 10, 0.25, 0, 0).error().message(),
              "the source font cannot show the replacement text");
    EXPECT_TRUE(source_font_can_show(subset, " ab  ba "));
    EXPECT_FALSE(source_font_can_show(subset, "abc"));
    EXPECT_TRUE(source_font_can_show(subset, ""));
    // A space that advances nothing is no space.
    const fonts::PdfFont zero = font_of(doc, 5);
    EXPECT_FALSE(space_width(zero));
    EXPECT_EQ(written(*encode_in_source_font(zero, "a b", 10, 0.25, 0, 0)), "(a) Tj\n[-250] TJ\n(b) Tj\n");
    EXPECT_NEAR(text_width(zero, "a b", 10, 0.25, 0, 0), 5 + 2.5 + 6, 1e-9);

    // The space of the subset comes from another subset of the same font.
    EXPECT_FALSE(space_width(subset));
    EXPECT_NEAR(*space_width(helvetica), 0.278, 1e-12);
    cos::Dictionary fonts;
    fonts.set("F1", cos::Object::reference(3, 0));
    EXPECT_EQ(space_advance(doc, fonts, subset), 0.33);
    fonts.set("F2", cos::Object::reference(4, 0));
    EXPECT_NEAR(space_advance(doc, fonts, subset), 0.278, 1e-12);

    // Widths: codes at the size plus Tc, Tw after a space; spaces the font lacks
    // take the space advance, pieces it cannot encode nothing.
    EXPECT_NEAR(text_width(helvetica, "a b", 10, 0.3, 1, 2), 5.56 + 2.78 + 5.56 + 3 + 2, 1e-9);
    EXPECT_NEAR(text_width(subset, "ab a", 10, 0.3, 1, 2), (5 + 1) + (6 + 1) + (3 + 1 + 2) + (5 + 1), 1e-9);
    EXPECT_NEAR(text_width(subset, "ab xyz", 10, 0.3, 0, 0), 5 + 6 + 3, 1e-9);
}

TEST(SourceFont, AccentedLettersItLacksDrawnAsTeXDrawsThem) {
    // A font as TeX's older ones: accents (the diaeresis at A, the acute at B, 333
    // units), the dotless i (C, 278) and letters, no accented letters.
    std::string widths;
    for (int code = 65; code <= 117; ++code)
        widths += code == 65 || code == 66 || code == 102 || code == 114 ? "333 " : code == 67 ? "278 " : "500 ";
    const cos::Document doc = open_pdf(
        {{"<< /Type /Catalog >>"},
         {"<< /Type /Font /Subtype /Type1 /BaseFont /CMR10 /FirstChar 65 /LastChar 117 /Widths [" + widths +
          "] /Encoding << /Differences [65 /dieresis /acute /dotlessi 102 /f 110 /n 114 /r 117 /u] >> >>"}});
    const fonts::PdfFont font = font_of(doc, 2);
    // The accent centred over u (500): 83.5 units in, then back to the letter's start;
    // over the narrower dotless i it begins 27.5 units before it.
    EXPECT_EQ(written(*encode_in_source_font(font, "f\u00FCr", 10, 0.25, 0, 0)), "[(f) -83.5 (A) 416.5 (ur)] TJ\n");
    EXPECT_EQ(written(*encode_in_source_font(font, "\u00ED", 10, 0.25, 0, 0)), "[27.5 (B) 305.5 (C)] TJ\n");
    EXPECT_EQ(written(*encode_in_source_font(font, "f\u00FCr \u0144", 10, 0.25, 0, 0)),
              "[(f) -83.5 (A) 416.5 (ur)] TJ\n[-250] TJ\n[-83.5 (B) 416.5 (n)] TJ\n");
    EXPECT_TRUE(source_font_can_show(font, "f\u00FCr \u0144"));
    // The letter's advance alone, Tc once for each glyph drawn.
    EXPECT_NEAR(text_width(font, "f\u00FCr", 10, 0.25, 0, 0), 3.33 + 5 + 3.33, 1e-9);
    EXPECT_NEAR(text_width(font, "f\u00FCr", 10, 0.25, 1, 0), 3.33 + 5 + 3.33 + 3, 1e-9);
    // Capitals need their accent raised: not written so.
    EXPECT_FALSE(source_font_can_show(font, "\u00DC"));
    // The reading of what is written gives the accented letters back.
    const auto w = testing::walk("BT /F3 10 Tf 100 700 Td [(f) -83.5 (A) 416.5 (ur)] TJ [27.5 (B) 305.5 (C)] TJ ET",
                                 "/F3 7 0 R", {{"<< /Type /Font /Subtype /Type1 /BaseFont /CMR10 /FirstChar 65 /LastChar 117 "
                                                "/Widths [" + widths + "] /Encoding << /Differences [65 /dieresis /acute "
                                                "/dotlessi 102 /f 110 /n 114 /r 117 /u] >> >>"}});
    ASSERT_EQ(w.text.size(), 2u);
    EXPECT_EQ(w.text[0].text, "f\u00FCr");
    EXPECT_EQ(w.text[1].text, "\u00ED");
}

// A font as TeX's older ones, capitals and accents but no accented capitals: the
// diaeresis (A, 333 units), the ring (D, 500 unless given), U and A (Z) 500 units wide,
// b, e, r; its descriptor gives the capitals' height 683 and the x-height 431, as CMR10's
// does.
std::string capitals_font(std::string_view descriptor, int ring_width = 500) {
    std::string widths;
    for (int code = 65; code <= 117; ++code)
        widths += code == 65 || code == 114 ? "333 " : code == 68 ? std::to_string(ring_width) + " " : "500 ";
    return "<< /Type /Font /Subtype /Type1 /BaseFont /CMR10 /FirstChar 65 /LastChar 117 /Widths [" + widths +
           "] /Encoding << /Differences [65 /dieresis 68 /ring 85 /U 90 /A 98 /b 101 /e 114 /r] >> /FontDescriptor " +
           std::string(descriptor) + " >>";
}
constexpr const char* kUprightHeights =
    "<< /Type /FontDescriptor /FontName /CMR10 /Flags 4 /ItalicAngle 0 /Ascent 694 /Descent -194 /CapHeight 683 "
    "/XHeight 431 /StemV 69 /FontBBox [-40 -250 1009 750] >>";

TEST(SourceFont, AccentsOverCapitalsItLacksAreRaisedAsTeXRaisesThem) {
    std::string italic_heights = kUprightHeights;
    italic_heights.replace(italic_heights.find("/ItalicAngle 0"), 14, "/ItalicAngle -14");
    std::string italic_without_angle = kUprightHeights;
    italic_without_angle.replace(italic_without_angle.find("/Flags 4 /ItalicAngle 0"), 23, "/Flags 68");
    const cos::Document doc = open_pdf({{"<< /Type /Catalog >>"}, {capitals_font("3 0 R")}, {kUprightHeights},
                                        {capitals_font("5 0 R", 600)}, {italic_heights}, {capitals_font("7 0 R")},
                                        {"<< /Type /FontDescriptor /FontName /CMR10 /Flags 4 /ItalicAngle 0 >>"},
                                        {capitals_font("9 0 R")}, {italic_without_angle}});
    const fonts::PdfFont font = font_of(doc, 2);
    // The diaeresis centred over U, 2.52 pt (683 - 431 units at 10 pt) up, by a show of
    // its own; then back to the letter's start, at the shows' own rise again. The ring of
    // Å as wide as the A, two thirds as high.
    const auto shown = [&](std::string_view text, double rise) {
        const auto shows = encode_in_source_font(font, text, 10, 0.25, 0, 0, rise);
        return shows ? written(*shows) : shows.error().message();
    };
    EXPECT_EQ(shown("\u00DCber", 0), "2.52 Ts\n[-83.5 (A)] TJ\n0 Ts\n[416.5 (Uber)] TJ\n");
    EXPECT_EQ(shown("b\u00C5", 1), "[(b)] TJ\n2.6884 Ts\n(D) Tj\n1 Ts\n[500 (Z)] TJ\n");
    EXPECT_TRUE(source_font_can_show(font, "\u00DCber \u00C5"));
    EXPECT_NEAR(text_width(font, "\u00DCber", 10, 0.25, 0, 0), 5 + 5 + 5 + 3.33, 1e-9);
    // In a face leaning 14 degrees, as CMTI10's descriptor gives it, TeX moves the accent
    // right along the slant by its lift: the diaeresis 2.52 pt up starts 0.628 pt right of
    // its centred place (2.52 tan 14°), 1.463 pt from the U's start. The ring of Å, wider
    // than the A as CMTI10's is (600 units here), is drawn from the A's start, neither
    // centred nor moved: TeX's Å macro sets it so, its glyph made for that place.
    const auto italic_shown = [&](std::string_view text) {
        const auto shows = encode_in_source_font(font_of(doc, 4), text, 10, 0.25, 0, 0, 0);
        return shows ? written(*shows) : shows.error().message();
    };
    EXPECT_EQ(italic_shown("\u00DCber"), "2.52 Ts\n[-146.3307 (A)] TJ\n0 Ts\n[479.3307 (Uber)] TJ\n");
    EXPECT_EQ(italic_shown("b\u00C5"), "[(b)] TJ\n1.6884 Ts\n(D) Tj\n0 Ts\n[600 (Z)] TJ\n");
    // A face without the heights gives no raise, nor an italic one without its angle no
    // slant: neither writes the capital so.
    EXPECT_FALSE(source_font_can_show(font_of(doc, 6), "\u00C5"));
    EXPECT_FALSE(source_font_can_show(font_of(doc, 8), "\u00DC"));

    // Read back, an accent drawn by a show of its own over the letter the next show begins
    // with, raised or on its baseline, is the accented letter: as written above, as TeX
    // sets Å (the ring moved up by the line matrix, the A drawn from the same place), and
    // a ring that begins the line, whose run stands on the A's baseline. An accent beside
    // its letter, or under its baseline, stays a character of its own.
    struct Case {
        const char* name;
        std::string content;
        std::string text;
    };
    const Case cases[] = {
        {"as written", "2.52 Ts [-83.5 (A)] TJ 0 Ts [416.5 (Uber)] TJ", "\u00DCber"},
        {"moved to by the show before", "[-83.5] TJ 2.52 Ts (A) Tj 0 Ts [416.5 (Uber)] TJ", "\u00DCber"},
        {"as TeX sets it", "(be) Tj 20 1.6884 Td (D) Tj 0 -1.6884 Td (Zb) Tj", "be \u00C5b"},
        {"beginning the line", "0 1.6884 Td (D) Tj 0 -1.6884 Td (Zb) Tj", "\u00C5b"},
        {"beside its letter", "(D) Tj 5 0 Td (Zb) Tj", "\u02DAAb"},
        {"under the letter's baseline", "(D) Tj 0 2 Td (Zb) Tj", "\u02DAAb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = "BT /F3 10 Tf 100 700 Td " + c.content + " ET";
        const cos::Document page =
            open_pdf(testing::text_page({content}, "/F3 7 0 R", {{capitals_font("8 0 R")}, {kUprightHeights}}));
        const std::vector<TextRun> runs = testing::runs_of(page);
        ASSERT_EQ(runs.size(), 1u) << runs.size() << " runs";
        EXPECT_EQ(runs[0].text, c.text);
        EXPECT_NEAR(runs[0].baseline, 700, 1e-9);
    }
}

TEST(SourceFont, SizesFamiliesAndTheFallbackTests) {
    const auto ops = content::parse_content(std::string_view("/F1 12 Tf q /F1 9 Tf Q (x) Tj /F2 /x Tf (y) Tj")).operations;
    EXPECT_EQ(last_font_size_before(ops, 5), 9);
    EXPECT_FALSE(last_font_size_before(ops, 7));
    EXPECT_FALSE(last_font_size_before(ops, 0));

    const std::pair<const char*, StandardFamily> families[] = {
        {"Noto Sans Mono", StandardFamily::Courier}, {"Noto Sans Mincho", StandardFamily::Helvetica},
        {"Cambria-Bold", StandardFamily::Times},     {"Arial", StandardFamily::Helvetica},
        {"ABCDEF+Georgia-Bold", StandardFamily::Times}, {"Lucida Console", StandardFamily::Courier},
        {"CMR10", StandardFamily::Times},           {"TimesNewRomanPSMT", StandardFamily::Times},
        {"Cmyk", StandardFamily::Helvetica},
        // TeX's typewriter faces of other names.
        {"GAIUWT+Inconsolatazi4-Regular-Identity-H", StandardFamily::Courier},
        {"ABCDEF+NimbusMonL-Regu", StandardFamily::Courier},
    };
    for (const auto& [name, family] : families) EXPECT_EQ(font_family_class(name), family) << name;
}

// Small capitals, by a TeX caps shape or the name's own word for them; a name that
// merely holds the letters "sc" or "cc" is none.
TEST(SourceFont, SmallCapitalsByTheirNames) {
    const std::pair<const char*, bool> small_caps[] = {
        {"ABCDEF+CMCSC10", true},  {"ECCC1000", true},           {"SFCC1200", true},
        {"CMTCSC10", true},        {"LMRomanCaps10-Regular", true}, {"Palatino-RomanSC", true},
        {"CMR10", false},          {"CMSS10", false},            {"Helvetica-Bold", false},
        {"Muscadine-Regular", false}, {"ACCENTS10", false},
    };
    for (const auto& [name, caps] : small_caps) EXPECT_EQ(small_caps_font_name(name), caps) << name;
}

TEST(SourceFont, TexNamesGiveFamilyWeightAndSlant) {
    using enum StandardFamily;
    const std::pair<const char*, std::optional<StandardFace>> faces[] = {
        {"ABCDEF+CMR9", StandardFace{Times, false, false}},    {"CMBX12", StandardFace{Times, true, false}},
        {"CMTI10", StandardFace{Times, false, true}},          {"CMSL10", StandardFace{Times, false, true}},
        {"CMBXTI10", StandardFace{Times, true, true}},         {"CMCSC10", StandardFace{Times, false, false}},
        {"CMSS10", StandardFace{Helvetica, false, false}},     {"CMSSBX10", StandardFace{Helvetica, true, false}},
        {"CMSSI8", StandardFace{Helvetica, false, true}},      {"CMTT10", StandardFace{Courier, false, false}},
        {"CMSLTT10", StandardFace{Courier, false, true}},      {"SFRM1000", StandardFace{Times, false, false}},
        {"SFBX1200", StandardFace{Times, true, false}},        {"SFSS1000", StandardFace{Helvetica, false, false}},
        {"LMRoman10-Regular", StandardFace{Times, false, false}},
        {"QRSTUV+LMRomanSlant10-Bold", StandardFace{Times, true, true}},
        {"LMSans10-Oblique", StandardFace{Helvetica, false, true}},
        {"LMMono9-Regular", StandardFace{Courier, false, false}},
        {"CMR", std::nullopt},                                 {"CMSY10", std::nullopt},
        {"Cambria", std::nullopt},                             {"LMCustom", std::nullopt},
    };
    for (const auto& [name, face] : faces) EXPECT_EQ(tex_font_face(name), face) << name;

    EXPECT_FALSE(needs_fallback_font("Grüße, 5 \u20AC"));
    EXPECT_FALSE(needs_fallback_font("\t"));
    EXPECT_TRUE(needs_fallback_font("\u03B1"));
    EXPECT_TRUE(needs_fallback_font("\u65E5\u672C"));
    EXPECT_TRUE(needs_fallback_font("a\nb"));

    EXPECT_TRUE(loses_characters_in_win_ansi("a\u03B1", "a?"));
    EXPECT_FALSE(loses_characters_in_win_ansi("a?", "a?"));
    EXPECT_FALSE(loses_characters_in_win_ansi("\u20AC", "\x80"));
}

class Fallback : public ::testing::Test {
protected:
    cos::Document doc = open_pdf({{"<< /Type /Catalog >>"}});
    cos::Dictionary fonts;
    const FallbackFaces& faces = builtin_fallback_faces();

    void SetUp() override {
        if (faces.japanese.empty() || !faces.hebrew) GTEST_SKIP() << "the built-in faces are missing";
    }
    std::string stream_text(const cos::Object& ref) const {
        const cos::ObjectRef stream = doc.resolve(ref);
        const base::SharedBytes& raw = stream->as_stream()->data;
        return std::string(base::as_chars(raw.view()));
    }
    const cos::Dictionary& font(std::string_view name) const { return *fonts.get(name)->as_dictionary(); }
};

TEST(FallbackMessages, WithoutFaces) {
    cos::Document doc = open_pdf({{"<< /Type /Catalog >>"}});
    cos::Dictionary fonts;
    const FallbackFaces none;
    const auto message = [&](std::string_view text) {
        return build_fallback_fonts(doc, fonts, text, false, false, 240, none).error().message();
    };
    EXPECT_EQ(message("\u65E5\u672C"), japanese_fallback_missing().message());
    EXPECT_EQ(message("\u05E9\u05DC\u05D5\u05DD"),
              "this text needs Zantorel's Hebrew fallback font (Noto Sans Hebrew), which this build doesn't include "
              "(to build it in, set TAVRIN_FONTS_DIR to a tavrin-fonts checkout that has it)");
    EXPECT_EQ(message("\u05E9\u05B8\u05DC"),
              "Hebrew points (niqqud) can't be written into a PDF yet; type the text without them");
    EXPECT_EQ(message(""), "replacement text is empty");
    EXPECT_EQ(japanese_fallback_missing().message(),
              "this text needs Zantorel's Japanese fallback font, which this build doesn't include (official releases "
              "do; to build it in, set TAVRIN_FONTS_DIR to a tavrin-fonts checkout)");
    EXPECT_TRUE(fonts.empty());
    EXPECT_TRUE(doc.iter_changes().empty());
}

TEST_F(Fallback, OneFontForAFewCharacters) {
    auto built = build_fallback_fonts(doc, fonts, "ab ab", false, false, 240, faces);
    ASSERT_TRUE(built) << built.error().message();
    EXPECT_EQ(built->resources, std::vector<std::string>{"ZTJp"});
    EXPECT_EQ(built->family, faces.japanese.front().family);
    const cos::Dictionary& f = font("ZTJp");
    EXPECT_EQ(f.get_name("Subtype"), "Type3");
    EXPECT_EQ(f.get_name("Name"), "ZTJapanese");
    EXPECT_EQ(*f.get("LastChar"), cos::Object::from_i64(3));
    EXPECT_EQ(f.get_dictionary("CharProcs")->size(), 3u);
    const std::vector<std::string> keys = [&] {
        std::vector<std::string> out;
        for (const auto& [key, value] : f) out.push_back(key);
        return out;
    }();
    EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Subtype", "Name", "FontDescriptor", "FontBBox", "FontMatrix",
                                              "FirstChar", "LastChar", "Widths", "Encoding", "CharProcs", "ToUnicode"}));
    EXPECT_EQ(stream_text(*f.get("ToUnicode")),
              "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CMapType 2 def\n"
              "1 begincodespacerange\n<01> <FF>\nendcodespacerange\n3 beginbfchar\n<01> <0061>\n<02> <0062>\n"
              "<03> <0020>\nendbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    const cos::Dictionary descriptor = *doc.resolved_dictionary(*f.get("FontDescriptor"));
    EXPECT_EQ(descriptor.get_name("FontName"), remove_char(faces.japanese.front().family, U' ') + "-Regular");
    EXPECT_EQ(*descriptor.get("Flags"), cos::Object::from_i64(4));

    auto pieces = split_into_fallback_runs(*built, "ab ab");
    ASSERT_TRUE(pieces);
    EXPECT_EQ(*pieces, (std::vector<FontPiece>{{"ZTJp", {1, 2, 3, 1, 2}}}));
    EXPECT_FALSE(split_into_fallback_runs(*built, "abc"));
    EXPECT_EQ(FallbackEncoder(*built)("ba"), (std::vector<FontPiece>{{"ZTJp", {2, 1}}}));

    // The space has no outline: its procedure is the d1 line and f.
    const std::string space = stream_text(*f.get_dictionary("CharProcs")->get("g03"));
    EXPECT_EQ(space, format_edit_number(built->advances[2].second * 1000) + " 0 0 0 0 0 d1\nf\n");
}

TEST_F(Fallback, FontsAreCutAtTheCodeLimit) {
    // 241 ideographs of the face.
    std::string text;
    for (char32_t c = 0x4E00; base::decode_utf8(text).size() < 241; ++c)
        if (fonts::builtin_char_outline(faces.japanese.front(), c)) base::append_utf8(text, c);
    fonts.set("ZTJp", cos::Object::null());
    auto built = build_fallback_fonts(doc, fonts, text, false, false, 240, faces);
    ASSERT_TRUE(built) << built.error().message();
    EXPECT_EQ(built->resources, (std::vector<std::string>{"ZTJp1", "ZTJp2"}));
    EXPECT_EQ(*font("ZTJp1").get("LastChar"), cos::Object::from_i64(240));
    EXPECT_EQ(*font("ZTJp2").get("LastChar"), cos::Object::from_i64(1));
    const auto last = built->codes.at(base::decode_utf8(text).back());
    EXPECT_EQ(last, (std::pair<std::size_t, std::uint8_t>{1, 1}));
    const auto pieces = split_into_fallback_runs(*built, text);
    ASSERT_TRUE(pieces);
    ASSERT_EQ(pieces->size(), 2u);
    EXPECT_EQ((*pieces)[1], (FontPiece{"ZTJp2", {1}}));

    cos::Dictionary single;
    auto each = build_fallback_fonts(doc, single, "\u65E5\u672C", false, false, 0, faces);
    ASSERT_TRUE(each);
    EXPECT_EQ(each->resources, (std::vector<std::string>{"ZTJp", "ZTJp1"}));
}

// A text with letters no fallback face draws (Thai beside Japanese) is refused naming
// those letters, not the first face as though another face had them; a letter the first
// face lacks and another draws comes from that other face.
TEST_F(Fallback, LettersNoFaceDrawsAreNamedAndOthersComeFromTheFaceThatHasThem) {
    const auto refused = build_fallback_fonts(doc, fonts, "\u65E5\u0E01\u672C\u0E02\u0E01", false, false, 240, faces);
    ASSERT_FALSE(refused);
    const std::string message = refused.error().message();
    EXPECT_TRUE(message.starts_with("no fallback face (" + faces.japanese.front().family)) << message;
    EXPECT_TRUE(message.ends_with(") draws U+0E01 \u201C\u0E01\u201D, U+0E02 \u201C\u0E02\u201D")) << message;
    EXPECT_TRUE(fonts.empty());

    const fonts::BuiltinFont& first = faces.japanese.front();
    FallbackFaces two;
    two.japanese = {first, *faces.hebrew};
    char32_t lacked = 0;
    for (char32_t c = 0x21; c < 0x3000 && !lacked; ++c)
        if (!(c >= 0x0590 && c <= 0x05FF) && !fonts::builtin_char_outline(first, c) &&
            fonts::builtin_char_outline(*faces.hebrew, c))
            lacked = c;
    ASSERT_NE(lacked, 0u) << "every letter of " << faces.hebrew->family << " is in " << first.family;
    std::string text = "\u65E5";
    base::append_utf8(text, lacked);
    auto built = build_fallback_fonts(doc, fonts, text, false, false, 240, two);
    ASSERT_TRUE(built) << built.error().message();
    EXPECT_EQ(built->family, first.family);
    ASSERT_TRUE(built->codes.contains(lacked));
    const auto drawn = fallback_glyph_procedure(*faces.hebrew, lacked);
    ASSERT_TRUE(drawn);
    const cos::Dictionary& procs = *font("ZTJp").get_dictionary("CharProcs");
    std::vector<std::string> texts;
    for (const auto& [name, ref] : procs) texts.push_back(stream_text(ref));
    EXPECT_NE(std::ranges::find(texts, drawn->text), texts.end());
}

TEST_F(Fallback, HebrewAndGlyphProcedures) {
    auto built = build_fallback_fonts(doc, fonts, "\u05E9\u05DC\u05D5\u05DD 1", false, false, 240, faces);
    ASSERT_TRUE(built) << built.error().message();
    EXPECT_EQ(built->resources, std::vector<std::string>{"ZTHe"});
    EXPECT_EQ(built->family, faces.hebrew->family);
    EXPECT_EQ(font("ZTHe").get_name("Name"), "ZTHebrew");

    const fonts::BuiltinFont& face = faces.japanese.front();
    // Greek letters narrower than their advance get their ink width and a margin.
    const auto iota = fonts::builtin_char_outline(face, U'\u03B9');
    ASSERT_TRUE(iota);
    const auto procedure = fallback_glyph_procedure(face, U'\u03B9');
    ASSERT_TRUE(procedure);
    if (iota->max_x - iota->min_x < iota->advance) {
        EXPECT_NEAR(procedure->advance, iota->max_x - iota->min_x + 0.1, 1e-12);
        double wx = 0, llx = 0;
        ASSERT_EQ(std::sscanf(procedure->text.c_str(), "%lf 0 %lf", &wx, &llx), 2);
        EXPECT_GE(llx, 49);  // the ink starts at 0.05 em
        EXPECT_LE(llx, 50);
    }
    const auto latin = fallback_glyph_procedure(face, U'i');
    EXPECT_EQ(latin->advance, fonts::builtin_char_outline(face, U'i')->advance);
    EXPECT_TRUE(latin->text.ends_with("h\nf\n"));
    EXPECT_EQ(fallback_glyph_procedure(face, U'\u0E01').error().message(),
              "the " + face.family + " fallback font has no glyph for U+0E01");

    // A character beyond the basic plane has two UTF-16 units in the map.
    if (fonts::builtin_char_outline(face, U'\U00020B9F')) {
        cos::Dictionary more;
        auto wide = build_fallback_fonts(doc, more, "\U00020B9F", false, false, 240, faces);
        ASSERT_TRUE(wide);
        EXPECT_NE(stream_text(*more.get_dictionary("ZTJp")->get("ToUnicode")).find("<01> <D842DF9F>\n"),
                  std::string::npos);
    }
}

TEST(WrapWords, GreedyLinesOfWords) {
    LineMeasure helvetica;
    helvetica.size = 12;
    EXPECT_EQ(wrap_words_to_width("Hello world", 20, helvetica), (std::vector<std::string>{"Hello", "world"}));
    EXPECT_EQ(wrap_words_to_width("Hello world", 200, helvetica), (std::vector<std::string>{"Hello world"}));
    EXPECT_EQ(wrap_words_to_width("Incomprehensibilities", 20, helvetica),
              (std::vector<std::string>{"Incomprehensibilities"}));
    EXPECT_EQ(wrap_words_to_width("a\u3000b \t  c", 200, helvetica), (std::vector<std::string>{"a\u3000b c"}));
    EXPECT_EQ(wrap_words_to_width("", 200, helvetica), (std::vector<std::string>{""}));
    EXPECT_EQ(wrap_words_to_width(" \n\t", 200, helvetica), (std::vector<std::string>{""}));
    // Character spacing counts once per character, and both scales multiply.
    LineMeasure spaced = helvetica;
    spaced.char_spacing = 10;
    EXPECT_EQ(wrap_words_to_width("a b", 40, spaced).size(), 2u);  // 3 × 10 + widths
    LineMeasure scaled = helvetica;
    scaled.scale = 2;
    scaled.second_scale = 3;
    EXPECT_EQ(wrap_words_to_width("Hello world", 200, scaled).size(), 2u);

    // The font's own advances, a missing character adding nothing.
    LineMeasure own;
    own.size = 10;
    own.advances = std::vector<std::pair<char32_t, double>>{{U'a', 1}, {U' ', 0.5}};
    EXPECT_EQ(wrap_words_to_width("a a a", 25, own), (std::vector<std::string>{"a a", "a"}));
    EXPECT_EQ(wrap_words_to_width("a b b a", 25, own), (std::vector<std::string>{"a b b", "a"}));

    // Measured in a page font.
    const cos::Document doc = open_pdf({{"<< /Type /Catalog >>"}, {kNoSpace}});
    const fonts::PdfFont subset = font_of(doc, 2);
    LineMeasure page;
    page.font = &subset;
    page.shaping = true;
    page.size = 10;
    page.space_advance = 0.5;
    EXPECT_EQ(wrap_words_to_width("ab ab ab", 27, page), (std::vector<std::string>{"ab ab", "ab"}));
}

}  // namespace
}  // namespace zantorel::edit
