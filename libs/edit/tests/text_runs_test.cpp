// Page text runs: how text operations join, right-to-left and Indic text, the
// content pieces and the Contents rebuilt from them, table cells and text frames.
#include <gtest/gtest.h>

#include "text_fixture.hpp"
#include "zantorel/filters/filters.hpp"

namespace zantorel::edit {
namespace {

using testing::Body;
using testing::open_pdf;
using testing::run_texts;
using testing::runs_of;
using testing::text_page;

using Texts = std::vector<std::string>;

constexpr const char* kCourier = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>";
constexpr const char* kHebrew =
    "<< /Type /Font /Subtype /Type1 /BaseFont /HebrewVisual /FirstChar 65 /LastChar 67 /Widths [600 600 600] "
    "/Encoding << /Differences [65 /uni05D0 /uni05D1 /uni05D2] >> >>";

// The runs of one content stream; /F3 is Courier (600 units every glyph), /F4 a
// font whose A, B and C are the Hebrew letters alef, bet and gimel.
std::vector<TextRun> runs(const std::string& content) {
    return runs_of(open_pdf(text_page({content}, "/F3 7 0 R /F4 8 0 R", {{kCourier}, {kHebrew}})));
}

TEST(TextRuns, GapsJoinWithinAndAcrossTextObjects) {
    // A gap of twice the size joins inside one text object, not across two.
    EXPECT_EQ(run_texts(runs("BT /F1 10 Tf 100 700 Td (A) Tj 26.67 0 Td (B) Tj ET")), (Texts{"A B"}));
    EXPECT_EQ(run_texts(runs("BT /F1 10 Tf 100 700 Td (A) Tj ET BT /F1 10 Tf 126.67 700 Td (B) Tj ET")),
              (Texts{"A", "B"}));
    // Across text objects with the same matrices and state a small gap joins.
    EXPECT_EQ(run_texts(runs("BT /F1 10 Tf 100 700 Td (A) Tj ET BT /F1 10 Tf 110 700 Td (B) Tj ET")), (Texts{"A B"}));
    EXPECT_EQ(run_texts(runs("BT /F1 10 Tf 100 700 Td (A) Tj ET BT 2 Tc /F1 10 Tf 110 700 Td (B) Tj ET")),
              (Texts{"A", "B"}));
    // Courier glyphs are 6 wide at 10: 0.15 of the size joins without a space, more with
    // one, as the word space of a justified line shrunk to 0.19 of the size does.
    EXPECT_EQ(run_texts(runs("BT /F3 10 Tf 100 700 Td (A) Tj 7.5 0 Td (B) Tj ET")), (Texts{"AB"}));
    EXPECT_EQ(run_texts(runs("BT /F3 10 Tf 100 700 Td (A) Tj 7.6 0 Td (B) Tj ET")), (Texts{"A B"}));
    EXPECT_EQ(run_texts(runs("BT /F3 10 Tf 100 700 Td (A) Tj 7.9 0 Td (B) Tj ET")), (Texts{"A B"}));
    EXPECT_EQ(run_texts(runs("BT /F3 10 Tf 100 700 Td (A ) Tj 14.1 0 Td (B) Tj ET")), (Texts{"A B"}));
    // Another baseline, or a start far behind the end, starts a new run.
    EXPECT_EQ(run_texts(runs("BT /F3 10 Tf 100 700 Td (A) Tj 0 -3.1 Td (B) Tj ET")), (Texts{"A", "B"}));
    EXPECT_EQ(run_texts(runs("BT /F3 10 Tf 100 700 Td (AAAA) Tj -10 0 Td (B) Tj ET")), (Texts{"AAAA", "B"}));
}

TEST(TextRuns, TurnedTextJoinsAlongItsBaseline) {
    // The same gaps as on an upright line, measured along the turned baseline: lines
    // that follow each other across it stay apart, though on a page turned a quarter
    // they start at the same height.
    for (const char* turn : {"0 1 -1 0 300 100", "0 -1 1 0 300 700", "-1 0 0 -1 500 700", "0.8 0.6 -0.6 0.8 200 200"}) {
        SCOPED_TRACE(turn);
        const std::string q = std::string("q ") + turn + " cm BT /F3 10 Tf 0 0 Td ";
        EXPECT_EQ(run_texts(runs(q + "(AAAA) Tj 0 -12 Td (BBBB) Tj ET Q")), (Texts{"AAAA", "BBBB"}));
        EXPECT_EQ(run_texts(runs(q + "[(AAAA)] TJ 0 -12 Td [(BBBB)] TJ 0 -12 Td [(C)] TJ ET Q")),
                  (Texts{"AAAA", "BBBB", "C"}));
        EXPECT_EQ(run_texts(runs(q + "(A) Tj 7.5 0 Td (B) Tj ET Q")), (Texts{"AB"}));
        EXPECT_EQ(run_texts(runs(q + "(A) Tj 7.6 0 Td (B) Tj 26.67 0 Td (C) Tj ET Q")), (Texts{"A B C"}));
        EXPECT_EQ(run_texts(runs(q + "(AAAA) Tj -10 0 Td (B) Tj ET Q")), (Texts{"AAAA", "B"}));
        // Text turned another way on from the end of a turned run starts a run of its own.
        EXPECT_EQ(run_texts(runs(q + "(A) Tj 0 1 -1 0 6 0 Tm (B) Tj ET Q")), (Texts{"A", "B"}));
    }
}

TEST(TextRuns, AMoveBeforeThePieceIsAGapBeforeIt) {
    // A move at the head of a TJ is measured as the same move made by Td, upright or
    // turned; a page number set far out after the last word of a contents line stays
    // a run of its own.
    struct Case {
        const char* head;
        Texts read;
    };
    const Case cases[] = {
        {"[-150 (B)]", {"AB"}},
        {"[-300 (B)]", {"A B"}},
        {"[() -300 (B)]", {"A B"}},
        {"[-3100 (B)]", {"A", "B"}},
        {"[-14779 (5)]", {"A", "5"}},
    };
    for (const char* turn : {"1 0 0 1 0 0", "0 1 -1 0 300 100", "0.8 0.6 -0.6 0.8 200 200"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(turn) + " " + c.head);
            const std::string content =
                std::string("q ") + turn + " cm BT /F3 10 Tf 100 100 Td (A) Tj " + c.head + " TJ ET Q";
            EXPECT_EQ(run_texts(runs(content)), c.read);
        }
}

TEST(TextRuns, StyleDecidesUnlessTheTextIsBlank) {
    // A space in another font joins; alone it is no run.
    EXPECT_EQ(run_texts(runs("BT /F1 10 Tf 100 700 Td (A) Tj /F2 10 Tf ( ) Tj /F1 10 Tf (B) Tj ET")), (Texts{"A B"}));
    EXPECT_TRUE(runs("BT /F1 10 Tf 100 700 Td ( ) Tj ET").empty());
    EXPECT_EQ(run_texts(runs("BT /F1 10 Tf 100 700 Td (A) Tj /F2 10 Tf (B) Tj ET")), (Texts{"A", "B"}));
    EXPECT_EQ(run_texts(runs("BT /F1 10 Tf 100 700 Td (A) Tj /F1 10.02 Tf (B) Tj ET")), (Texts{"A", "B"}));
    EXPECT_EQ(run_texts(runs("BT /F1 10 Tf 100 700 Td (A) Tj /F1 10.005 Tf (B) Tj ET")), (Texts{"AB"}));
    EXPECT_EQ(run_texts(runs("BT /F1 10 Tf 100 700 Td (A) Tj 1 0 0 rg (B) Tj ET")), (Texts{"A", "B"}));
    // Invisible text further than 0.6 of the size starts a new run; nearer it joins.
    EXPECT_EQ(run_texts(runs("BT /F3 10 Tf 100 700 Td (A) Tj 3 Tr 13 0 Td (B) Tj ET")), (Texts{"A", "B"}));
    EXPECT_EQ(run_texts(runs("BT /F3 10 Tf 100 700 Td (A) Tj 3 Tr 11 0 Td (B) Tj ET")), (Texts{"A B"}));
}

TEST(TextRuns, StreamsBlocksAndTheRunRecord) {
    const cos::Document doc = open_pdf(text_page(
        {"BT /F1 10 Tf 100 700 Td (A) Tj ET", "BT /F1 10 Tf 106.67 700 Td 0 0 1 rg 2 Tz (B) Tj ET"}));
    const auto two = runs_of(doc);
    ASSERT_EQ(run_texts(two), (Texts{"A", "B"}));  // two streams never join
    const TextRun& b = two[1];
    EXPECT_EQ(b.source, 1u);
    EXPECT_EQ(b.resource, "F1");
    EXPECT_EQ(b.base_font, "Helvetica");
    EXPECT_EQ(b.ops, std::vector<std::size_t>{10});
    EXPECT_EQ(b.text_object, 5u);
    EXPECT_EQ(b.color, (std::array<double, 3>{0, 0, 1}));
    EXPECT_EQ(b.state.horizontal_scaling, 0.02);
    EXPECT_EQ(b.start_state.horizontal_scaling, 1);
    EXPECT_EQ(*b.state.font, "F1");
    EXPECT_EQ(b.size, 10);
    EXPECT_EQ(b.scale, 1);
    EXPECT_EQ(b.baseline, 700);
    EXPECT_NEAR(b.origin_x, 106.67, 1e-9);
    EXPECT_TRUE(b.decoded);
    EXPECT_EQ(run_line_height(b), 12);
    EXPECT_EQ(run_start_point(b), (geom::Point{b.origin_x, 700}));

    // Blocks of structure keep their runs apart.
    EXPECT_EQ(run_texts(runs("/P BMC BT /F1 10 Tf 100 700 Td (A) Tj ET EMC /P BMC BT /F1 10 Tf 108 700 Td (B) Tj ET EMC")),
              (Texts{"A", "B"}));

    // An empty page, a missing page, text only inside a form.
    EXPECT_TRUE(runs("").empty());
    EXPECT_EQ(read_text_runs(doc, 1).error().message(), "page 2 does not exist");
    const cos::Document form = open_pdf(text_page(
        {"q /Fm1 Do Q"}, "",
        {{"<< /Type /XObject /Subtype /Form /BBox [0 0 600 800] >>", "BT /F1 10 Tf 100 700 Td (inside) Tj ET"}}));
    EXPECT_TRUE(runs_of(form).empty());
}

TEST(TextRuns, RightToLeftAndActualText) {
    // Hebrew stored in drawing order reads in logical order.
    EXPECT_EQ(run_texts(runs("BT /F4 10 Tf 100 700 Td (CBA) Tj ET")), (Texts{"\u05D0\u05D1\u05D2"}));
    // An ActualText span over several glyphs keeps its text as it is.
    const auto spans = runs("/Span <</ActualText <FEFF05D005D1>>> BDC BT /F1 10 Tf 100 700 Td (ab) Tj ET EMC");
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].text, "\u05D0\u05D1");
    EXPECT_TRUE(spans[0].rtl_actual_text);
    EXPECT_TRUE(spans[0].actual_text);
    EXPECT_EQ(spans[0].actual_text_markers, std::vector<std::size_t>{0});
    // One glyph per span, each a Hebrew letter, drawn from the left: the run of
    // such spans reads in logical order.
    EXPECT_EQ(run_texts(runs("BT /F1 10 Tf 100 700 Td /Span <</ActualText <FEFF05D1>>> BDC (a) Tj EMC "
                             "/Span <</ActualText <FEFF05D0>>> BDC (b) Tj EMC ET")),
              (Texts{"\u05D0\u05D1"}));
}

TEST(TextRuns, TextDrawnOverARun) {
    // A faux-bold copy drawn a little to the right, and an unrelated line.
    const auto page = runs("BT /F1 10 Tf 100 700 Td (Bold) Tj ET BT /F1 10 Tf 100.3 700 Td (Bold) Tj ET "
                           "BT /F1 10 Tf 100 650 Td (Other) Tj ET");
    ASSERT_EQ(page.size(), 3u);
    const auto over = overlapping_run_operations(page, std::span(page).first(1));
    EXPECT_EQ(over, (std::unordered_set<std::size_t>{3, 8}));
}

TEST(TextRuns, ASmallerPieceKernedIntoARunIsNotDrawnOverIt) {
    // The LaTeX logo's raised A, smaller, kerned under the end of "L": its own text.
    const auto page = runs("BT /F1 10 Tf 100 700 Td (through L) Tj ET BT /F1 7 Tf 137 702 Td (A) Tj ET");
    ASSERT_EQ(page.size(), 2u);
    ASSERT_GT(page[1].bbox.x1, page[0].bbox.x0);
    EXPECT_EQ(overlapping_run_operations(page, std::span(page).first(1)), (std::unordered_set<std::size_t>{3}));
}

TEST(ContentPieces, ReadAndRebuilt) {
    std::vector<Body> bodies = text_page({"BT ET", "0 g", "1 g"});
    bodies[6] = {"<< /Filter /ASCIIHexDecode /DecodeParms << >> /Foo 1 >>", "302067>"};  // "0 g"
    cos::Document doc = open_pdf(bodies);
    const cos::Dictionary page = content::page_at(doc, 0)->dict;
    const auto pieces = page_content_pieces(doc, page);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[1].entry, cos::Object::reference(7, 0));
    EXPECT_EQ(std::string(pieces[1].data.begin(), pieces[1].data.end()), "0 g");

    // Unchanged pieces keep their streams; the changed one becomes a Flate stream
    // with the other keys of its dictionary.
    const std::vector<base::ByteVec> data{pieces[0].data, base::ByteVec{'1', ' ', 'g'}, pieces[2].data};
    auto rebuilt = rebuild_page_contents(doc, pieces, data);
    ASSERT_TRUE(rebuilt);
    const cos::Array* array = rebuilt->as_array();
    ASSERT_TRUE(array && array->size() == 3);
    EXPECT_EQ((*array)[0], cos::Object::reference(6, 0));
    EXPECT_EQ((*array)[2], cos::Object::reference(8, 0));
    const cos::ObjectRef fresh = doc.resolve((*array)[1]);
    ASSERT_TRUE(fresh->as_stream());
    const cos::Dictionary& dict = fresh->as_stream()->dict;
    EXPECT_EQ(dict.get_name("Filter"), "FlateDecode");
    EXPECT_TRUE(dict.contains_key("Foo"));
    EXPECT_FALSE(dict.contains_key("DecodeParms"));
    EXPECT_FALSE(dict.contains_key("Length"));
    EXPECT_EQ(*fresh->as_stream()->decoded_data(), (base::ByteVec{'1', ' ', 'g'}));

    // One unchanged reference stays itself; no pieces give an empty array.
    const cos::Document single = open_pdf(testing::pages_pdf({"/Contents 4 0 R"}, {{"<< >>", "0 g"}}));
    const auto one = page_content_pieces(single, content::page_at(single, 0)->dict);
    cos::Document writable = single;
    EXPECT_EQ(*rebuild_page_contents(writable, one, std::vector<base::ByteVec>{one[0].data}), cos::Object::reference(4, 0));
    EXPECT_TRUE(page_content_pieces(single, cos::Dictionary()).empty());
    EXPECT_EQ(*rebuild_page_contents(writable, {}, {}), cos::Object::array({}));
}

TEST(ContentPieces, DamagedStreamsReadEmpty) {
    // A Flate stream cut short reads as nothing at all, not as its first part.
    const base::ByteVec full = filters::flate_encode(base::as_bytes(std::string_view(
        "BT /F1 10 Tf 100 700 Td (one line of text that compresses into more than a few bytes) Tj ET")));
    const std::string cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(full.size() / 2));
    std::vector<Body> bodies = text_page({"BT /F1 10 Tf 100 600 Td (kept) Tj ET", "x"});
    bodies[6] = {"<< /Filter /FlateDecode >>", cut};
    const cos::Document doc = open_pdf(bodies);
    const auto pieces = page_content_pieces(doc, content::page_at(doc, 0)->dict);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_TRUE(pieces[1].data.empty());
    EXPECT_EQ(run_texts(runs_of(doc)), (Texts{"kept"}));
}

TEST(TableCells, RulingsFromWhatIsDrawn) {
    const auto rulings = [](std::string_view content) { return collect_rulings(content::parse_content(content).operations); };
    EXPECT_TRUE(rulings("0 0 m 100 100 l S 0 0 m 10 10 20 0 30 0 c S 0 0 m 100 0 l 50 50 l h f").empty());
    EXPECT_EQ(rulings("0 0 100 0.5 re f").size(), 4u);
    EXPECT_EQ(rulings("0 0 100 0.2 re f").size(), 2u);
    EXPECT_TRUE(rulings("0 0 100 50 re W n").empty());
    EXPECT_EQ(rulings("2 0 0 2 0 0 cm 0 0 m 0 100 l S").front(), (Ruling{0, 0, 200, true}));
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "0 " + std::to_string(i) + " m 100 " + std::to_string(i) + " l S ";
    EXPECT_TRUE(rulings(many).empty());
    std::string saves;
    for (int i = 0; i < 256; ++i) saves += "q ";
    EXPECT_EQ(rulings(saves + "0 0 m 100 0 l S").size(), 1u);
    EXPECT_TRUE(rulings(saves + "q 0 0 m 100 0 l S").empty());
}

// Only what shows of a line under a clip rules a table: a picture's grid drawn past the
// frame it is clipped to, as TikZ draws one, leaves no lines over the text beside it.
TEST(TableCells, RulingsAreCutToTheClipTheyAreDrawnUnder) {
    struct Case {
        std::string_view content;
        std::vector<Ruling> rulings;
    };
    const Case cases[] = {
        // The grid's lines inside the frame shortened to it, the one beside it gone.
        {"q 10 10 80 50 re W n 50 0 m 50 100 l S 0 30 m 100 30 l S 200 0 m 200 100 l S Q",
         {{50, 10, 60, true}, {30, 10, 90, false}}},
        // A rectangle filled beside the clip draws no edge.
        {"10 10 80 50 re W n 0 0 200 5 re f", {}},
        // Q gives back the clip q saved.
        {"q 10 10 80 50 re W n Q 200 0 m 200 100 l S", {{200, 0, 100, true}}},
        // A clip of lines and a curve, in the frame cm sets: the box of its points.
        {"2 0 0 2 0 0 cm 0 0 m 40 0 l 40 20 20 40 0 20 c h W n 10 -50 m 10 100 l S", {{20, 0, 80, true}}},
        // Clips inside clips: what both let through.
        {"10 10 80 50 re W n 0 0 50 100 re W* n 0 30 m 100 30 l S", {{30, 10, 50, false}}},
        // A clip set after a line was stroked leaves that line whole.
        {"0 30 m 100 30 l S 10 10 80 50 re W n", {{30, 0, 100, false}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(collect_rulings(content::parse_content(c.content).operations), c.rulings) << c.content;
}

// A shape painted under a clip covers only what shows of it: a picture's filled
// background clipped to its frame lies under no word beside the frame.
TEST(TableCells, PaintedShapesAreCutToTheClipTheyArePaintedUnder) {
    struct Case {
        std::string_view content;
        std::vector<PaintedShape> shapes;
    };
    const Case cases[] = {
        {"0 0 200 100 re f", {{1, {0, 0, 200, 100}}}},
        // A fill larger than its frame, one beside the frame and an image half inside it.
        {"q 10 10 80 50 re W n 0 0 200 100 re f 300 0 50 50 re f 50 0 0 50 70 40 cm /Im Do Q",
         {{5, {10, 10, 90, 60}}, {9, {70, 40, 90, 60}}}},
        // Q gives back the clip q saved: the fill after it shows whole.
        {"q 10 10 80 50 re W n Q 0 0 200 100 re f", {{6, {0, 0, 200, 100}}}},
        // A shading paints what the clip lets show.
        {"q 10 10 80 50 re W n /Sh0 sh Q", {{4, {10, 10, 90, 60}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(painted_shapes(content::parse_content(c.content).operations), c.shapes) << c.content;
}

TEST(TableCells, CellsOfARuledTable) {
    // A 3 × 3 table from 100 to 400 both ways.
    std::string grid;
    for (int v = 100; v <= 400; v += 100) {
        grid += std::to_string(v) + " 100 m " + std::to_string(v) + " 400 l S ";
        grid += "100 " + std::to_string(v) + " m 400 " + std::to_string(v) + " l S ";
    }
    const auto rulings = collect_rulings(content::parse_content(grid).operations);
    EXPECT_EQ(table_cell_around(rulings, {140, 240, 160, 260}), (geom::Rect{100, 200, 200, 300}));
    EXPECT_EQ(table_cell_around(rulings, {340, 340, 360, 360}), (geom::Rect{300, 300, 400, 400}));
    EXPECT_FALSE(table_cell_around(rulings, {40, 240, 60, 260}));
    // A single framed box is no table cell.
    const auto frame = collect_rulings(content::parse_content(std::string_view("100 100 m 200 100 l 200 200 l 100 200 l h S")).operations);
    EXPECT_EQ(frame.size(), 4u);
    EXPECT_FALSE(table_cell_around(frame, {140, 140, 160, 160}));

    // Runs of neighbouring cells stay apart.
    EXPECT_EQ(run_texts(runs(grid + "BT /F1 10 Tf 188 250 Td (a) Tj 13 0 Td (b) Tj ET")), (Texts{"a", "b"}));
    EXPECT_EQ(run_texts(runs("BT /F1 10 Tf 188 250 Td (a) Tj 13 0 Td (b) Tj ET")), (Texts{"a b"}));
}

// Lines drawn round a page's whole text area (a frame showing its layout) meet a table's
// rule inside it and a box drawn under a word: they close a cell round some text of a
// line and not round the rest of it, which is no table's, and the line reads whole.
TEST(TableCells, AFrameRoundTheTextAreaMakesNoCellsOfItsText) {
    const std::string frame = "100 100 m 100 700 l S 500 100 m 500 700 l S 100 700 m 500 700 l S "
                              "100 400 m 500 400 l S 100 600 m 250 600 l S ";
    const std::vector<TextRun> read = runs(frame + "BT /F1 10 Tf 240 650 Td (a) Tj 13 0 Td (b) Tj ET");
    EXPECT_EQ(run_texts(read), (Texts{"a b"}));
    for (const TextRun& run : read) EXPECT_FALSE(run.cell) << run.text;
    // The cells of a table's grid are kept.
    EXPECT_EQ(run_texts(runs(frame + "250 400 m 250 300 l S 100 300 m 500 300 l S BT /F1 10 Tf 240 350 Td (a) Tj 13 0 Td (b) Tj ET")),
              (Texts{"a", "b"}));
}

TEST(TextFrames, RunsInsideAFrameGetIt) {
    const auto page = runs("2 0 0 2 0 0 cm /P <</ZantorelTextFrame [10 10 10 100 200 10 200 100]>> BDC "
                           "BT /F1 10 Tf 20 80 Td (a) Tj ET /Span BMC BT /F1 10 Tf 20 60 Td (b) Tj ET EMC EMC "
                           "BT /F1 10 Tf 20 40 Td (c) Tj ET "
                           "/P <</ZantorelTextFrame [10 10 10 100 200 10 200]>> BDC BT /F1 10 Tf 20 20 Td (d) Tj ET EMC "
                           "/P <</ZantorelTextFrame [10 10 10 100 200 10 200 2000000]>> BDC BT /F1 10 Tf 20 5 Td (e) Tj ET EMC");
    ASSERT_EQ(run_texts(page), (Texts{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(page[0].frame, (geom::Rect{20, 20, 400, 200}));
    EXPECT_EQ(page[1].frame, page[0].frame);
    for (std::size_t i = 2; i < 5; ++i) EXPECT_FALSE(page[i].frame) << i;
}

}  // namespace
}  // namespace zantorel::edit
