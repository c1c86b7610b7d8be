#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "faces.hpp"
#include "zantorel/edit/added_text.hpp"

namespace zantorel::edit {
namespace {

using testing::NoFaces;

AddedText box(std::string text, double x0, double x1, double size = 12) {
    AddedText t;
    t.text = std::move(text);
    t.rect = {x0, 0, x1, 100};
    t.size = size;
    return t;
}

std::vector<std::string> texts(const std::vector<AddedLine>& lines) {
    std::vector<std::string> out;
    for (const AddedLine& l : lines) out.push_back(l.text);
    return out;
}

using Lines = std::vector<std::string>;

TEST(WrapAddedText, WordsBreakGreedilyAndStayWhole) {
    struct Case {
        AddedText item;
        Lines lines;
    };
    for (const Case& c : {
             Case{box("Hello world", 0, 20), {"Hello", "world"}},
             Case{box("Hello world", 0, 200), {"Hello world"}},
             Case{box("Incomprehensibilities", 0, 20), {"Incomprehensibilities"}},
             Case{box("a\n\nb", 0, 200), {"a", "", "b"}},
             Case{box("a\n", 0, 200), {"a", ""}},
             Case{box(" lead  two", 0, 200), {"lead  two"}},
             Case{box("i i", 0, 5), {"i i"}},                 // wraps at the font size: 12 points
             Case{box("Hello world", 20, 0), {"Hello", "world"}},  // corners in either order
             Case{box("a\rb", 0, 200), {"a\rb"}},
         })
        EXPECT_EQ(texts(wrap_added_text(c.item)), c.lines) << c.item.text;
}

TEST(DrawableCharacters, WhatTheBoxCanAndCannotDraw) {
    const NoFaces none;
    EXPECT_EQ(first_unsupported_char(box("Caf\u00E9 \u20AC 5", 0, 100)), std::nullopt);
    EXPECT_EQ(first_unsupported_char(box("ab \u4E2D", 0, 100)), U'\u4E2D');
    EXPECT_EQ(first_unsupported_char(box("x \u0E01\u0E02", 0, 100), none), U'\u0E01');
    EXPECT_EQ(first_unsupported_char(box("\u0645 x", 0, 100), none), U'\u0645');
    // Directional marks are dropped by the shaping, but count as undrawable here.
    EXPECT_EQ(first_undrawable_char_skipping_arabic("\u0645\u0631 \u200F x\n\t", none), U'\u200F');
    EXPECT_EQ(first_undrawable_char_skipping_arabic("\u0645\u061C", none), U'\u061C');
    EXPECT_EQ(first_undrawable_char_skipping_arabic("\u0E01", none), U'\u0E01');
    EXPECT_EQ(remove_char("a\u0E01b\u0E01", U'\u0E01'), "ab");
}

TEST(ShapingMessages, ThaiAndArabicByKind) {
    EXPECT_EQ(thai_text_error(ShapingFailure::CannotShow, "\u0E01").message(), "the Thai font can't show \"\u0E01\"");
    EXPECT_EQ(thai_text_error(ShapingFailure::TooComplex, "x").message(),
              "the Thai glyphs are too complex; use a shorter text box");
    EXPECT_EQ(arabic_text_error(ShapingFailure::CannotShow, "\u0645").message(), "the Arabic font can't show \"\u0645\"");
    EXPECT_EQ(arabic_text_error(ShapingFailure::TooComplex, "\u0645").message(),
              "the Arabic font's glyphs for \"\u0645\" are too complex");
    const NoFaces none;
    EXPECT_EQ(shape_added_text_line(box("", 0, 1), "\u0E01", false, none).error().message(),
              thai_text_error(ShapingFailure::FaceMissing, "").message());
    // Without faces a Thai paragraph breaks by words and measures with the standard widths.
    EXPECT_EQ(texts(wrap_added_text(box("\u0E01 \u0E02", 0, 200), none)), (Lines{"\u0E01 \u0E02"}));
}

// With this build's faces.
class WithFaces : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::build_has_faces()) GTEST_SKIP() << "this build has no Thai and Arabic faces";
    }
};

TEST_F(WithFaces, ThaiBreaksBetweenClustersWithOrWithoutSpaces) {
    const std::string thai = "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E07\u0E48\u0E32\u0E22\u0E21\u0E32\u0E01";
    const auto lines = wrap_added_text(box(thai, 0, 40));
    ASSERT_GT(lines.size(), 1u);
    std::string joined;
    for (const AddedLine& l : lines) {
        EXPECT_FALSE(l.right_to_left);
        joined += l.text;
    }
    EXPECT_EQ(joined, thai);
    EXPECT_EQ(first_unsupported_char(box(thai + "\u4E2D", 0, 40)), U'\u4E2D');
}

TEST_F(WithFaces, ArabicParagraphsTakeTheirBaseDirection) {
    const std::string arabic = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645";
    for (const AddedLine& l : wrap_added_text(box(arabic + " (PDF 12)", 0, 300))) EXPECT_TRUE(l.right_to_left);
    for (const AddedLine& l : wrap_added_text(box("Hello " + arabic, 0, 300))) EXPECT_FALSE(l.right_to_left);
    EXPECT_EQ(first_unsupported_char(box(arabic + " \u03A9", 0, 300)), U'\u03A9');
}

TEST_F(WithFaces, RightToLeftLinesComeOutInVisualOrder) {
    AddedText item = box("", 0, 300);
    // Hebrew in a right-to-left line: one plain segment, reversed; the Latin word
    // and the number keep their order; the right-to-left mark is dropped.
    auto line = shape_added_text_line(item, "\u05D0\u05D1(\u05D2) abc 12\u200F", true);
    ASSERT_TRUE(line) << line.error().message();
    ASSERT_FALSE(line->segments.empty());
    std::string plain;
    for (const LineSegment& s : line->segments)
        if (const auto* p = std::get_if<std::string>(&s)) plain += *p + "|";
    EXPECT_EQ(plain, "abc 12|(\u05D2)\u05D1\u05D0|") << plain;
    EXPECT_EQ(plain.find("\u200F"), std::string::npos);
    EXPECT_DOUBLE_EQ(line->width, shaped_line_width(item, line->segments));
    // Arabic is shaped, and the space and full stop between Arabic words with it; the
    // brackets, which the face lacks, are plain, swapped, in reverse segment order.
    auto arabic = shape_added_text_line(item, "\u0645\u0631\u062D\u0628\u0627. (\u0628\u0643\u0645)", true);
    ASSERT_TRUE(arabic);
    ASSERT_EQ(arabic->segments.size(), 4u);
    EXPECT_EQ(std::get<std::string>(arabic->segments[0]), "(");
    EXPECT_EQ(std::get<std::string>(arabic->segments[2]), ")");
    const auto& first_word = std::get<ShapedClusters>(arabic->segments[3]);
    EXPECT_EQ(first_word.front().text, " ");  // visual order: the space stands at the left
}

// Faces whose every glyph is a unit square, for the font and text-object writers.
class SquareFaces final : public ScriptFaces {
public:
    bool has_face(ShapingFace) const override { return true; }
    bool has_char(ShapingFace, char32_t) const override { return true; }
    std::optional<std::vector<fonts::ShapedCluster>> shape(ShapingFace, std::string_view, bool) const override {
        return std::nullopt;
    }
    std::expected<fonts::GlyphOutline, fonts::ShapingFaceOutlineError> outline(ShapingFace,
                                                                              std::uint32_t glyph) const override {
        if (glyph == 666) return std::unexpected(fonts::ShapingFaceOutlineError::TooComplex);
        fonts::GlyphOutline o;
        o.paths = {{{0, 0}, {0.5, 0}, {0.5, 0.5}}};
        o.max_x = o.max_y = 0.5;
        o.advance = 0.5;
        return o;
    }
    std::optional<std::string> family_name(ShapingFace face) const override {
        return face == ShapingFace::Arabic ? std::optional<std::string>("Test Naskh") : std::nullopt;
    }
};

fonts::ShapedCluster cluster(std::uint32_t glyph, std::string text, ShapingFace face = ShapingFace::Arabic,
                             double advance = 0.5) {
    fonts::ShapedCluster c;
    c.glyphs = {{glyph, 0, 0}};
    c.text = std::move(text);
    c.advance = advance;
    c.face = face;
    return c;
}

std::string data(const cos::Document& doc, const cos::Object& ref) {
    auto bytes = doc.resolve(ref)->as_stream()->decoded_data();
    return std::string(base::as_chars(base::ByteView(*bytes)));
}

TEST(ShapedType3Font, GlyphProgramsWidthsAndUnicodeMap) {
    cos::Document doc = testing::open_pdf({{"<< /Type /Catalog >>"}});
    const SquareFaces faces;
    std::vector<fonts::ShapedCluster> clusters;
    for (std::uint32_t i = 0; i < 102; ++i) clusters.push_back(cluster(i + 1, "\u0645"));
    clusters[101].text.clear();
    clusters[5].advance = 0.5625;
    clusters[7].glyphs[0].glyph = 999;  // no outline in the table
    OutlineTable outlines;
    for (std::uint32_t i = 0; i < 102; ++i)
        if (i + 1 != 999) outlines.emplace(std::make_pair(ShapingFace::Arabic, i + 1), *faces.outline(ShapingFace::Arabic, 1));
    auto id = build_shaped_type3_font(doc, clusters, outlines, faces);
    ASSERT_TRUE(id);
    const cos::Dictionary& font = *doc.get_object(id->number)->as_dictionary();
    std::vector<std::string> keys;
    for (const auto& [k, v] : font) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Subtype", "FontDescriptor", "FontBBox", "FontMatrix", "FirstChar",
                                              "LastChar", "Widths", "Encoding", "CharProcs", "ToUnicode"}));
    EXPECT_EQ(font.get_integer("LastChar"), 102);
    EXPECT_EQ((*font.get_array("Widths"))[5].as_f64(), 563.0);
    const cos::Dictionary& procs = *font.get_dictionary("CharProcs");
    EXPECT_EQ(data(doc, *procs.get("g06")), "562.5 0 0 0 500 500 d1\n0 0 m\n500 0 l\n500 500 l\nh\nf\n");
    EXPECT_EQ(data(doc, *procs.get("g08")), "500 0 0 0 0 0 d1\n");
    EXPECT_TRUE(procs.contains_key("g65"));
    const std::string cmap = data(doc, *font.get("ToUnicode"));
    EXPECT_NE(cmap.find("100 beginbfchar\n<01> <0645>\n"), std::string::npos);
    EXPECT_NE(cmap.find("endbfchar\n1 beginbfchar\n<65> <0645>\nendbfchar\nendcmap\n"), std::string::npos);
    EXPECT_EQ(cmap.find("<66> "), std::string::npos);  // the cluster without text has no entry
    EXPECT_TRUE(procs.contains_key("g66"));
    const cos::Dictionary& descriptor = *doc.get_object(font.get_reference("FontDescriptor")->number)->as_dictionary();
    EXPECT_EQ(descriptor.get_name("FontName"), "TestNaskh");

    // Mixed scripts take the program's own name.
    auto mixed = build_shaped_type3_font(doc, std::vector{cluster(1, "a"), cluster(2, "b", ShapingFace::Thai)}, outlines,
                                         faces);
    const cos::Dictionary& mixed_font = *doc.get_object(mixed->number)->as_dictionary();
    const cos::Dictionary& mixed_descriptor =
        *doc.get_object(mixed_font.get_reference("FontDescriptor")->number)->as_dictionary();
    EXPECT_EQ(mixed_descriptor.get_name("FontName"), "ZantorelShapedText");
    EXPECT_EQ(mixed_descriptor.get("FontFamily")->as_string()->bytes, "Zantorel Shaped Text");
}

TEST(ShapedAddedText, FontsNamesCodesAndRuns) {
    cos::Document doc = testing::open_pdf({{"<< /Type /Catalog >>"}});
    const SquareFaces faces;
    AddedText item = box("", 0, 100, 10);
    // 241 distinct clusters, the first repeated at the end.
    ShapedLine line;
    line.text = "t";
    ShapedClusters clusters;
    for (std::uint32_t i = 0; i < 241; ++i) clusters.push_back(cluster(i + 1, "c" + std::to_string(i)));
    clusters.push_back(clusters.front());
    line.segments = {clusters, std::string("ab"), ShapedClusters{clusters.front()}};
    cos::Dictionary used;
    const std::uint32_t next = static_cast<std::uint32_t>(doc.next_object_number());
    // The first font's object number: after its 240 glyph streams, the map and the descriptor.
    used.set("ZTAr" + std::to_string(next + 242), cos::Object::null());
    cos::Dictionary fonts;
    fonts.set("ZTAr" + std::to_string(next + 242) + "_1", cos::Object::null());
    std::string content;
    ASSERT_TRUE(write_shaped_added_text(doc, item, std::vector{line}, used, fonts, content, faces));
    EXPECT_TRUE(fonts.contains_key("ZTAr" + std::to_string(next + 242) + "_2")) << content.substr(0, 200);
    ASSERT_EQ(fonts.size(), 3u);
    const std::string second = fonts.iter()[2].first;
    // Cluster 241 is code 1 of the second font; the repeated first cluster is code 1 of the first.
    EXPECT_NE(content.find("/" + second + " 10 Tf 1 0 0 1 1200 "), std::string::npos);
    EXPECT_EQ(content.find("BT 0 0 0 rg\n/Span <</ActualText <FEFF0074>>> BDC\n/ZTAr"), 0u);
    // The text run makes the standard font current, so the next cluster sets its font again.
    const std::size_t text_run = content.find("/ZTFHelvetica 10 Tf 0 Tw");
    ASSERT_NE(text_run, std::string::npos);
    EXPECT_NE(content.find("Tj\n/ZTAr" + std::to_string(next + 242) + "_2 10 Tf", text_run), std::string::npos);
    EXPECT_TRUE(content.ends_with("EMC\nET\n"));

    // An outline that cannot be had: nothing written or created.
    std::string untouched;
    cos::Dictionary none;
    const auto before = doc.next_object_number();
    ShapedLine bad;
    bad.segments = {ShapedClusters{cluster(666, "\u0645")}};
    EXPECT_EQ(write_shaped_added_text(doc, item, std::vector{bad}, used, none, untouched, faces).error().message(),
              "the Arabic font's glyphs for \"\u0645\" are too complex");
    EXPECT_TRUE(untouched.empty());
    EXPECT_EQ(doc.next_object_number(), before);
}

TEST(ShapedAddedText, JustifiedLinesAndEmptySpans) {
    cos::Document doc = testing::open_pdf({{"<< /Type /Catalog >>"}});
    AddedText item = box("", 0, 100, 10);
    item.align = 3;
    ShapedLine first{"a b", {std::string("a b")}, true, 20};
    ShapedLine last{"c d", {std::string("c d")}, true, 20};
    ShapedLine empty{"", {}, false, 0};
    std::string content;
    cos::Dictionary fonts;
    ASSERT_TRUE(write_shaped_added_text(doc, item, std::vector{first, last}, {}, fonts, content, SquareFaces()));
    // The first line stretches its one space by 80 and, reading right to left, starts at 100 - 20 - 80;
    // the last line is not stretched and starts at 100 - 20.
    EXPECT_NE(content.find("/ZTFHelvetica 10 Tf 80 Tw 1 0 0 1 0 90.5 Tm"), std::string::npos) << content;
    EXPECT_NE(content.find("/ZTFHelvetica 10 Tf 0 Tw 1 0 0 1 80 78.5 Tm"), std::string::npos) << content;
    EXPECT_TRUE(fonts.empty());
    std::string spans;
    ASSERT_TRUE(write_shaped_added_text(doc, item, std::vector{empty}, {}, fonts, spans, SquareFaces()));
    EXPECT_EQ(spans, "BT 0 0 0 rg\n/Span <</ActualText <FEFF>>> BDC\nEMC\nET\n");
}

}  // namespace
}  // namespace zantorel::edit
