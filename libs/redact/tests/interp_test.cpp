// The content interpreter's paths, inline images, shadings, piece boundaries,
// optional content and state stack.
#include "redact_fixture.hpp"

namespace zantorel::redact {
namespace {

using namespace testing;
using geom::Rect;

cos::Document empty_doc() { return open_pdf(pages_pdf({"/MediaBox [0 0 612 792]"})); }

struct PathCase {
    const char* name;
    std::string content;
    Rect area;
    std::optional<std::string> expected;  // none: unchanged
    std::uint64_t removed = 0;
    std::uint64_t clipped = 0;
};

TEST(Interpreter, PathsUnderAreas) {
    const std::string clip90 = "q 90 90 m 210 90 l 210 210 l 90 210 l h 150 0 m 150 300 l 300 300 l 300 0 l h W* n ";
    const std::vector<PathCase> cases = {
        {"filled rectangle inside", "0 0 1 rg 110 110 50 50 re f", {100, 100, 200, 200}, normal("0 0 1 rg"), 1, 0},
        {"rectangle half under", "100 100 100 100 re f", {150, 0, 300, 300},
         normal(clip90 + "100 100 100 100 re f Q"), 0, 1},
        {"clip path inside", "110 110 50 50 re W n", {100, 100, 200, 200}, std::nullopt, 0, 0},
        {"clip and fill inside", "110 110 50 50 re W f", {100, 100, 200, 200}, normal("110 110 50 50 re W n"), 1, 0},
        {"clip and fill half under", "100 100 100 100 re W f", {150, 0, 300, 300},
         normal(clip90 + "100 100 100 100 re W f Q 100 100 100 100 re W n"), 0, 1},
        {"touching an edge", "100 100 50 50 re f", {150, 100, 200, 150}, std::nullopt, 0, 0},
        {"far away", "10 10 m 20 20 l S", {300, 300, 400, 400}, std::nullopt, 0, 0},
        {"curve control point under", "10 10 m 150 150 160 160 20 20 c S", {140, 140, 170, 170},
         normal("q 0 0 m 170 0 l 170 170 l 0 170 l h 140 140 m 140 170 l 170 170 l 170 140 l h W* n "
                "10 10 m 150 150 160 160 20 20 c S Q"),
         0, 1},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        cos::Document doc = empty_doc();
        const Rewritten r = rewrite_content(doc, {c.content}, {c.area});
        EXPECT_EQ(r.text(), c.expected);
        EXPECT_EQ(r.summary.paths_removed, c.removed);
        EXPECT_EQ(r.summary.paths_clipped, c.clipped);
    }
}

TEST(Interpreter, ExclusionClipIsWrittenInTheUserSpaceOfTheCtm) {
    // Scaled by 2: the page box (100,100,200,200) is user space (50,50,100,100).
    const auto clip = exclusion_clip(std::vector<Rect>{{150, 0, 300, 300}}, geom::Matrix::scale(2, 2), {100, 100, 200, 200});
    ASSERT_TRUE(clip);
    EXPECT_EQ(text_of(content::write_content(*clip)),
              normal("45 45 m 105 45 l 105 105 l 45 105 l h 75 0 m 75 150 l 150 150 l 150 0 l h W* n"));
    EXPECT_FALSE(exclusion_clip(std::vector<Rect>{{0, 0, 1, 1}}, geom::Matrix::scale(0, 0), {0, 0, 1, 1}));
    EXPECT_TRUE(exclusion_clip(std::vector<Rect>{{0, 0, 1, 1}}, geom::Matrix::identity(), {5, 5, 6, 6})->empty());
}

TEST(Interpreter, InlineImagesGoWholeAndCountInCountOnlyMode) {
    const std::string content = "q 100 0 0 100 50 50 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q";
    cos::Document doc = empty_doc();
    const Rewritten removed = rewrite_content(doc, {content}, {{140, 140, 145, 145}});
    EXPECT_EQ(removed.text(), normal("q 100 0 0 100 50 50 cm Q"));
    EXPECT_EQ(removed.summary.images_removed, 1u);
    const Rewritten counted = rewrite_content(doc, {content}, {{140, 140, 145, 145}}, {}, true);
    EXPECT_EQ(counted.text(), std::nullopt);
    EXPECT_EQ(counted.result.hits, 1u);
    EXPECT_EQ(counted.summary, RedactionSummary{});
}

TEST(Interpreter, ShadingsArePaintedAroundTheAreas) {
    cos::Document doc = empty_doc();
    const Rewritten r = rewrite_content(doc, {"/Sh1 sh"}, {{10, 10, 20, 20}, {30, 30, 40, 40}});
    const std::string big = "-1000010 -1000010 m 1000010 -1000010 l 1000010 1000010 l -1000010 1000010 l h ";
    EXPECT_EQ(r.text(), normal("q " + big + "10 10 m 10 20 l 20 20 l 20 10 l h W* n " + big +
                               "30 30 m 30 40 l 40 40 l 40 30 l h W* n /Sh1 sh Q"));
    EXPECT_EQ(rewrite_content(doc, {"/Sh1 sh"}, {{10, 10, 20, 20}}, {}, true).text(), std::nullopt);
    EXPECT_EQ(rewrite_content(doc, {"/Sh1 sh"}, {}).text(), std::nullopt);
}

TEST(Interpreter, AnOperationSplitAcrossStreamsMovesIntoTheLaterOne) {
    cos::Document doc = empty_doc();
    const Rewritten r = rewrite_content(doc, {"0 0 1 rg 300 300 10 10 re f 1 0 0", "rg 100 100 10 10 re f"},
                                        {{0, 0, 50, 50}});
    ASSERT_EQ(r.result.pieces.size(), 2u);
    ASSERT_TRUE(r.result.pieces[0] && r.result.pieces[1]);
    EXPECT_EQ(text_of(*r.result.pieces[0]), normal("0 0 1 rg 300 300 10 10 re f"));
    EXPECT_EQ(text_of(*r.result.pieces[1]), normal("1 0 0 rg 100 100 10 10 re f"));
    // Nothing under an area and no split: no piece changes.
    const Rewritten same = rewrite_content(doc, {"0 0 1 rg", "100 100 10 10 re f"}, {{0, 0, 50, 50}});
    EXPECT_FALSE(same.result.pieces[0] || same.result.pieces[1]);
}

TEST(Interpreter, APathBuiltInOnePieceIsJudgedAtThePaintingOperatorOfTheNext) {
    cos::Document doc = empty_doc();
    const Rewritten r = rewrite_content(doc, {"10 10 20 20 re", "f 0 g"}, {{0, 0, 100, 100}});
    EXPECT_FALSE(r.result.pieces[0]);
    ASSERT_TRUE(r.result.pieces[1]);
    EXPECT_EQ(text_of(*r.result.pieces[1]), normal("0 g"));
    EXPECT_EQ(r.summary.paths_removed, 1u);
}

TEST(Interpreter, HiddenOptionalContentVanishes) {
    cos::Document doc = open_pdf(pages_pdf({"/Resources << /Properties << /L1 4 0 R /M 6 0 R >> >>"},
                                           {{"<< /Type /OCG /Name (one) >>"},
                                            {"<< /Type /OCG /Name (two) >>"},
                                            {"<< /Type /OCMD /OCGs [4 0 R 5 0 R] >>"}}));
    const cos::Dictionary resources = first_page_resources(doc);
    const std::string content = "0 g /OC /L1 BDC 1 g /P BMC 10 10 5 5 re f EMC EMC /OC /M BDC 2 g EMC 3 g";
    RedactionSummary summary;
    Interpreter interpreter({}, false, summary);
    interpreter.hidden_groups = {{4, 0}};
    const std::string bytes(content);
    const std::vector<base::ByteVec> pieces{base::ByteVec(bytes.begin(), bytes.end())};
    const ContentRewrite r = interpreter.rewrite(doc, pieces, resources, geom::Matrix::identity());
    ASSERT_TRUE(r.pieces[0]);
    // The membership dictionary names a group that is not hidden: its section stays.
    EXPECT_EQ(text_of(*r.pieces[0]), normal("0 g /OC /M BDC 2 g EMC 3 g"));
    EXPECT_EQ(interpreter.hidden_sections, 1u);
    EXPECT_TRUE(oc_is_hidden(doc, std::vector<cos::ObjectId>{{4, 0}, {5, 0}}, cos::Object::reference(6, 0)));
}

TEST(Interpreter, AnUnmatchedRestoreStaysAndChangesNothing) {
    cos::Document doc = empty_doc();
    const Rewritten r = rewrite_content(doc, {"Q 2 0 0 2 0 0 cm Q 60 60 10 10 re f"}, {{100, 100, 150, 150}});
    // The cm still applies after the unmatched Qs: the rectangle lies at 120..140.
    EXPECT_EQ(r.text(), normal("Q 2 0 0 2 0 0 cm Q"));
}

TEST(Interpreter, DamagedContentIsUnreadable) {
    cos::Document doc = empty_doc();
    const Rewritten r = rewrite_content(doc, {"0 g ] 10 10 5 5 re f"}, {{0, 0, 50, 50}});
    EXPECT_TRUE(r.result.unreadable);
}

TEST(Interpreter, NoAreasChangeNoPiece) {
    cos::Document doc = empty_doc();
    const Rewritten r = rewrite_content(
        doc, {"q 1 0 0 1 5 5 cm 0 0 100 100 re f BT /F1 12 Tf (x) Tj ET /Sh sh BI /W 1 /H 1 /CS /G /BPC 8 ID \x01 EI Q"},
        {});
    EXPECT_EQ(r.text(), std::nullopt);
    EXPECT_EQ(r.summary, RedactionSummary{});
}

}  // namespace
}  // namespace zantorel::redact
