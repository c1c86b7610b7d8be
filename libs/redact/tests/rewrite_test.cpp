// Rewriting one marked page: new streams for changed pieces, the page's own
// resources, alternate texts of marked content, the structure tree, and refusals.
#include "redact_fixture.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/redact/pages.hpp"
#include "zantorel/redact/rewrite.hpp"

namespace zantorel::redact {
namespace {

using namespace testing;
using geom::Rect;

const std::vector<Rect> kSecretArea{{99, 695, 134.5, 712}};
const std::string kSecret = "BT /F1 12 Tf 100 700 Td (Secret data) Tj ET";

TEST(MarkedPage, ASharedStreamStaysForTheOtherPage) {
    cos::Document doc = open_pdf({{"<< /Type /Catalog /Pages 2 0 R >>"},
                                  {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                                  {"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> "
                                   "/Contents [6 0 R 7 0 R] >>"},
                                  {"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 6 0 R >>"},
                                  {kHelvetica},
                                  {"<< /ZTAdded true /Extra 1 >>", kSecret},
                                  {"<< >>", "0 g"}});
    RedactionSummary summary;
    auto page = rewrite_marked_page(doc, 0, kSecretArea, summary);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->page_changed);
    EXPECT_EQ(summary.glyphs_removed, 6u);
    const cos::Dictionary page_dict = object_dict(doc, 3);
    const cos::Array* contents = page_dict.get_array("Contents");
    ASSERT_TRUE(contents && contents->size() == 2);
    const auto new_id = (*contents)[0].as_reference();
    ASSERT_TRUE(new_id && new_id->number > 7);
    EXPECT_EQ((*contents)[1], cos::Object::reference(7, 0));
    const cos::Stream* stream = doc.get_object(new_id->number)->as_stream();
    EXPECT_EQ(stream->dict.get_integer("Extra"), 1);
    EXPECT_FALSE(stream->dict.contains_key("ZTAdded"));
    EXPECT_EQ(stream->dict.get_name("Filter"), "FlateDecode");
    // The page holds its resources directly now.
    EXPECT_EQ(page_dict.get("Resources")->kind(), cos::ObjectKind::Dictionary);
    EXPECT_FALSE(doc.is_object_changed(6));
    EXPECT_FALSE(doc.is_object_changed(4));
    EXPECT_EQ(contents_text(doc, 1), kSecret + "|");
    EXPECT_EQ(count_page_hits(doc, 0, kSecretArea), 0u);
    // A mark over nothing changes nothing.
    RedactionSummary nothing;
    auto untouched = rewrite_marked_page(doc, 1, std::vector<Rect>{{400, 400, 500, 500}}, nothing);
    ASSERT_TRUE(untouched);
    EXPECT_FALSE(untouched->page_changed);
    EXPECT_FALSE(doc.is_object_changed(4));
}

TEST(MarkedPage, SequencesThatLostGlyphsLoseTheirAlternateTexts) {
    cos::Document doc = open_pdf(pages_pdf(
        {"/Resources << /Font << /F1 4 0 R >> /Properties << /Pr1 << /MCID 1 /Alt (Secret) /E (S.) >> "
         "/Pr2 << /MCID 2 /ActualText (kept) >> >> >> /Contents 5 0 R"},
        {{kHelvetica},
         {"<< >>", "/Span << /MCID 0 /ActualText (Secret data) /Lang (en) >> BDC " + kSecret + " EMC /P /Pr1 BDC " +
                       kSecret + " EMC /P /Pr2 BDC BT /F1 12 Tf 300 300 Td (far) Tj ET EMC"}}));
    RedactionSummary summary;
    ASSERT_TRUE(rewrite_marked_page(doc, 0, kSecretArea, summary));
    const std::string kept = "BT /F1 12 Tf 100 700 Td [-2890 ( data)] TJ ET ";
    EXPECT_EQ(contents_text(doc, 0),
              normal("/Span << /MCID 0 /Lang (en) >> BDC " + kept + "EMC /P << /MCID 1 >> BDC " + kept +
                     "EMC /P /Pr2 BDC BT /F1 12 Tf 300 300 Td (far) Tj ET EMC") +
                  "|");
    const cos::Dictionary resources = first_page_resources(doc);
    const cos::Dictionary properties = doc.resolved_dictionary(*resources.get("Properties")).value();
    EXPECT_FALSE(properties.contains_key("Pr1"));
    EXPECT_TRUE(properties.contains_key("Pr2"));
}

TEST(MarkedPage, TheStructureTreeLosesWhatVanished) {
    cos::Document doc = open_pdf(
        {{"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 6 0 R >>"},
         {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
         {"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>"},
         {kHelvetica},
         {"<< >>", "/P << /MCID 0 >> BDC BT /F1 12 Tf 100 700 Td (Secret) Tj ET EMC "
                   "/P << /MCID 1 >> BDC " + kSecret + " EMC /P << /MCID 2 >> BDC 0 g EMC"},
         {"<< /Type /StructTreeRoot /K [7 0 R 8 0 R 9 0 R] >>"},
         {"<< /S /P /Pg 3 0 R /K 0 /Alt (Secret) >>"},
         {"<< /S /P /Pg 3 0 R /K [1] /ActualText (Secret data) >>"},
         {"<< /S /P /Pg 3 0 R /K 2 /Alt (untouched) >>"}});
    RedactionSummary summary;
    ASSERT_TRUE(rewrite_marked_page(doc, 0, kSecretArea, summary));
    EXPECT_EQ(summary.structure_elements_changed, 2u);
    EXPECT_EQ(cos::serialize_object_text(*doc.get_object(7)), "<</S /P/Pg 3 0 R>>");
    EXPECT_EQ(cos::serialize_object_text(*doc.get_object(8)), "<</S /P/Pg 3 0 R/K [1]>>");
    EXPECT_FALSE(doc.is_object_changed(9));
}

TEST(MarkedPage, Refusals) {
    struct Case {
        const char* name;
        std::vector<Body> objects;
        RedactError error;
    };
    const std::string v_font = "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-V >>";
    const std::vector<Case> cases = {
        {"contents naming a dictionary", pages_pdf({"/Contents 4 0 R"}, {{"<< /Length 0 >>"}}),
         RedactError::unreadable_content(1)},
        {"a stream that doesn't decode", pages_pdf({"/Contents 4 0 R"}, {{"<< /Filter /FlateDecode >>", "junk"}}),
         RedactError::unreadable_content(1)},
        {"damaged content", pages_pdf({"/Contents 4 0 R"}, {{"<< >>", "0 g ] 1 g"}}), RedactError::unreadable_content(1)},
        {"vertical text far away",
         pages_pdf({"/Resources << /Font << /V 4 0 R >> >> /Contents 5 0 R"},
                   {{v_font}, {"<< >>", "BT /V 12 Tf 500 10 Td <0001> Tj ET"}}),
         RedactError::vertical_text(1)},
        {"no such page", pages_pdf({}), RedactError(edit::EditError::page_missing(3))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cos::Document doc = open_pdf(c.objects);
        RedactionSummary summary;
        auto page = rewrite_marked_page(doc, c.name[0] == 'n' ? 3 : 0, kSecretArea, summary);
        ASSERT_FALSE(page);
        EXPECT_EQ(page.error(), c.error);
    }
}

// The names a rewritten page's content no longer uses leave its resources, so that the
// objects they name (a pattern whose last painting went, a form nothing draws) are not
// written with the page.
TEST(MarkedPage, ResourcesTheNewContentDoesNotUseGo) {
    const std::string cell = "BT /F1 10 Tf 5 15 Td (Cell) Tj ET";
    const std::string tiling = "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 200 40] "
                               "/XStep 200 /YStep 40 /Resources << /Font << /F1 4 0 R >> >> >>";
    cos::Document doc = open_pdf(pages_pdf(
        {"/Resources << /Font << /F1 4 0 R /F2 4 0 R >> /Pattern << /P1 6 0 R /P2 7 0 R >> "
         "/ExtGState << /G1 << /CA 1 >> /G2 << /SMask << /S /Luminosity /G 9 0 R >> >> /G3 << /CA 0.5 >> >> /Shading << /S1 8 0 R >> /XObject << /Fm 9 0 R >> "
         "/Properties << /Unused << /MCID 4 >> >> >> /Contents 5 0 R"},
        {{kHelvetica},
         {"<< >>", kSecret + " /G1 gs /Pattern cs /P1 scn 100 697 30 10 re f /P2 scn 300 300 50 50 re f"},
         {tiling, cell},
         {tiling, cell},
         {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 1] "
          "/N 1 >> >>"},
         {"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", "(Unused) Tj"}}));
    RedactionSummary summary;
    ASSERT_TRUE(rewrite_marked_page(doc, 0, kSecretArea, summary));
    EXPECT_EQ(summary.paths_removed, 1u);
    const cos::Dictionary resources = first_page_resources(doc);
    const auto names = [&](std::string_view key) {
        std::vector<std::string> out;
        const cos::Object* value = resources.get(key);
        const cos::Dictionary dict = value ? doc.resolved_dictionary(*value).value() : cos::Dictionary();
        for (const auto& [name, entry] : dict) out.push_back(name);
        return out;
    };
    EXPECT_EQ(names("Font"), std::vector<std::string>{"F1"});
    EXPECT_EQ(names("Pattern"), std::vector<std::string>{"P2"});
    // A graphics state that draws nothing stays: readers judge blending from it.
    EXPECT_EQ(names("ExtGState"), (std::vector<std::string>{"G1", "G3"}));
    for (std::string_view gone : {"Shading", "XObject", "Properties"}) EXPECT_FALSE(resources.contains_key(gone)) << gone;
    // The colour of the removed painting left with it; the kept one still sets its own.
    const std::string content = contents_text(doc, 0);
    EXPECT_EQ(content.find("/P1 scn"), std::string::npos) << content;
    EXPECT_NE(content.find("/P2 scn"), std::string::npos) << content;
}

// A path that lies partly under the area paints with a copy of its tiling pattern whose
// cell lost what any of its tiles put under the area; the pattern itself is kept as it
// is, and leaves the page's resources.
TEST(MarkedPage, APatternPaintedPartlyUnderTheAreaIsRewritten) {
    cos::Document doc = open_pdf(pages_pdf(
        {"/Resources << /Pattern << /P1 5 0 R >> >> /Contents 4 0 R"},
        {{"<< >>", "/Pattern cs /P1 scn 50 600 400 80 re f"},
         {"<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 200 40] /XStep 200 /YStep 40 "
          "/Resources << /Font << /F1 6 0 R >> >> >>",
          "BT /F1 10 Tf 60 15 Td (Cell) Tj ET 150 20 10 10 re f"},
         {kHelvetica}}));
    RedactionSummary summary;
    ASSERT_TRUE(rewrite_marked_page(doc, 0, std::vector<Rect>{{40, 590, 120, 690}}, summary));
    EXPECT_EQ(summary.paths_clipped, 1u);
    EXPECT_EQ(summary.glyphs_removed, 4u);
    const std::string content = contents_text(doc, 0);
    EXPECT_NE(content.find(normal("/ZTRedacted1 scn 50 600 400 80 re f Q")), std::string::npos) << content;
    EXPECT_EQ(content.find("/P1"), std::string::npos) << content;
    const cos::Dictionary resources = first_page_resources(doc);
    const cos::Dictionary patterns = doc.resolved_dictionary(*resources.get("Pattern")).value();
    ASSERT_EQ(patterns.size(), 1u);
    const auto copy = patterns.get_reference("ZTRedacted1");
    ASSERT_TRUE(copy);
    const cos::Stream* stream = doc.get_object(copy->number)->as_stream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->dict.get_integer("PatternType"), 1);
    const std::string cell = text_of(stream->decoded_data().value());
    EXPECT_EQ(cell.find("Cell"), std::string::npos) << cell;
    // What the cell draws outside the tiles under the area stays.
    EXPECT_NE(cell.find(normal("150 20 10 10 re f")), std::string::npos) << cell;
    EXPECT_FALSE(doc.is_object_changed(5));
}

TEST(MarkedPage, CountingLeavesRedactionOverlaysOut) {
    cos::Document doc = open_pdf(pages_pdf({"/Resources << /Font << /F1 4 0 R >> >> /Contents [5 0 R 6 0 R]"},
                                           {{kHelvetica},
                                            {"<< >>", kSecret},
                                            {"<< /ZTMark /Redaction >>", "BT /F1 12 Tf 100 700 Td (REDACTED) Tj ET"}}));
    EXPECT_EQ(count_page_hits(doc, 0, kSecretArea), 6u);
    RedactionSummary summary;
    ASSERT_TRUE(rewrite_marked_page(doc, 0, kSecretArea, summary));
    // A second rewrite treats the earlier overlay like other content and keeps its mark.
    EXPECT_GT(summary.glyphs_removed, 6u);
    const cos::Dictionary page_dict = object_dict(doc, 3);
    const cos::Array* contents = page_dict.get_array("Contents");
    EXPECT_EQ(doc.get_object(contents->at(1).as_reference()->number)->as_stream()->dict.get_name("ZTMark"), "Redaction");
    EXPECT_EQ(count_page_hits(doc, 0, kSecretArea), 0u);
}

}  // namespace
}  // namespace zantorel::redact
