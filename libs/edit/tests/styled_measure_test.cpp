// Character advances, shaping with the page's own faces, and the measuring of
// placed characters for the styled paragraph writer.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "outside_fixture.hpp"
#include "text_fixture.hpp"
#include "zantorel/base/regex.hpp"
#include "zantorel/edit/styled.hpp"

namespace zantorel::edit {
namespace {

const std::string kNotoDir = "/usr/share/fonts/truetype/noto/";
const std::string kArabicFace = kNotoDir + "NotoSansArabic-Regular.ttf";
const std::string kDevanagariFace = kNotoDir + "NotoSansDevanagari-Regular.ttf";
const std::string kArabicText = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85";  // سلام عليكم
const std::string kDevanagariText = "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87";  // नमस्ते


// A page with F1 (Helvetica), F2 (Times-Bold) and the given (resource, base font,
// program file) TrueType fonts.
cos::Document page_with_faces(const std::vector<std::tuple<std::string, std::string, std::string>>& faces) {
    std::vector<testing::Body> extra;
    std::string entries;
    int next = 7;
    for (const auto& [name, base, file] : faces) {
        const std::string program = testing::read_file(file);
        EXPECT_FALSE(program.empty()) << file;
        entries += "/" + name + " " + std::to_string(next) + " 0 R ";
        extra.push_back({testing::truetype_font(base, next + 1)});
        extra.push_back({testing::truetype_descriptor(base, next + 2)});
        extra.push_back({"<< >>", program});
        next += 3;
    }
    return testing::open_pdf(testing::text_page({"BT /F1 10 Tf 72 700 Td (x) Tj ET"}, entries, std::move(extra)));
}

// The glyph ids and x positions (em) that hb-shape gives for the text and face.
std::vector<std::pair<std::uint32_t, double>> reference_shaping(const std::string& face, const std::string& text) {
    const testing::Run r = testing::run("hb-shape --no-glyph-names --font-size=1000 --output-format=json '" + face +
                                        "' '" + text + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::pair<std::uint32_t, double>> out;
    const std::regex glyph(R"re(\{"g":(\d+),"cl":\d+,"dx":(-?\d+),"dy":-?\d+,"ax":(-?\d+))re");
    double pen = 0;
    for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), glyph); it != std::sregex_iterator(); ++it) {
        out.emplace_back(static_cast<std::uint32_t>(std::stoul((*it)[1])), (pen + std::stod((*it)[2])) / 1000);
        pen += std::stod((*it)[3]);
    }
    return out;
}

TEST(ShapeWithSourceFace, NotNeededMissingAndWithoutProgram) {
    const cos::Document doc = page_with_faces({});
    const cos::Dictionary fonts = testing::page_fonts(doc);
    // Plain Latin is never shaped, even in a font without a program or of no resource.
    for (const char* resource : {"F1", "F9"}) {
        auto plain = shape_with_source_face(doc, fonts, resource, "Hello world");
        ASSERT_TRUE(plain) << plain.error().message();
        EXPECT_EQ(*plain, nullptr);
    }
    EXPECT_EQ(shape_with_source_face(doc, fonts, "F9", kArabicText).error().message(),
              "the shaped text has no font resource");
    EXPECT_EQ(shape_with_source_face(doc, fonts, "F1", kArabicText).error().message(),
              "complex text needs the complete source TrueType/OpenType face; load that font before editing");
}

TEST(ShapeWithSourceFace, AnotherSubsetOfTheFaceShapesWhatTheNamedOneLacks) {
    ASSERT_TRUE(testing::has_tool("hb-shape"));
    // FA carries a program without Arabic letters; FB, the same font by name after
    // its subset prefix, carries them; FC has another name.
    const cos::Document doc = page_with_faces({{"FA", "AAAAAA+NotoSansArabic-Regular", kDevanagariFace},
                                               {"FC", "CCCCCC+OtherFace", kArabicFace},
                                               {"FB", "BBBBBB+NotoSansArabic-Regular", kArabicFace}});
    const cos::Dictionary fonts = testing::page_fonts(doc);
    auto shaped = shape_with_source_face(doc, fonts, "FA", kArabicText);
    ASSERT_TRUE(shaped) << shaped.error().message();
    ASSERT_NE(*shaped, nullptr);
    EXPECT_EQ((*shaped)->base_font, "AAAAAA+NotoSansArabic-Regular");
    EXPECT_EQ((*shaped)->program.size(), testing::read_file(kArabicFace).size());

    const auto expected = reference_shaping(kArabicFace, kArabicText);
    ASSERT_EQ((*shaped)->glyphs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*shaped)->glyphs[i].glyph, expected[i].first) << i;
        EXPECT_NEAR((*shaped)->glyphs[i].x, expected[i].second, 1e-3) << i;
    }
    // A font of another name is never a candidate.
    const cos::Document other = page_with_faces({{"FA", "AAAAAA+NotoSansArabic-Regular", kDevanagariFace},
                                                 {"FC", "CCCCCC+OtherFace", kArabicFace}});
    EXPECT_FALSE(shape_with_source_face(other, testing::page_fonts(other), "FA", kArabicText));
}

TEST(ShapeWithSourceFace, DevanagariMatchesTheReferenceShaper) {
    ASSERT_TRUE(testing::has_tool("hb-shape"));
    const cos::Document doc = page_with_faces({{"FD", "DDDDDD+NotoSansDevanagari-Regular", kDevanagariFace}});
    auto shaped = shape_with_source_face(doc, testing::page_fonts(doc), "FD", kDevanagariText);
    ASSERT_TRUE(shaped) << shaped.error().message();
    ASSERT_NE(*shaped, nullptr);
    const auto expected = reference_shaping(kDevanagariFace, kDevanagariText);
    ASSERT_EQ((*shaped)->glyphs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*shaped)->glyphs[i].glyph, expected[i].first) << i;
        EXPECT_NEAR((*shaped)->glyphs[i].x, expected[i].second, 1e-3) << i;
    }
}

// A run at the origin of an identity space, drawn at size 10 with the resource.
TextRun plain_run(const std::string& resource, double size = 10) {
    TextRun run;
    run.resource = resource;
    run.state.font = resource;
    run.state.font_size = size;
    run.size = size;
    run.scale = 1;
    run.text_matrix = geom::Matrix{};
    run.ctm = geom::Matrix{};
    return run;
}

struct Measuring {
    cos::Document doc;
    cos::Dictionary font_dictionary;
    std::map<std::string, fonts::PdfFont> fonts;
    std::vector<TextRun> runs;
    std::map<std::size_t, StyleRange> ranges;
    std::map<std::size_t, double> fits;
    ParagraphStyle style;

    AdvanceContext context() const {
        AdvanceContext c;
        c.runs = runs;
        c.fallback_run = &runs.front();
        c.fonts = &fonts;
        c.ranges = &ranges;
        c.style = &style;
        c.document = &doc;
        c.font_dictionary = &font_dictionary;
        c.fit_factors = &fits;
        return c;
    }
};

Measuring measuring(cos::Document doc) {
    Measuring m{std::move(doc), {}, {}, {}, {}, {}, {}};
    m.font_dictionary = testing::page_fonts(m.doc);
    for (const cos::DictEntry& e : m.font_dictionary)
        if (auto dict = m.doc.resolved_dictionary(e.second)) m.fonts.emplace(e.first, fonts::PdfFont::load(m.doc, *dict));
    return m;
}

std::vector<GlyphItem> items_of(std::string_view text, std::size_t run, const std::string& resource) {
    std::vector<GlyphItem> out;
    base::for_each_utf8(text, [&](char32_t c) { out.push_back({run, c, resource}); });
    return out;
}

TEST(CharAdvance, StyleSizesScalesAndFits) {
    Measuring m = measuring(page_with_faces({}));
    m.runs.push_back(plain_run("F1"));
    const GlyphItem a{0, U'A', "F1"};
    const double helvetica_a = 0.667 * 10;  // Helvetica's A at 10 points
    EXPECT_NEAR(char_advance(m.context(), a), helvetica_a, 1e-9);
    EXPECT_EQ(char_advance(m.context(), {0, U'A', "F7"}), 0);

    struct Case {
        const char* what;
        std::optional<double> scaling;  // percent, of the style
        std::optional<double> size;
        double run_scale;
        double expected;
    };
    const Case cases[] = {
        {"5 % is 10 %", 5, std::nullopt, 1, helvetica_a * 0.1},
        {"2000 % is 1000 %", 2000, std::nullopt, 1, helvetica_a * 10},
        {"size 0 is 0.1", std::nullopt, 0, 1, 0.667 * 0.1},
        // A run of scale 0 sets the size in text space as 0.1 / 1e-6, and its
        // horizontal scale comes from its identity matrices.
        {"scale 0 divides by 1e-6", std::nullopt, 0, 0, 0.667 * 0.1 / 1e-6},
    };
    for (const Case& c : cases) {
        m.style = {};
        m.style.horizontal_scaling = c.scaling;
        m.style.font_size = c.size;
        m.runs[0].scale = c.run_scale;
        EXPECT_NEAR(char_advance(m.context(), a), c.expected, 1e-6 * c.expected) << c.what;
    }
    m.style = {};
    m.runs[0].scale = 1;
    // A range of the run comes before the style; the fit factor multiplies.
    m.style.font_size = 20;
    m.ranges[0].font_size = 5;
    m.fits[0] = 2;
    EXPECT_NEAR(char_advance(m.context(), a), 0.667 * 5 * 2, 1e-9);
    // Past the run list the fallback run stands in.
    EXPECT_NEAR(char_advance(m.context(), {7, U'A', "F1"}), 0.667 * 20, 1e-9);
}

TEST(RunHorizontalScale, FirstAxisElseTheRunScale) {
    TextRun run = plain_run("F1");
    run.text_matrix = geom::Matrix{3, 4, 0, 1, 50, 60};
    run.ctm = geom::Matrix{2, 0, 0, 2, 0, 0};
    EXPECT_DOUBLE_EQ(run_horizontal_scale(run), 10);
    run.text_matrix = geom::Matrix{0, 0, 0, 0, 50, 60};
    run.scale = 7;
    EXPECT_DOUBLE_EQ(run_horizontal_scale(run), 7);
    run.text_matrix = geom::Matrix{NAN, 0, 0, 1, 0, 0};
    EXPECT_DOUBLE_EQ(run_horizontal_scale(run), 7);
}

TEST(MeasureGlyphItems, ShapedGroupsFollowTheAdvanceFormula) {
    Measuring m = measuring(page_with_faces({{"FB", "BBBBBB+NotoSansArabic-Regular", kArabicFace}}));
    m.runs.push_back(plain_run("FB"));
    m.runs.push_back(plain_run("F1"));
    const std::string five = "\xD8\xB3\xD9\x84\xD8\xA7 \xD9\x85";  // four letters and a space
    auto shaped = shape_with_source_face(m.doc, m.font_dictionary, "FB", five);
    ASSERT_TRUE(shaped && *shaped);
    const double a = (*shaped)->advance;

    SourceShaper shaper(m.doc, m.font_dictionary);
    struct Case {
        const char* what;
        double word_spacing, char_spacing, extra;
    };
    // 10 A; one space adds Tw; five characters add 5 Tc.
    for (const Case& c : {Case{"plain", 0, 0, 0}, Case{"word spacing", 1, 0, 1}, Case{"char spacing", 0, 1, 5}}) {
        m.runs[0].state.word_spacing = c.word_spacing;
        m.runs[0].state.char_spacing = c.char_spacing;
        auto width = measure_glyph_items(m.context(), shaper, items_of(five, 0, "FB"));
        ASSERT_TRUE(width) << width.error().message();
        EXPECT_NEAR(*width, 10 * a + c.extra, 1e-9) << c.what;
    }
    // Latin items of another run add their own advances; an unshapeable group fails.
    m.runs[0].state = plain_run("FB").state;
    std::vector<GlyphItem> mixed = items_of(five, 0, "FB");
    for (const GlyphItem& g : items_of("AA", 1, "F1")) mixed.push_back(g);
    EXPECT_NEAR(*measure_glyph_items(m.context(), shaper, mixed), 10 * a + 2 * 6.67, 1e-9);
    EXPECT_EQ(measure_glyph_items(m.context(), shaper, items_of(five, 1, "F1")).error().message(),
              "complex text needs the complete source TrueType/OpenType face; load that font before editing");
}

// A TeX subset that draws f only inside its ligature glyphs: letters it lacks alone take
// the width of the one glyph that draws them together, the letters it has their own.
TEST(MeasureGlyphItems, LettersDrawnOnlyByALigatureGlyphTakeItsWidthOnce) {
    std::string widths;
    for (int code = 11; code <= 105; ++code) {
        static const std::map<int, int> kDrawn{{11, 600}, {12, 550}, {13, 560}, {14, 800}, {15, 820},
                                                {100, 500}, {101, 450}, {105, 280}};
        const auto width = kDrawn.find(code);
        widths += std::to_string(width == kDrawn.end() ? 0 : width->second) + " ";
    }
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMR8 /FirstChar 11 /Widths [" + widths +
                             "] /Encoding << /Differences [11 /ff /fi /fl /ffi /ffl 100 /d /e 105 /i] >> >>";
    Measuring m = measuring(testing::open_pdf(testing::text_page({"BT /F1 10 Tf 72 700 Td (x) Tj ET"}, "/FL 7 0 R",
                                                                 {{font}})));
    m.runs.push_back(plain_run("FL"));
    SourceShaper shaper(m.doc, m.font_dictionary);
    struct Case {
        std::string_view text;
        double thousandths;  // of the size, 10 points
    };
    for (const Case& c : {Case{"fie", 550 + 450}, Case{"diffe", 500 + 280 + 600 + 450}, Case{"ffi", 800},
                          Case{"fl", 560}, Case{"die", 500 + 280 + 450}, Case{"f", 0}}) {
        auto width = measure_glyph_items(m.context(), shaper, items_of(c.text, 0, "FL"));
        ASSERT_TRUE(width) << width.error().message();
        EXPECT_NEAR(*width, c.thousandths / 100, 1e-9) << c.text;
    }
}

}  // namespace
}  // namespace zantorel::edit
