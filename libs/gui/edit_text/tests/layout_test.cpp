// The edited paragraph laid out in its own style and placed on its source lines, and
// the page fonts' families.
#include <gtest/gtest.h>

#include <cmath>

#include "zantorel/gui/edit_text/layout.hpp"

namespace zantorel::gui::edit_text {
namespace {

// Every character half its size wide; ascent 0.8 and line height 1.2 of the size.
class HalfEm final : public TextMeasure {
public:
    float advance(const RichTextStyle& style, char32_t) const override { return style.px * 0.5f; }
    float ascent(const RichTextStyle& style) const override { return style.px * 0.8f; }
    float line_height(const RichTextStyle& style) const override { return style.px * 1.2f; }
};

edit::TextRun run(std::string text, double x0, double y0, double x1, double y1, double baseline, double size = 10) {
    edit::TextRun r;
    r.text = std::move(text);
    r.resource = "F1";
    r.base_font = "ABCDEF+DejaVuSans";
    r.bbox = {x0, y0, x1, y1};
    r.baseline = baseline;
    r.size = size;
    return r;
}

// Three lines at baselines 700, 686 and 672, each run 9 characters over 90 points, the
// last 4 over 40.
struct ThreeLines {
    std::vector<edit::TextRun> runs{run("aaaa bbbb", 72, 697, 162, 710, 700), run("cccc dddd", 72, 683, 162, 696, 686),
                                    run("eeee", 72, 669, 112, 682, 672)};
    std::vector<edit::Paragraph> paragraphs;
    ThreeLines() {
        edit::Paragraph p;
        p.text = "aaaa bbbb cccc dddd eeee";
        p.base_font = "ABCDEF+DejaVuSans";
        p.runs = {0, 1, 2};
        p.rows = {{0}, {1}, {2}};
        p.ranges = {{0, 10, 0}, {10, 20, 1}, {20, 24, 2}};
        p.bbox = {72, 669, 162, 710};
        p.size = 10;
        paragraphs.push_back(p);
    }
    edits::ParagraphEdit session(float zoom = 2) const {
        return edits::new_paragraph_session(0, 0, paragraphs, runs, zoom, 90 * zoom);
    }
};

float row_width(const RichTextRow& row) {
    float end = row.left;
    for (const RichTextGlyph& g : row.glyphs)
        if (g.c != U' ' && g.c != U'\n') end = g.x + g.advance;
    return end - row.left;
}

TEST(InPlaceLayout, AnUnchangedParagraphKeepsItsLinesWhereThePageHasThem) {
    const ThreeLines three;
    const edits::ParagraphEdit s = three.session();
    const RichTextLayout laid = place_rows(s, s.text, 2, 20, HalfEm());  // far narrower than its lines: not wrapped
    ASSERT_EQ(laid.rows.size(), 3u);
    const float tops[] = {0, 28, 56};  // (710 - each line's top) x 2
    const std::size_t starts[] = {0, 10, 20};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(laid.rows[i].top, tops[i]) << i;
        EXPECT_FLOAT_EQ(laid.rows[i].baseline, 20) << i;  // (line top - baseline) x 2
        EXPECT_FLOAT_EQ(laid.rows[i].height, 26) << i;
        EXPECT_FLOAT_EQ(laid.rows[i].left, 0) << i;
        EXPECT_EQ(laid.rows[i].glyphs.front().byte, starts[i]) << i;
    }
    // Each unchanged run spans its source width: 90 and 40 points at zoom 2.
    EXPECT_NEAR(row_width(laid.rows[0]), 180, 0.01);
    EXPECT_NEAR(row_width(laid.rows[2]), 80, 0.01);
    EXPECT_NEAR(laid.bounds.max.y, 82, 0.01);
}

TEST(InPlaceLayout, RowsPastTheLastLineGoOnAtTheParagraphsLinePitch) {
    const ThreeLines three;
    edits::ParagraphEdit s = three.session();
    s.text = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii";
    const RichTextLayout laid = place_rows(s, s.text, 2, 180, HalfEm());
    ASSERT_GE(laid.rows.size(), 5u);
    // The fourth and fifth rows stand on baselines 658 and 644: 14 points on from 672.
    EXPECT_FLOAT_EQ(laid.rows[3].top, (710 - 658) * 2 - 20);
    EXPECT_FLOAT_EQ(laid.rows[4].top, (710 - 644) * 2 - 20);
    for (const RichTextRow& row : laid.rows) EXPECT_LE(row_width(row), 180.5f);
}

// A new size or a line spacing set stacks the rows from the first line's baseline (700),
// as the rewrite writes them: at the spacing set, or at the rows' own 14 points scaled
// with the size, so that bigger letters never crowd each other.
TEST(InPlaceLayout, ANewSizeOrALineSpacingStacksTheRowsInProportion) {
    const ThreeLines three;
    struct Case {
        const char* name;
        double size;
        double line_spacing;
        float pitch;   // points between baselines
        float ascent;  // pixels above the baseline
    };
    const Case cases[] = {
        {"10 to 12 points", 12, 0, 14 * 1.2f, 24},
        {"10 to 15 points", 15, 0, 14 * 1.5f, 30},
        {"10 to 8 points", 8, 0, 14 * 0.8f, 16},
        {"line spacing 2", 10, 2, 20, 20},
        {"line spacing 1.5 at 12 points", 12, 1.5, 18, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edits::ParagraphEdit s = three.session();
        s.text = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii";
        s.style.size = c.size;
        s.line_spacing = c.line_spacing;
        const RichTextLayout laid = place_rows(s, s.text, 2, 180, HalfEm());
        ASSERT_GE(laid.rows.size(), 3u);
        for (std::size_t i = 0; i < laid.rows.size(); ++i) {
            EXPECT_NEAR(laid.rows[i].top + laid.rows[i].baseline, (710 - (700 - c.pitch * static_cast<float>(i))) * 2, 0.01)
                << i;
            EXPECT_NEAR(laid.rows[i].baseline, c.ascent, 0.01) << i;
        }
    }
}

// A paragraph that begins in the middle of another's line (its first row 60 points in):
// the edited text wraps that row sooner, so that no row runs past the paragraph's
// right edge.
TEST(InPlaceLayout, ARowThatBeginsFurtherInWrapsAtTheParagraphsRightEdge) {
    ThreeLines three;
    three.runs[0].bbox.x0 = 132;
    edits::ParagraphEdit s = three.session();
    s.text = "aaaa bbbb cccc dddd eeee ffff";
    const RichTextLayout laid = place_rows(s, s.text, 2, 180, HalfEm());
    ASSERT_GE(laid.rows.size(), 3u);
    EXPECT_FLOAT_EQ(laid.rows[0].left, 120);
    for (const RichTextRow& row : laid.rows) EXPECT_LE(row.left + row_width(row), 180.5f);
}

// A row its author ended, a heading the paragraph begins with: once the text changes the
// field still breaks after it, as the rewrite does, unless the words at the break change.
TEST(InPlaceLayout, ARowItsAuthorEndedKeepsItsBreakWhenTheTextChanges) {
    ThreeLines three;
    three.runs[0] = run("Head", 72, 697, 92, 710, 700);
    edit::Paragraph& p = three.paragraphs[0];
    p.text = "Head cccc dddd eeee";
    p.raw_text = "Head\ncccc dddd\neeee";
    p.spans = {{0, 4, 0}, {5, 14, 1}, {15, 19, 2}};
    p.ranges = {{0, 5, 0}, {5, 15, 1}, {15, 19, 2}};
    edits::ParagraphEdit s = three.session();
    // 18 letters fit a row of 180 pixels: "Head cccc dddd" would share one.
    s.text = "Head cccc dddd eeee ffff";
    const RichTextLayout laid = place_rows(s, s.text, 2, 180, HalfEm());
    ASSERT_GE(laid.rows.size(), 2u);
    EXPECT_EQ(laid.rows[1].glyphs.front().byte, 5u);
    s.text = "Heads cccc dddd eeee ffff";
    const RichTextLayout run_on = place_rows(s, s.text, 2, 180, HalfEm());
    ASSERT_GE(run_on.rows.size(), 1u);
    EXPECT_GT(run_on.rows[0].glyphs.size(), 10u);
}

TEST(InPlaceLayout, SectionsTakeTheirRunsStyleUntilTheUserChangesIt) {
    const ThreeLines three;
    edits::ParagraphEdit s = three.session();
    s.document_fonts = {{"F1", "pdf-source-0"}};
    const LayoutJob job = layout_job(s, s.text, 2, 180, HalfEm());
    EXPECT_FALSE(job.wrap_width);
    ASSERT_EQ(job.sections.size(), 3u);
    EXPECT_EQ(job.sections[0].style.family, "pdf-source-0");
    EXPECT_FLOAT_EQ(job.sections[0].style.px, 20);
    EXPECT_FLOAT_EQ(job.sections[0].letter_spacing, (180.0f - 90) / 8);

    // Bold chosen: the interface's semibold face, no spreading, the edit wraps.
    s.style.bold = true;
    const LayoutJob bold = layout_job(s, s.text, 2, 180, HalfEm());
    EXPECT_EQ(bold.wrap_width, 180);
    EXPECT_EQ(bold.sections[0].style.family, "semibold");
    EXPECT_FLOAT_EQ(bold.sections[0].letter_spacing, 0);
    // Character spacing adds its points at the zoom.
    s.character_spacing = 1.5;
    EXPECT_FLOAT_EQ(layout_job(s, s.text, 2, 180, HalfEm()).sections[0].letter_spacing, 3);
}

// Letters a rewrite drew with a standard face where the page's subset lacks them sit among
// letters of the page's own face: they are drawn at the page's em, as their neighbours,
// not at the interface's full height, which would show them small and spread apart. A
// paragraph wholly in a stand-in face keeps the interface's sizes.
TEST(InPlaceLayout, AStandInFaceAmongThePagesOwnFacesIsSizedByItsEm) {
    ThreeLines three;
    three.runs[2].resource = "ZTEdHelvetica";
    three.runs[2].base_font = "Helvetica";
    edits::ParagraphEdit s = three.session();
    s.document_fonts = {{"F1", "pdf-source-0"}};
    const LayoutJob mixed = layout_job(s, s.text, 2, 180, HalfEm());
    ASSERT_EQ(mixed.sections.size(), 3u);
    EXPECT_EQ(mixed.sections[0].style.family, "pdf-source-0");
    EXPECT_FLOAT_EQ(mixed.sections[0].style.px, 20);
    EXPECT_EQ(mixed.sections[2].style.family, "proportional");
    EXPECT_FLOAT_EQ(mixed.sections[2].style.px, 24);
    // "eeee" spans 80 pixels: four letters of 12 leave 32 to their three gaps.
    EXPECT_NEAR(mixed.sections[2].letter_spacing, 32.0f / 3, 1e-4);

    s.document_fonts.clear();
    const LayoutJob alone = layout_job(s, s.text, 2, 180, HalfEm());
    for (const LayoutSection& section : alone.sections) EXPECT_FLOAT_EQ(section.style.px, 20);
}

// A justified line in the page's own face: its letters keep the face's widths and its
// word gaps take what the line is wider by, so that every letter stays over the page's.
TEST(InPlaceLayout, AJustifiedLineInThePagesFaceWidensItsWordGapsNotItsLetters) {
    ThreeLines three;
    three.runs[0].bbox.x1 = 72 + 53;  // 9 letters of 5 points, the gap 8 points wider
    edits::ParagraphEdit s = three.session(1);
    s.document_fonts = {{"F1", "pdf-source-0"}};
    const LayoutJob job = layout_job(s, s.text, 1, 90, HalfEm());
    ASSERT_EQ(job.sections.size(), 3u);
    EXPECT_FLOAT_EQ(job.sections[0].letter_spacing, 0);
    EXPECT_FLOAT_EQ(job.sections[0].word_spacing, 8);
    const RichTextLayout laid = place_rows(s, s.text, 1, 90, HalfEm());
    ASSERT_FALSE(laid.rows.empty());
    const std::vector<RichTextGlyph>& glyphs = laid.rows[0].glyphs;
    ASSERT_GE(glyphs.size(), 9u);
    EXPECT_FLOAT_EQ(glyphs[3].advance, 5);   // the last "a"
    EXPECT_FLOAT_EQ(glyphs[4].advance, 13);  // the gap
    EXPECT_FLOAT_EQ(glyphs[5].x - glyphs[0].x, 33);  // "b" where the page has it
    EXPECT_NEAR(row_width(laid.rows[0]), 53, 0.01);
}

// "XY-pic is" as TeX sets the logo: the Y lowered 2 points and kerned a point back under
// the X. The field draws the Y as low and as close against the X as the page does, in
// the paragraph as it is and while a later word is retyped; a word after a space keeps
// its own place.
TEST(InPlaceLayout, ALoweredKernedPieceKeepsItsPlaceInItsLine) {
    const std::vector<edit::TextRun> runs{run("X", 72, 697, 79, 707, 700), run("Y", 78, 695, 85, 705, 698),
                                          run("-pic is", 85, 697, 120, 707, 700)};
    edit::Paragraph p;
    p.text = "XY-pic is";
    p.base_font = "ABCDEF+DejaVuSans";
    p.runs = {0, 1, 2};
    p.rows = {{0, 1, 2}};
    p.ranges = {{0, 1, 0}, {1, 2, 1}, {2, 9, 2}};
    p.bbox = {72, 695, 120, 707};
    p.size = 10;
    // The first row of `s` laid out as `text`, its Y drawn 4 pixels low.
    const auto lowered_y = [](edits::ParagraphEdit s, const std::string& text) {
        s.text = text;
        const RichTextLayout laid = place_rows(s, s.text, 2, 200, HalfEm());
        EXPECT_EQ(laid.rows.size(), 1u);
        std::vector<RichTextGlyph> glyphs = laid.rows.at(0).glyphs;
        EXPECT_GE(glyphs.size(), 3u);
        glyphs.resize(3);
        EXPECT_FLOAT_EQ(laid.styles.at(glyphs[0].style).rise, 0);
        EXPECT_FLOAT_EQ(laid.styles.at(glyphs[1].style).rise, -4);
        EXPECT_FLOAT_EQ(laid.styles.at(glyphs[2].style).rise, 0);
        EXPECT_EQ(laid.styles.at(glyphs[1].style).family, laid.styles.at(glyphs[0].style).family);
        return glyphs;
    };
    for (const std::string text : {"XY-pic is", "XY-pic was"}) {
        SCOPED_TRACE(text);
        edits::ParagraphEdit s = edits::new_paragraph_session(0, 0, std::vector{p}, runs, 2, 200);
        s.document_fonts = {{"F1", "pdf-source-0"}};
        const std::vector<RichTextGlyph> glyphs = lowered_y(s, text);
        EXPECT_FLOAT_EQ(glyphs[1].x - glyphs[0].x, 8);   // the X's 10 pixels less the 2 of the kern
        EXPECT_FLOAT_EQ(glyphs[2].x - glyphs[1].x, 10);  // the "-" just after the Y's own advance
    }
    // The page's reading keeps a lowered letter of the line's own size in the line's run,
    // with its drop: the field draws it as low, and an edit elsewhere in the line keeps it.
    edit::Paragraph one = p;
    one.runs = {0};
    one.rows = {{0}};
    one.ranges = one.spans = {{0, 9, 0}};
    one.raw_text = one.text;
    const std::vector<edit::TextRun> line{run("XY-pic is", 72, 695, 120, 707, 700)};
    for (const std::string text : {"XY-pic is", "XY-pic was"}) {
        SCOPED_TRACE(text);
        edits::ParagraphEdit s = edits::new_paragraph_session(0, 0, std::vector{one}, line, 2, 200);
        s.snapshot->rises = {{{1, 2, -2}}};
        lowered_y(s, text);
    }
    // Kerned against its neighbours inside the run (1 and 0.5 points closer), the Y is
    // drawn that much closer to the X and the "-" to it, and the other letters take the
    // run's width as they did.
    for (const std::string text : {"XY-pic is", "XY-pic was"}) {
        SCOPED_TRACE(text);
        edits::ParagraphEdit s = edits::new_paragraph_session(0, 0, std::vector{one}, line, 2, 200);
        s.snapshot->rises = {{{1, 2, -2, -1, -0.5}}};
        s.text = text;
        const RichTextLayout laid = place_rows(s, s.text, 2, 200, HalfEm());
        ASSERT_EQ(laid.rows.size(), 1u);
        const std::vector<RichTextGlyph>& glyphs = laid.rows[0].glyphs;
        ASSERT_EQ(glyphs.size(), text.size());
        const float step = 10 + 9.0f / 8;  // the advance and a share of the 96 pixels' 9 over the letters
        EXPECT_FLOAT_EQ(glyphs[1].x - glyphs[0].x, step - 2);
        EXPECT_FLOAT_EQ(glyphs[2].x - glyphs[1].x, step - 1);
        EXPECT_FLOAT_EQ(glyphs[3].x - glyphs[2].x, step);
        if (text == one.text) {
            EXPECT_FLOAT_EQ(glyphs.back().x + glyphs.back().advance - glyphs.front().x, 96);
        }
    }

    // Apart by a space, the pieces keep their own places.
    std::vector<edit::TextRun> apart = runs;
    apart[0].text = "X ";
    edit::Paragraph spaced = p;
    spaced.text = "X Y-pic is";
    spaced.ranges = {{0, 2, 0}, {2, 3, 1}, {3, 10, 2}};
    edits::ParagraphEdit s = edits::new_paragraph_session(0, 0, std::vector{spaced}, apart, 2, 96);
    const LayoutJob job = layout_job(s, s.text, 2, 96, HalfEm());
    ASSERT_EQ(job.sections.size(), 3u);
    EXPECT_FLOAT_EQ(job.sections[1].kern, 0);
    EXPECT_FLOAT_EQ(job.sections[1].style.rise, -4);
}

TEST(InPlaceLayout, ARunOfSizeZeroIsScaledAsOfTheSmallestSize) {
    ThreeLines three;
    three.runs[0].size = 0;
    const edits::ParagraphEdit s = three.session();
    const LayoutJob job = layout_job(s, s.text, 2, 180, HalfEm());
    for (const LayoutSection& section : job.sections) {
        EXPECT_TRUE(std::isfinite(section.letter_spacing));
        EXPECT_TRUE(std::isfinite(section.style.px));
    }
}

TEST(InPlaceLayout, CentredLinesStayCentredInTheFrame) {
    ThreeLines three;
    three.runs = {run("aaaa bbbb", 72, 697, 162, 710, 700), run("cc", 107, 683, 127, 696, 686)};
    three.paragraphs[0].text = "aaaa bbbb cc";
    three.paragraphs[0].runs = {0, 1};
    three.paragraphs[0].rows = {{0}, {1}};
    three.paragraphs[0].ranges = {{0, 10, 0}, {10, 12, 1}};
    three.paragraphs[0].bbox = {72, 683, 162, 710};
    const edits::ParagraphEdit s = three.session();
    const LayoutJob job = layout_job(s, s.text, 2, 180, HalfEm());
    EXPECT_TRUE(job.centred);
    const RichTextLayout laid = place_rows(s, s.text, 2, 180, HalfEm());
    ASSERT_EQ(laid.rows.size(), 2u);
    EXPECT_NEAR(laid.rows[1].left, (180 - row_width(laid.rows[1])) / 2, 0.01);
}

TEST(InPlaceLayout, WithoutASnapshotTheTextIsOneSectionInTheSessionsStyle) {
    edits::ParagraphEdit s;
    s.text = s.initial_text = "one\ntwo";
    s.font_px = 14;
    s.style.family = s.initial_style.family = edit::StandardFamily::Courier;
    const RichTextLayout laid = place_rows(s, s.text, 1, 300, HalfEm());
    ASSERT_EQ(laid.rows.size(), 2u);
    EXPECT_EQ(laid.styles.at(laid.rows[0].glyphs[0].style).family, "monospace");
    EXPECT_FLOAT_EQ(laid.rows[1].top, 14 * 1.2f);
    EXPECT_EQ(laid.rows[1].glyphs[0].byte, 4u);
}

TEST(PageFonts, FamiliesAreNamedByTheirPlaceAndJoinFontsOfTheSameName) {
    const std::vector<PageFontChoice> fonts{
        {"F1", "DejaVuSans", true}, {"F2", "Type3Logo", false}, {"F3", "DejaVu Sans", true}, {"F4", "Georgia", true}};
    const FontFamilies families = page_font_families(fonts);
    EXPECT_EQ(families.by_resource, (std::map<std::string, std::string>{
                                        {"F1", "pdf-source-0"}, {"F3", "pdf-source-2"}, {"F4", "pdf-source-3"}}));
    ASSERT_EQ(families.families.size(), 3u);
    EXPECT_EQ(families.families[0].second, (std::vector<std::string>{"pdf-source-0", "pdf-source-2"}));
    EXPECT_EQ(families.families[1].second, (std::vector<std::string>{"pdf-source-2", "pdf-source-0"}));
    EXPECT_EQ(families.families[2].second, (std::vector<std::string>{"pdf-source-3"}));
    EXPECT_TRUE(page_font_families({}).by_resource.empty());
}

}  // namespace
}  // namespace zantorel::gui::edit_text
