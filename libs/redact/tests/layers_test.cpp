// Content drawn in layers under a marked page: soft-mask groups, Type 3 glyph
// procedures, forms that paint with the caller's pattern colour, and damaged forms
// beside the marks, which keep only the resources their bytes can name.
#include "redact_fixture.hpp"
#include "zantorel/redact/apply.hpp"
#include "zantorel/redact/rewrite.hpp"

namespace zantorel::redact {
namespace {

using namespace testing;
using geom::Rect;

const std::vector<Rect> kArea{{99, 695, 200, 712}};
const std::string kSecret = "BT /F1 12 Tf 100 700 Td (Secret data) Tj ET";
const std::string kTiling = "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 200 40] "
                            "/XStep 200 /YStep 40 /Resources << /Font << /F1 4 0 R >> >> >>";
const std::string kForm = "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] >>";

std::vector<std::string> names_of(const cos::Document& doc, const cos::Dictionary& resources, std::string_view key) {
    std::vector<std::string> out;
    const cos::Object* value = resources.get(key);
    const cos::Dictionary dict = value ? doc.resolved_dictionary(*value).value_or(cos::Dictionary()) : cos::Dictionary();
    for (const auto& [name, entry] : dict) out.push_back(name);
    return out;
}

std::string stream_text(const cos::Document& doc, cos::ObjectId id) {
    const cos::Stream* stream = doc.get_object(id.number)->as_stream();
    return stream ? text_of(stream->decoded_data().value_or(base::ByteVec())) : std::string();
}

// The group of a soft mask set under the area is rewritten like a form: the page sets a
// copy of the graphics state whose mask draws the copy, and the old state leaves. Set
// twice under one CTM, the state is copied once.
TEST(LayersUnderRedaction, ASoftMaskGroupLosesWhatItDrawsUnderTheArea) {
    cos::Document doc = open_pdf(pages_pdf(
        {"/Resources << /Font << /F1 4 0 R >> /ExtGState << /GS1 << /SMask << /S /Luminosity /G 6 0 R /BC [0] >> "
         ">> >> >> /Contents 5 0 R"},
        {{kHelvetica},
         {"<< >>", "q /GS1 gs 0 0 612 792 re f Q q /GS1 gs 0 0 300 300 re f Q"},
         {"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency >> "
          "/Resources << /Font << /F1 4 0 R >> >> >>",
          kSecret + " BT /F1 12 Tf 100 300 Td (Kept) Tj ET"}}));
    RedactionSummary summary;
    ASSERT_TRUE(rewrite_marked_page(doc, 0, kArea, summary));
    EXPECT_EQ(summary.glyphs_removed, 11u);
    EXPECT_EQ(summary.forms_rewritten, 1u);
    const cos::Dictionary resources = first_page_resources(doc);
    EXPECT_EQ(names_of(doc, resources, "ExtGState"), std::vector<std::string>{"ZTRedacted1"});
    EXPECT_NE(contents_text(doc, 0).find("/ZTRedacted1 gs"), std::string::npos) << contents_text(doc, 0);
    const auto state = doc.resolved_dictionary(*doc.resolved_dictionary(*resources.get("ExtGState"))->get("ZTRedacted1"));
    ASSERT_TRUE(state);
    const auto mask = doc.resolved_dictionary(*state->get("SMask"));
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask->contains_key("BC"));
    const std::string group = stream_text(doc, *mask->get_reference("G"));
    EXPECT_EQ(group.find("Secret"), std::string::npos) << group;
    EXPECT_NE(group.find("(Kept)"), std::string::npos) << group;
    EXPECT_FALSE(doc.is_object_changed(6));
    EXPECT_EQ(count_page_hits(doc, 0, kArea), 0u);
}

// A soft mask whose group can't be read can neither be kept (it holds what lies under the
// area) nor dropped (the page would change outside it): the page is refused, naming it.
// Removing hidden content without marks leaves such a mask as it is.
TEST(LayersUnderRedaction, ADamagedSoftMaskGroupIsRefusedByName) {
    cos::Document doc = open_pdf(pages_pdf(
        {"/Resources << /ExtGState << /GS1 << /SMask << /S /Luminosity /G 5 0 R >> >> >> >> /Contents 4 0 R"},
        {{"<< >>", "q /GS1 gs 0 0 612 792 re f Q"}, {kForm, kSecret + " ] 1 g"}}));
    RedactionSummary summary;
    const auto page = rewrite_marked_page(doc, 0, kArea, summary);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().message(),
              "page 1: the soft mask group of graphics state /GS1 (object 5) can't be read (its content is damaged), "
              "so what it draws under the marks can't be removed; nothing was redacted");
    PageRewriteOptions hidden;
    hidden.hidden_groups = {cos::ObjectId{99, 0}};
    RedactionSummary without_marks;
    EXPECT_TRUE(rewrite_marked_page(doc, 0, {}, without_marks, nullptr, hidden));
}

// A Type 3 glyph's procedure that shows text of its own leaves with the glyph: the page
// selects a copy of the font with only the procedures its kept codes draw.
TEST(LayersUnderRedaction, AType3GlyphTakesTheTextItsProcedureShows) {
    cos::Document doc = open_pdf(pages_pdf(
        {"/Resources << /Font << /T3 4 0 R >> >> /Contents 5 0 R"},
        {{"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
          "/CharProcs << /a 6 0 R /b 7 0 R /c 7 0 R >> /Encoding << /Differences [97 /a /b /c] >> /FirstChar 97 "
          "/LastChar 99 /Widths [1000 1000 1000] /Resources << /Font << /F1 8 0 R >> >> >>"},
         {"<< >>", "BT /T3 12 Tf 100 700 Td (ab) Tj 0 -400 Td (b) Tj ET"},
         {"<< >>", "1000 0 d0 BT /F1 100 Tf (GlyphSecret) Tj ET"},
         {"<< >>", "1000 0 d0 0 0 1000 1000 re f"},
         {kHelvetica}}));
    RedactionSummary summary;
    ASSERT_TRUE(rewrite_marked_page(doc, 0, std::vector<Rect>{{99, 695, 111, 712}}, summary));
    EXPECT_EQ(summary.glyphs_removed, 1u);
    const cos::Dictionary resources = first_page_resources(doc);
    EXPECT_EQ(names_of(doc, resources, "Font"), std::vector<std::string>{"ZTRedacted1"});
    const std::string content = contents_text(doc, 0);
    EXPECT_NE(content.find("/ZTRedacted1 12 Tf"), std::string::npos) << content;
    const auto font = doc.resolved_dictionary(*doc.resolved_dictionary(*resources.get("Font"))->get("ZTRedacted1"));
    ASSERT_TRUE(font);
    EXPECT_EQ(names_of(doc, *font, "CharProcs"), std::vector<std::string>{"b"});
    EXPECT_FALSE(doc.is_object_changed(4));
}

// A Type 3 glyph is judged by where its procedure draws, not by its glyph box: a glyph
// whose box lies away from the area goes when its procedure shows text, or draws an
// image, under the area; one whose procedure draws only inside its box stays, and so
// does a bitmap glyph whose image grazes an area beside it (as an outline glyph would).
TEST(LayersUnderRedaction, AType3GlyphGoesWhereItsProcedureDrawsUnderTheArea) {
    struct Case {
        std::string procedure;  // of glyph a, shown at (100, 300); 33333 units up is y 700
        std::vector<Rect> areas;
        std::uint64_t removed;
        std::vector<std::string> kept;  // the procedures of the page's copy of the font
    };
    const std::string image = "BI /W 1 /H 1 /CS /G /BPC 8 ID x EI";
    const std::vector<Rect> beside{{112, 295, 130, 312}};  // over b, 0.3 pt over a's image
    for (const Case& c : {Case{"1000 0 d0 BT /F1 1000 Tf 0 33333 Td (GlyphSecret) Tj ET", kArea, 1, {"b"}},
                          Case{"1000 0 d0 q 1000 0 0 1000 0 33333 cm /Im Do Q", kArea, 1, {"b"}},
                          Case{"1000 0 d0 q 1000 0 0 1000 0 33333 cm " + image + " Q", kArea, 1, {"b"}},
                          Case{"1000 0 d0 BT /F1 1000 Tf 0 0 Td (GlyphKept) Tj ET", kArea, 0, {}},
                          Case{"1000 0 d0 q 1025 0 0 1000 0 0 cm " + image + " Q", beside, 1, {"a"}}}) {
        SCOPED_TRACE(c.procedure);
        cos::Document doc = open_pdf(pages_pdf(
            {"/Resources << /Font << /T3 4 0 R >> >> /Contents 5 0 R"},
            {{"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
              "/CharProcs << /a 6 0 R /b 7 0 R >> /Encoding << /Differences [97 /a /b] >> /FirstChar 97 "
              "/LastChar 98 /Widths [1000 1000] /Resources << /Font << /F1 8 0 R >> /XObject << /Im 9 0 R >> >> >>"},
             {"<< >>", "BT /T3 12 Tf 100 300 Td (ab) Tj ET"},
             {"<< >>", c.procedure},
             {"<< >>", "1000 0 d0 0 0 1000 1000 re f"},
             {kHelvetica},
             {"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
              "x"}}));
        EXPECT_EQ(count_page_hits(doc, 0, c.areas).value_or(99), c.removed);
        RedactionSummary summary;
        ASSERT_TRUE(rewrite_marked_page(doc, 0, c.areas, summary));
        EXPECT_EQ(summary.glyphs_removed, c.removed);
        EXPECT_EQ(count_page_hits(doc, 0, c.areas).value_or(99), 0u);
        if (c.removed == 0) continue;
        const auto fonts = doc.resolved_dictionary(*first_page_resources(doc).get("Font"));
        ASSERT_TRUE(fonts && fonts->get("ZTRedacted1"));
        const auto font = doc.resolved_dictionary(*fonts->get("ZTRedacted1"));
        ASSERT_TRUE(font);
        EXPECT_EQ(names_of(doc, *font, "CharProcs"), c.kept);
    }
}

// A Type 3 font shared with a second page: the marked page draws a copy, and the font
// loses the procedure of the glyph removed unless the second page, directly or through
// a form, still shows that glyph. The second page draws the font it drew; the image it
// draws is no content to read.
TEST(LayersUnderRedaction, ASharedType3FontKeepsARemovedProcedureOnlyWhereStillShown) {
    struct Case {
        std::string second;  // the second page's content; /Fm shows (a) through the font
        std::vector<std::string> procedures;
    };
    for (const Case& c : {Case{"BT /T3 12 Tf 100 100 Td (b) Tj ET /Im Do", {"b"}},
                          Case{"BT /T3 12 Tf 100 100 Td (ba) Tj ET", {"a", "b"}},
                          Case{"/Fm Do", {"a", "b"}}}) {
        SCOPED_TRACE(c.second);
        cos::Document doc = open_pdf(pages_pdf(
            {"/Resources << /Font << /T3 6 0 R >> >> /Contents 5 0 R /Annots [11 0 R]",
             "/Resources << /Font << /T3 6 0 R >> /XObject << /Fm 12 0 R /Im 13 0 R >> >> /Contents 7 0 R"},
            {{"<< >>", "BT /T3 12 Tf 100 700 Td (ab) Tj ET"},
             {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
              "/CharProcs << /a 8 0 R /b 9 0 R >> /Encoding << /Differences [97 /a /b] >> /FirstChar 97 "
              "/LastChar 98 /Widths [1000 1000] /Resources << /Font << /F1 10 0 R >> >> >>"},
             {"<< >>", c.second},
             {"<< >>", "1000 0 d0 BT /F1 100 Tf (GlyphSecret) Tj ET"},
             {"<< >>", "1000 0 d0 0 0 1000 1000 re f"},
             {kHelvetica},
             {"<< /Type /Annot /Subtype /Redact /Rect [99 695 111 712] >>"},
             {"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /T3 6 0 R >> >> >>",
              "BT /T3 12 Tf 100 100 Td (a) Tj ET"},
             {"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
              ")"}}));
        const std::string second_before = contents_text(doc, 1);
        const auto applied = apply_redactions(doc, std::nullopt);
        ASSERT_TRUE(applied) << applied.error().message();
        EXPECT_EQ(applied->glyphs_removed, 1u);
        const auto own = doc.resolved_dictionary(*first_page_resources(doc).get("Font"));
        ASSERT_TRUE(own);
        ASSERT_FALSE(own->contains_key("T3"));
        const auto copy = doc.resolved_dictionary(own->begin()->second);
        ASSERT_TRUE(copy);
        EXPECT_EQ(names_of(doc, *copy, "CharProcs"), std::vector<std::string>{"b"});
        EXPECT_EQ(names_of(doc, object_dict(doc, 6), "CharProcs"), c.procedures);
        EXPECT_EQ(contents_text(doc, 1), second_before);
    }
}

// A form drawn after a path that painted with a pattern paints with that pattern too;
// emptied by a mark over the whole page, it no longer does, and the pattern leaves.
TEST(LayersUnderRedaction, AnEmptiedFormKeepsNoPatternColourAlive) {
    const auto rewrite = [](std::vector<Rect> areas) {
        cos::Document doc = open_pdf(pages_pdf(
            {"/Resources << /Font << /F1 4 0 R >> /Pattern << /P1 6 0 R >> /XObject << /Fm 7 0 R >> >> /Contents 5 0 R"},
            {{kHelvetica},
             {"<< >>", "/Pattern cs /P1 scn 100 600 200 80 re f /Fm Do"},
             {kTiling, "BT /F1 10 Tf 5 15 Td (Cell) Tj ET"},
             {"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> >>",
              "300 300 50 50 re f BT /F1 12 Tf 100 100 Td (Form) Tj ET"}}));
        RedactionSummary summary;
        EXPECT_TRUE(rewrite_marked_page(doc, 0, areas, summary));
        return names_of(doc, first_page_resources(doc), "Pattern");
    };
    EXPECT_EQ(rewrite({kEverywhere}), std::vector<std::string>{});
    // Where the form still paints, the colour it paints with stays.
    EXPECT_EQ(rewrite({{90, 590, 310, 690}}), std::vector<std::string>{"P1"});
}

// A damaged form away from the area that resolves its names in the page's resources
// keeps those its bytes name, and no others: a pattern whose painting went leaves.
TEST(LayersUnderRedaction, ADamagedFormKeepsOnlyTheNamesItsBytesHold) {
    for (const std::string& damaged : {std::string("/Pattern cs /P#32 scn 400 100 50 50 re f )"),
                                       std::string("/Pattern cs /P2 scn 400 100 50 50 re f ] 1 g")}) {
        SCOPED_TRACE(damaged);
        cos::Document doc = open_pdf(pages_pdf(
            {"/Resources << /Font << /F1 4 0 R >> /Pattern << /P1 6 0 R /P2 6 0 R /P3 6 0 R >> "
             "/XObject << /Fm 7 0 R >> >> /Contents 5 0 R"},
            {{kHelvetica},
             {"<< >>", "/Fm Do /Pattern cs /P1 scn 100 697 30 10 re f"},
             {kTiling, "BT /F1 10 Tf 5 15 Td (Cell) Tj ET"},
             {"<< /Type /XObject /Subtype /Form /BBox [350 50 500 200] >>", damaged}}));
        RedactionSummary summary;
        ASSERT_TRUE(rewrite_marked_page(doc, 0, kArea, summary));
        const cos::Dictionary resources = first_page_resources(doc);
        EXPECT_EQ(names_of(doc, resources, "Pattern"), std::vector<std::string>{"P2"});
        EXPECT_EQ(names_of(doc, resources, "XObject"), std::vector<std::string>{"Fm"});
    }
}

}  // namespace
}  // namespace zantorel::redact
