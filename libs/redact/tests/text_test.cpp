// Glyph-level text removal: positions kept by TJ adjustments, the one-fifth rule,
// spacing, the quote operators, vertical writing and page-area mode.
#include "redact_fixture.hpp"

namespace zantorel::redact {
namespace {

using namespace testing;
using geom::Rect;

// A page whose resources name Helvetica as F1 and the given fonts after it (objects 4 on).
cos::Document font_doc(const std::string& more_fonts = "", std::vector<Body> extra = {}) {
    std::vector<Body> objects{{kHelvetica}};
    for (Body& b : extra) objects.push_back(std::move(b));
    return open_pdf(pages_pdf({"/MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R " + more_fonts + " >> >>"},
                              std::move(objects)));
}

// Helvetica 12 at (100, 700): "Secret" spans 100 .. 100 + 12 * (0.667 + 0.556 + 0.5 + 0.333 + 0.556 + 0.278).
constexpr double kSecretEnd = 100 + 12 * 2.89;

struct TextCase {
    const char* name;
    std::string content;
    std::vector<Rect> areas;
    std::optional<std::string> expected;
    std::uint64_t removed;
};

TEST(GlyphRemoval, KeepsTheOtherGlyphsWhereTheyWere) {
    const std::vector<TextCase> cases = {
        {"first word of two", "BT /F1 12 Tf 100 700 Td (Secret data) Tj ET", {{99, 695, kSecretEnd - 0.5, 712}},
         normal("BT /F1 12 Tf 100 700 Td [-2890 ( data)] TJ ET"), 6},
        {"one glyph of width 667", "BT /F1 12 Tf 100 700 Td (Sa) Tj ET", {{100, 695, 104, 712}},
         normal("BT /F1 12 Tf 100 700 Td [-667.0 (a)] TJ ET"), 1},
        {"a glyph between two kept", "BT /F1 12 Tf 100 700 Td (aSa) Tj ET", {{108, 695, 112, 712}},
         normal("BT /F1 12 Tf 100 700 Td [(a) -667.0 (a)] TJ ET"), 1},
        {"an adjustment after a removed glyph merges", "BT /F1 12 Tf 100 700 Td [(S) -100 (a)] TJ ET",
         {{100, 695, 104, 712}}, normal("BT /F1 12 Tf 100 700 Td [-767.0 (a)] TJ ET"), 1},
        {"word spacing of a removed space", "BT /F1 10 Tf 3 Tw 100 700 Td (a b) Tj ET", {{106, 695, 108.5, 712}},
         normal("BT /F1 10 Tf 3 Tw 100 700 Td [(a) -578 (b)] TJ ET"), 1},
        {"character spacing and scaling", "BT /F1 10 Tf 2 Tc 50 Tz 100 700 Td (ab) Tj ET", {{100, 695, 103, 712}},
         normal("BT /F1 10 Tf 2 Tc 50 Tz 100 700 Td [-756 (b)] TJ ET"), 1},
        {"double quote", "BT /F1 10 Tf 12 TL 100 700 Td 1 2 (ab) \" ET", {{100, 680, 103, 695}},
         normal("BT /F1 10 Tf 12 TL 100 700 Td 1 Tw 2 Tc T* [-756 (b)] TJ ET"), 1},
        {"single quote", "BT /F1 10 Tf 12 TL 100 700 Td (ab) ' ET", {{100, 685, 103, 695}},
         normal("BT /F1 10 Tf 12 TL 100 700 Td T* [-556 (b)] TJ ET"), 1},
        {"hex string written as literal", "BT /F1 12 Tf 100 700 Td <536162> Tj ET", {{100, 695, 104, 712}},
         normal("BT /F1 12 Tf 100 700 Td [-667.0 (ab)] TJ ET"), 1},
        {"rotated text matrix", "BT /F1 12 Tf 0 1 -1 0 300 300 Tm (Sa) Tj ET", {{288, 300, 302, 304}},
         normal("BT /F1 12 Tf 0 1 -1 0 300 300 Tm [-667.0 (a)] TJ ET"), 1},
        {"invisible text goes too", "BT 3 Tr /F1 12 Tf 100 700 Td (S) Tj ET", {{100, 695, 104, 712}},
         normal("BT 3 Tr /F1 12 Tf 100 700 Td [-667.0] TJ ET"), 1},
        {"size 0 leaves no adjustment", "BT /F1 0 Tf 100 700 Td (S) Tj ET", {{99, 699, 101, 701}},
         normal("BT /F1 0 Tf 100 700 Td [] TJ ET"), 1},
        {"size 0 with character spacing keeps the places by Tm", "BT /F1 0 Tf 12 Tc 100 700 Td (abc) Tj 0 -20 Td (d) Tj ET",
         {{99, 699, 101, 701}},
         normal("BT /F1 0 Tf 12 Tc 100 700 Td 1 0 0 1 112 700 Tm [(bc)] TJ 1 0 0 1 100 700 Tm 0 -20 Td (d) Tj ET"), 1},
        {"size 0 with the last glyph removed", "BT /F1 0 Tf 12 Tc 100 700 Td (ab) Tj (c) ' ET", {{111, 699, 113, 701}},
         normal("BT /F1 0 Tf 12 Tc 100 700 Td [(a)] TJ 1 0 0 1 124 700 Tm 1 0 0 1 100 700 Tm (c) ' ET"), 1},
        {"a non-string operand shows nothing", "BT /F1 12 Tf 100 700 Td 5 Tj ET", {{0, 0, 612, 792}}, std::nullopt, 0},
        {"text far from the areas", "BT /F1 12 Tf 100 700 Td (abc) Tj ET", {{300, 300, 400, 400}}, std::nullopt, 0},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        cos::Document doc = font_doc();
        const Rewritten r = rewrite_content(doc, {c.content}, c.areas, first_page_resources(doc));
        EXPECT_EQ(r.text(), c.expected);
        EXPECT_EQ(r.summary.glyphs_removed, c.removed);
        Rewritten counted = rewrite_content(doc, {c.content}, c.areas, first_page_resources(doc), true);
        EXPECT_EQ(counted.text(), std::nullopt);
        EXPECT_EQ(counted.result.hits, c.removed);
    }
}

TEST(GlyphRemoval, MoreThanAFifthOfTheWidthMustLieUnderTheArea) {
    cos::Document doc = font_doc();
    const auto removed = [&](const std::string& content, double x0) {
        return rewrite_content(doc, {content}, {{x0, 0, 300, 300}}, first_page_resources(doc)).summary.glyphs_removed;
    };
    // "S" of size 100 spans 100 .. 166.7: the fifth is capped at one unit.
    const std::string wide = "BT /F1 100 Tf 100 100 Td (S) Tj ET";
    EXPECT_EQ(removed(wide, 165.8), 0u);
    EXPECT_EQ(removed(wide, 165.6), 1u);
    // "i" of size 10 spans 100 .. 102.22: a fifth of its width, 0.444.
    const std::string narrow = "BT /F1 10 Tf 100 100 Td (i) Tj ET";
    EXPECT_EQ(removed(narrow, 102.22 - 0.43), 0u);
    EXPECT_EQ(removed(narrow, 102.22 - 0.46), 1u);
    // Vertically too: an area over the lowest 1.5 of a 1.15 x 10 high box keeps the glyph.
    EXPECT_EQ(rewrite_content(doc, {narrow}, {{0, 0, 300, 97.5 + 0.2}}, first_page_resources(doc)).summary.glyphs_removed,
              0u);
    EXPECT_EQ(rewrite_content(doc, {narrow}, {{0, 0, 300, 97.5 + 2.5}}, first_page_resources(doc)).summary.glyphs_removed,
              1u);
}

TEST(GlyphRemoval, ADegenerateGlyphGoesWhenItsOriginLiesInAnArea) {
    cos::Document doc = font_doc();
    // Scaled flat: the boxes have no height.
    const std::string content = "1 0 0 0.0001 0 0 cm BT /F1 12 Tf 100 0 Td (ab) Tj ET";
    const Rewritten r = rewrite_content(doc, {content}, {{100, -1, 100, 1}}, first_page_resources(doc));
    EXPECT_EQ(r.summary.glyphs_removed, 1u);
}

// Glyphs whose boxes came out empty or misplaced go when the area lies over where they
// draw: a Type 3 font whose matrix turns glyph space upside down, shown through a
// text matrix that turns it back (the glyphs draw 0.75 .. 9.75 above the baseline); a
// non-embedded Symbol font whose Differences put degree (400) and mu (576) at codes 1
// and 2; a mark without advance (B of this Courier) after the last letter, just past an
// area drawn to the letters' ink. (A Type 3 font's widths are in text space units here,
// and one whose glyphs all went is shown as a copy without their procedures.)
TEST(GlyphRemoval, GlyphsWithOddBoxesGoWhereTheyDraw) {
    cos::Document doc = font_doc(
        "/T3 5 0 R /S1 8 0 R /Z 9 0 R",
        {{"<< /Type /Font /Subtype /Type3 /FontMatrix [1 0 0 -1 0 0] /FontBBox [0 0 75 75] /CharProcs 6 0 R "
          "/Encoding << /Differences [65 /A] >> /FirstChar 65 /LastChar 65 /Widths [80] /Resources << >> >>"},
         {"<< /A 7 0 R >>"},
         {"<< >>", "80 0 0 0 75 75 d1 5 5 65 65 re f"},
         {"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding << /Differences [1 /degree /mu] >> >>"},
         {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 65 /LastChar 67 /Widths [600 0 600] >>"}});
    const std::vector<TextCase> cases = {
        {"flipped Type 3 glyphs", "BT /T3 1 Tf 0.15 0 0 -0.15 100 600 Tm (AA) Tj ET", {{101, 602, 123, 608}},
         normal("BT /ZTRedacted1 1 Tf 0.15 0 0 -0.15 100 600 Tm [-160000] TJ ET"), 2},
        {"the right half of a flipped glyph", "BT /T3 1 Tf 0.15 0 0 -0.15 100 600 Tm (AA) Tj ET",
         {{113, 602, 123, 608}}, normal("BT /T3 1 Tf 0.15 0 0 -0.15 100 600 Tm [(A) -80000] TJ ET"), 1},
        {"Symbol codes renamed by Differences", "BT /S1 20 Tf 100 600 Td (\\001\\002) Tj ET", {{109, 595, 119, 615}},
         normal("BT /S1 20 Tf 100 600 Td [(\\001) -576] TJ ET"), 1},
        {"a mark after the last letter", "BT /Z 20 Tf 100 600 Td (ACB) Tj ET", {{99, 595, 123, 615}},
         normal("BT /Z 20 Tf 100 600 Td [-1200] TJ ET"), 3},
    };
    const cos::Dictionary resources = first_page_resources(doc);
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Rewritten r = rewrite_content(doc, {c.content}, c.areas, resources);
        EXPECT_EQ(r.text(), c.expected);
        EXPECT_EQ(r.summary.glyphs_removed, c.removed);
        EXPECT_EQ(rewrite_content(doc, {c.content}, c.areas, resources, true).result.hits, c.removed);
    }
}

TEST(GlyphRemoval, VerticalWritingIsFlaggedWhileAreasArePending) {
    cos::Document doc = font_doc("/V1 5 0 R /V2 6 0 R",
                                 {{"<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-V >>"},
                                  {"<< /Type /Font /Subtype /Type0 /BaseFont /Y /Encoding 7 0 R >>"},
                                  {"<< /Type /CMap /UseCMap 7 0 R >>", "begincmap endcmap"}});
    const cos::Dictionary resources = first_page_resources(doc);
    const std::string vertical = "BT /V1 12 Tf 10 10 Td <0001> Tj ET";
    EXPECT_TRUE(rewrite_content(doc, {vertical}, {{500, 500, 510, 510}}, resources).result.vertical_text);
    EXPECT_FALSE(rewrite_content(doc, {vertical}, {}, resources).result.vertical_text);
    EXPECT_FALSE(rewrite_content(doc, {vertical}, {{500, 500, 510, 510}}, resources, true).result.vertical_text);
    // An encoding that can't be read counts as vertical.
    EXPECT_TRUE(rewrite_content(doc, {"BT /V2 12 Tf (a) Tj ET"}, {{500, 500, 510, 510}}, resources)
                    .result.vertical_text);
    EXPECT_FALSE(rewrite_content(doc, {"BT /F1 12 Tf (a) Tj ET"}, {{500, 500, 510, 510}}, resources)
                     .result.vertical_text);
}

TEST(GlyphRemoval, PageAreaModeRemovesInvisibleTextAndTextOffThePage) {
    cos::Document doc = font_doc();
    const cos::Dictionary resources = first_page_resources(doc);
    const auto page_area_run = [&](const std::string& content) {
        Rewritten out;
        Interpreter interpreter({}, false, out.summary);
        interpreter.page_area = Rect{0, 0, 612, 792};
        const std::vector<base::ByteVec> pieces{base::ByteVec(content.begin(), content.end())};
        out.result = interpreter.rewrite(doc, pieces, resources, geom::Matrix::identity());
        return out;
    };
    EXPECT_EQ(page_area_run("BT 3 Tr /F1 12 Tf 100 100 Td (ab) Tj ET").summary.glyphs_removed, 2u);
    EXPECT_EQ(page_area_run("BT /F1 12 Tf 700 100 Td (ab) Tj ET").summary.glyphs_removed, 2u);
    EXPECT_EQ(page_area_run("BT /F1 12 Tf 100 100 Td (ab) Tj ET").summary.glyphs_removed, 0u);
    // A tiny glyph outside the page stays.
    EXPECT_EQ(page_area_run("BT /F1 0.0045 Tf 700 100 Td (a) Tj ET").summary.glyphs_removed, 0u);
}

TEST(GlyphRemoval, ASecondRewriteRemovesNoGlyph) {
    cos::Document doc = font_doc();
    const cos::Dictionary resources = first_page_resources(doc);
    const std::vector<Rect> areas{{99, 695, 130, 712}};
    const Rewritten first =
        rewrite_content(doc, {"BT /F1 12 Tf 100 700 Td [(Sec) -20 (ret) 30 (data)] TJ ET"}, areas, resources);
    ASSERT_TRUE(first.text());
    const Rewritten second = rewrite_content(doc, {*first.text()}, areas, resources);
    EXPECT_EQ(second.summary.glyphs_removed, 0u);
    EXPECT_EQ(second.text(), std::nullopt);
    EXPECT_EQ(rewrite_content(doc, {*first.text()}, areas, resources, true).result.hits, 0u);
}

TEST(GlyphRemoval, FontsLoadOncePerContentAndAreSetAsideForForms) {
    cos::Document doc = font_doc();
    RedactionSummary summary;
    Interpreter interpreter({{0, 0, 1, 1}}, false, summary);
    const std::string content = "BT /F1 12 Tf (a) Tj /Missing 12 Tf (b) Tj ET";
    const std::vector<base::ByteVec> pieces{base::ByteVec(content.begin(), content.end())};
    interpreter.rewrite(doc, pieces, first_page_resources(doc), geom::Matrix::identity());
    ASSERT_EQ(interpreter.font_cache.size(), 2u);
    EXPECT_EQ(interpreter.font_cache.at("Missing").font->standard_font, fonts::StandardFont::Helvetica);
}

}  // namespace
}  // namespace zantorel::redact
