// Field detection: the ruling read from a page's own content (paths, the
// transformation, what n discards, the box test) and the proposals made from it
// and the page's text (kinds, label names, overlaps, reading order, free names).
#include "forms_fixture.hpp"

#include <cmath>

#include "zantorel/forms/detection.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;
using geom::Rect;

// One page whose content stream holds the text.
cos::Document page_drawing(const std::string& content) {
    return open_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                     "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

PageRuling ruling_of(const std::string& content) { return detect_fields(page_drawing(content), 0); }

TEST(PageRuling, RectanglesPathsAndRules) {
    struct Case {
        const char* content;
        std::vector<Rect> boxes;
        std::vector<Rect> lines;
    };
    const std::vector<Case> cases = {
        {"10 20 200 0.5 re f", {}, {{10, 20.25, 210, 20.25}}},
        {"10 20 200 20 re f", {{10, 20, 210, 40}}, {}},
        {"10 20 m 210 20 l 210 40 l 10 40 l h S", {{10, 20, 210, 40}}, {}},
        // Without h and stroked: no box, its two horizontal edges are lines.
        {"10 20 m 210 20 l 210 40 l 10 40 l S", {}, {{10, 20, 210, 20}, {10, 40, 210, 40}}},
        {"10 20 m 210 20 l 210 40 l 10 40 l 10 20 l S", {{10, 20, 210, 40}}, {}},
        // Filling closes implicitly: four points are a box.
        {"10 20 m 210 20 l 210 40 l 10 40 l f", {{10, 20, 210, 40}}, {}},
        {"10 20 200 20 re W n", {}, {}},
        {"10 20 m 210 20 l 210 40 l 10 40 l h n S", {}, {}},
        // A curve spoils the box, not its straight horizontal segment.
        {"10 20 m 210 20 l 250 30 260 40 210 40 c 10 40 l S", {}, {{10, 20, 210, 20}, {10, 40, 210, 40}}},
        {"10 20 m 11 20 l S 10 30 m 100 30.5 l S", {}, {}},
        {"10 20 m 100 20.4 l S", {}, {{10, 20, 100, 20}}},
        // Saved and restored transformations; a move under a scale.
        {"q 2 0 0 2 0 0 cm 5 10 100 10 re f Q 5 10 100 10 re f", {{10, 20, 210, 40}, {5, 10, 105, 20}}, {}},
        {"Q Q 5 10 100 10 re S", {{5, 10, 105, 20}}, {}},
        // Operands that are not numbers are ignored.
        {"(a) 20 200 20 re f 10 (b) m 50 20 l S", {}, {}},
    };
    for (const Case& c : cases) {
        const PageRuling ruling = ruling_of(c.content);
        EXPECT_EQ(ruling.boxes, c.boxes) << c.content;
        EXPECT_EQ(ruling.lines, c.lines) << c.content;
    }
}

TEST(PageRuling, TurnedRectanglesAndUnreadablePages) {
    const double s = std::sqrt(0.5);
    const std::string turn = std::to_string(s) + " " + std::to_string(s) + " " + std::to_string(-s) + " " +
                             std::to_string(s) + " 100 100 cm ";
    const PageRuling with_re = ruling_of(turn + "0 0 20 20 re f");
    ASSERT_EQ(with_re.boxes.size(), 1u);
    EXPECT_NEAR(with_re.boxes[0].x0, 100 - 20 * s, 1e-3);
    EXPECT_NEAR(with_re.boxes[0].x1, 100 + 20 * s, 1e-3);
    EXPECT_NEAR(with_re.boxes[0].y1, 100 + 40 * s, 1e-3);
    EXPECT_EQ(ruling_of(turn + "0 0 m 20 0 l 20 20 l 0 20 l h f"), PageRuling{});

    cos::Document doc = page_drawing("10 20 200 20 re f");
    EXPECT_EQ(detect_fields(doc, 1), PageRuling{});
    cos::Document broken = open_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [4 0 R 5 0 R] >>",
         "<< /Length 8 /Filter /FlateDecode >>\nstream\nnotflate\nendstream", "<< /Type /NotAStream >>"});
    EXPECT_EQ(detect_fields(broken, 0), PageRuling{});
}

TextItem item(std::string text, double x0, double y0, double x1, double y1) { return {std::move(text), {x0, y0, x1, y1}}; }

TEST(FieldDetection, LabelNames) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Date of birth (dd.mm.yyyy)", "Date of birth dd mm yyyy"},
        {"  Name:  ", "Name"},
        {"a.b.c", "a b c"},
        {"Stra\xC3\x9F" "e/Nr-1", "Stra\xC3\x9F" "e/Nr-1"},
        {std::string(45, 'x'), std::string(40, 'x')},
        {std::string(39, 'x') + " y", std::string(39, 'x')},
        {"***", ""},
    };
    for (const auto& [label, name] : cases) EXPECT_EQ(label_to_field_name(label), name) << label;

    // Left words are taken while the gaps stay small; the nearest one at any distance.
    const std::vector<TextItem> labels = {item("Full", 10, 100, 30, 110), item("name:", 34, 100, 60, 110),
                                          item("Far", 300, 200, 320, 210), item("Above", 400, 125, 440, 135),
                                          item("too", 100, 300, 120, 310), item("I agree", 214, 300, 250, 310)};
    EXPECT_EQ(field_name_from_labels(labels, {64, 100, 200, 114}, false), "Full name");
    EXPECT_EQ(field_name_from_labels(labels, {400, 200, 500, 214}, false), "Far");
    EXPECT_EQ(field_name_from_labels(labels, {400, 105, 500, 122}, false), "Above");
    EXPECT_EQ(field_name_from_labels(labels, {200, 300, 210, 310}, true), "I agree");
    EXPECT_EQ(field_name_from_labels(labels, {170, 300, 180, 310}, true), "");
}

TEST(FieldDetection, ProposalsFromBlanksBoxesAndLines) {
    const std::vector<TextItem> items = {item("Name:", 50, 700, 80, 710), item("____________", 84, 700, 160, 710),
                                         item("I agree", 64, 600, 100, 610), item("Date", 50, 500, 70, 510),
                                         item("Date", 300, 500, 320, 510)};
    PageRuling ruling;
    ruling.boxes = {{50, 600, 60, 610}, {50, 550, 60, 564}, {100, 400, 300, 420}, {100, 300, 300, 370},
                    {100, 200, 139, 220}};
    ruling.lines = {{72, 500, 200, 500}, {322, 500, 361, 500}, {322, 450, 362, 450}};
    const std::vector<FieldProposal> proposals = propose_detected_fields(items, ruling, {}, {"Date"});
    const std::vector<FieldProposal> expected = {
        {"Name", {84, 700, 160, 714}, ProposedKind::Text},
        {"I agree", {50, 600, 60, 610}, ProposedKind::CheckBox},
        {"Date2", {72, 501, 200, 517}, ProposedKind::Text},
        {"Text1", {322, 451, 362, 467}, ProposedKind::Text},
        {"Text2", {101, 401, 299, 419}, ProposedKind::Text},
    };
    EXPECT_EQ(proposals, expected);
}

TEST(FieldDetection, OverlapsRowsAndFreeNames) {
    PageRuling ruling;
    ruling.lines = {{300, 500, 400, 500}, {100, 495, 200, 495}, {100, 600, 200, 600}};
    // An existing widget over the first line by more than a point leaves it out; one
    // that only touches the second keeps it.
    const std::vector<Rect> widgets = {{300, 499, 400, 503}, {0, 470, 100, 496}};
    const std::vector<FieldProposal> proposals = propose_detected_fields({}, ruling, widgets, {"Text1"});
    const std::vector<FieldProposal> expected = {
        {"Text2", {100, 601, 200, 617}, ProposedKind::Text},
        {"Text3", {100, 496, 200, 512}, ProposedKind::Text},
    };
    EXPECT_EQ(proposals, expected);

    // Centres 8 apart are one row, read left to right; 9 apart are two.
    PageRuling rows;
    rows.lines = {{300, 508, 400, 508}, {100, 500, 200, 500}, {500, 491, 600, 491}};
    const std::vector<FieldProposal> ordered = propose_detected_fields({}, rows, {}, {});
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].rect.x0, 100);
    EXPECT_EQ(ordered[1].rect.x0, 300);
    EXPECT_EQ(ordered[2].rect.x0, 500);
    EXPECT_EQ(ordered[2].name, "Text3");
}

}  // namespace
}  // namespace zt_forms_test
