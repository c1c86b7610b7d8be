// Reading redaction marks from Redact annotations, and removing them unapplied.
#include "redact_fixture.hpp"
#include "zantorel/redact/marks.hpp"
#include "zantorel/redact/overlay.hpp"

namespace zantorel::redact {
namespace {

using namespace testing;
using geom::Rect;

// One page whose Annots holds the annotation (object 4) and, when given, more objects.
cos::Document one_mark(const std::string& entries, std::vector<Body> more = {}) {
    std::vector<Body> objects{{"<< /Type /Catalog /Pages 2 0 R >>"},
                              {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                              {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>"},
                              {"<< /Type /Annot /Subtype /Redact " + entries + " >>"}};
    objects.insert(objects.end(), more.begin(), more.end());
    return open_pdf(objects);
}

TEST(RedactionMarks, AreasColoursAndStyleAreReadAsViewersWriteThem) {
    using Colour = std::optional<std::array<double, 3>>;
    struct Case {
        std::string entries;
        std::vector<Rect> areas;
        Colour fill;
        std::array<double, 3> text_color;
        annot::CommentFont font;
        double size;
        std::uint8_t align;
    };
    const auto helv = annot::CommentFont::Helvetica;
    const std::array<double, 3> red{1, 0, 0};
    const std::vector<Case> cases{
        // A group of eight numbers; the two left over are ignored.
        {"/QuadPoints [0 0 10 0 10 5 0 5 20 20]", {{0, 0, 10, 5}}, std::nullopt, red, helv, 0, 1},
        // A name among the numbers is dropped and the rest shift into place.
        {"/QuadPoints [0 0 /X 10 0 10 5 0 5 30 30 40 30 40 35 30 35]", {{0, 0, 10, 5}, {30, 30, 40, 35}},
         std::nullopt, red, helv, 0, 1},
        {"/QuadPoints [] /Rect [100 200 50 150]", {{50, 150, 100, 200}}, std::nullopt, red, helv, 0, 1},
        {"/Rect [0 0 1 1] /IC [0 0 0 1]", {{0, 0, 1, 1}}, Colour{{0, 0, 0}}, red, helv, 0, 1},
        {"/Rect [0 0 1 1] /IC [1 0]", {{0, 0, 1, 1}}, std::nullopt, red, helv, 0, 1},
        {"/Rect [0 0 1 1] /IC [0.5]", {{0, 0, 1, 1}}, Colour{{0.5, 0.5, 0.5}}, red, helv, 0, 1},
        {"/Rect [0 0 1 1] /IC [0 0.5 1.5]", {{0, 0, 1, 1}}, Colour{{0, 0.5, 1.5}}, red, helv, 0, 1},
        {"/Rect [0 0 1 1] /DA (/Helv 0 Tf 1 0 0 rg)", {{0, 0, 1, 1}}, std::nullopt, red, helv, 0, 1},
        {"/Rect [0 0 1 1] /DA (/TiRo 9 Tf 0 g) /Q 5", {{0, 0, 1, 1}}, std::nullopt, {0, 0, 0},
         annot::CommentFont::TimesRoman, 9, 2},
        {"/Rect [0 0 1 1] /DA (/Cour -3 Tf 0 0 0 1 k) /Q -1", {{0, 0, 1, 1}}, std::nullopt, red,
         annot::CommentFont::Courier, 0, 0},
        {"/Rect [0 0 1 1] /DA (0.2 0.4 0.6 rg /Arial 7 Tf) /Q 1.0", {{0, 0, 1, 1}}, std::nullopt, {0.2, 0.4, 0.6}, helv,
         7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        const auto marks = collect_redaction_marks(one_mark(c.entries));
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].annotation, (cos::ObjectId{4, 0}));
        EXPECT_EQ(marks[0].areas, c.areas);
        EXPECT_EQ(marks[0].fill, c.fill);
        EXPECT_EQ(marks[0].text_color, c.text_color);
        EXPECT_EQ(marks[0].font, c.font);
        EXPECT_EQ(marks[0].font_size, c.size);
        EXPECT_EQ(marks[0].align, c.align);
    }
}

TEST(RedactionMarks, AnnotationsWithoutAreasOrNotByReferenceAreNoMarks) {
    for (const std::string entries : {"/QuadPoints [1 2 3]", "/Rect [0 0 1]", "/Rect [0 0 1 /A]", ""}) {
        SCOPED_TRACE(entries);
        EXPECT_TRUE(collect_redaction_marks(one_mark(entries)).empty());
    }
    cos::Document direct = open_pdf(pages_pdf({"/Annots [<< /Subtype /Redact /Rect [0 0 9 9] >>]"}));
    EXPECT_TRUE(collect_redaction_marks(direct).empty());
    cos::Document other = open_pdf(pages_pdf({"/Annots [4 0 R]"}, {{"<< /Subtype /Square /Rect [0 0 9 9] >>"}}));
    EXPECT_TRUE(collect_redaction_marks(other).empty());
}

TEST(RedactionMarks, OverlayTextAndRepeatAreRead) {
    const auto marks = collect_redaction_marks(
        one_mark("/Rect [0 0 9 9] /OverlayText <FEFF00E90020> /Repeat true /Q 0 /DA (/Helv 12 Tf 0 0 1 rg)"));
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].overlay_text, "\xC3\xA9 ");
    EXPECT_TRUE(marks[0].repeat);
    EXPECT_EQ(marks[0].align, 0);
    const auto plain = collect_redaction_marks(one_mark("/Rect [0 0 9 9] /OverlayText 5 /Repeat 1"));
    EXPECT_EQ(plain[0].overlay_text, "");
    EXPECT_FALSE(plain[0].repeat);
}

TEST(RedactionMarks, RemovingTakesMarksAndTheirPopupsOffTheirPages) {
    cos::Document doc = open_pdf(pages_pdf(
        {"/Annots [5 0 R 6 0 R]", "/Annots [7 0 R 8 0 R 9 0 R]"},
        {{"<< /Subtype /Redact /Rect [0 0 9 9] /Popup 6 0 R >>"},
         {"<< /Subtype /Popup /Parent 5 0 R /Rect [0 0 9 9] >>"},
         {"<< /Subtype /Redact /Rect [0 0 9 9] >>"},
         {"<< /Subtype /Text /Rect [0 0 9 9] >>"},
         {"<< /Subtype /Redact >>"}}));
    // Only the first page chosen.
    const std::vector<std::uint64_t> first{0, 0, 99};
    ASSERT_EQ(remove_redaction_marks(doc, first), 1u);
    EXPECT_EQ(object_dict(doc, 3).get_array("Annots")->size(), 0u);
    EXPECT_EQ(collect_redaction_marks(doc).size(), 1u);
    ASSERT_EQ(remove_redaction_marks(doc, std::nullopt), 1u);
    // The comment and the Redact annotation that has no area stay.
    EXPECT_EQ(*object_dict(doc, 4).get_array("Annots"),
              (cos::Array{cos::Object::reference(8, 0), cos::Object::reference(9, 0)}));
    const auto none = remove_redaction_marks(doc, std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "there are no redaction marks to apply");
}

TEST(RedactionOverlay, NumbersHaveAtMostThreeDecimals) {
    const std::vector<std::pair<double, std::string>> cases{
        {0.5, "0.5"}, {12, "12"}, {0.12345, "0.123"}, {-0.0004, "-0"}, {-2.5, "-2.5"}, {100.0005, "100.001"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(format_overlay_number(value), text) << value;
}

RedactionMark mark_on(Rect area) {
    RedactionMark mark;
    mark.areas = {area};
    mark.fill = std::array<double, 3>{0, 0, 0};
    return mark;
}

TEST(RedactionOverlay, FillAndFittedTextCentredInTheArea) {
    RedactionMark mark = mark_on({100, 700, 300, 720});
    EXPECT_EQ(overlay_content(std::span(&mark, 1)), "q 0 0 0 rg\n100 700 200 20 re f\nQ\n");
    mark.overlay_text = "X";
    // 12 points (0.7 x 20 is capped), X is 0.667 em wide in Helvetica: centred at 200 - 4.002.
    EXPECT_EQ(overlay_content(std::span(&mark, 1)),
              "q 0 0 0 rg\n100 700 200 20 re f\nQ\n"
              "q 100 700 200 20 re W n BT 1 0 0 rg /ZTHelv 12 Tf 1 0 0 1 195.998 705.8 Tm (X) Tj ET Q\n");
    // A one-point-high area gets its fill but no text.
    RedactionMark thin = mark_on({0, 0, 50, 1});
    thin.overlay_text = "X";
    EXPECT_EQ(overlay_content(std::span(&thin, 1)), "q 0 0 0 rg\n0 0 50 1 re f\nQ\n");
}

TEST(RedactionOverlay, FitRepeatAlignmentAndColours) {
    // A long text is shrunk to 2 points narrower than the area; a fixed size is not.
    RedactionMark fit = mark_on({0, 0, 50, 20});
    fit.fill.reset();
    fit.overlay_text = "CONFIDENTIAL MATTER";
    const std::string fitted = overlay_content(std::span(&fit, 1));
    // 12 points measure 140.676; shrunk by 48 / 140.676.
    EXPECT_NE(fitted.find("BT 1 0 0 rg /ZTHelv 4.095 Tf"), std::string::npos) << fitted;
    EXPECT_EQ(fitted.find(" re f"), std::string::npos);  // no fill without IC, the text still shows
    fit.font_size = 20;
    EXPECT_NE(overlay_content(std::span(&fit, 1)).find("/ZTHelv 20 Tf"), std::string::npos);

    // Courier is 0.6 em: "AB " at 10 points measures 18, so floor(98 / 18) = 5 copies, two lines.
    RedactionMark repeat = mark_on({0, 0, 100, 30});
    repeat.overlay_text = "AB";
    repeat.font = annot::CommentFont::Courier;
    repeat.font_size = 10;
    repeat.repeat = true;
    repeat.align = 0;
    repeat.text_color = {2, -1, 0.5};
    repeat.fill = std::array<double, 3>{1.5, 0, 0};
    const std::string text = overlay_content(std::span(&repeat, 1));
    EXPECT_EQ(text, "q 1.5 0 0 rg\n0 0 100 30 re f\nQ\n"
                    "q 0 0 100 30 re W n BT 1 0 0.5 rg /ZTCour 10 Tf "
                    "1 0 0 1 1 17.5 Tm (AB AB AB AB AB) Tj 1 0 0 1 1 5.5 Tm (AB AB AB AB AB) Tj ET Q\n");
    // Right alignment, and a line break written as a space.
    RedactionMark right = mark_on({0, 0, 100, 20});
    right.overlay_text = "A\nB";
    right.font = annot::CommentFont::Courier;
    right.font_size = 10;
    right.align = 2;
    EXPECT_NE(overlay_content(std::span(&right, 1)).find("1 0 0 1 81 "), std::string::npos);
    EXPECT_NE(overlay_content(std::span(&right, 1)).find("(A B) Tj"), std::string::npos);
}

}  // namespace
}  // namespace zantorel::redact
