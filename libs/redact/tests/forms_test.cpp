// Form XObjects under redaction: copies under fresh names, nesting, the run's
// budget, forms that draw themselves, and names pruned from inherited resources.
#include "redact_fixture.hpp"
#include "zantorel/redact/pages.hpp"
#include "zantorel/redact/rewrite.hpp"

namespace zantorel::redact {
namespace {

using namespace testing;
using geom::Rect;

const std::string kTextForm =
    "<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /F1 6 0 R >> >> "
    "/PieceInfo << /App << /Private (Secret) >> >> /Metadata 6 0 R >>";

// Two pages drawing form 5 (Secret at its origin + (0, 5)); page 1 draws it at
// (100, 700) and (100, 100), page 2 at (100, 700).
cos::Document two_pages(const std::string& page_xobjects = "/Fm 5 0 R") {
    return open_pdf({{"<< /Type /Catalog /Pages 2 0 R >>"},
                     {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                     {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << " +
                      page_xobjects + " >> >> /Contents 7 0 R >>"},
                     {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Fm 5 0 R >> >> "
                      "/Contents 8 0 R >>"},
                     {kTextForm, "BT /F1 12 Tf 0 5 Td (Secret) Tj ET"},
                     {kHelvetica},
                     {"<< >>", "q 1 0 0 1 100 700 cm /Fm Do Q q 1 0 0 1 100 100 cm /Fm Do Q"},
                     {"<< >>", "q 1 0 0 1 100 700 cm /Fm Do Q"}});
}

std::string page_content(const cos::Document& doc, std::uint64_t index) {
    const auto page = content::page_at(doc, index);
    auto pieces = read_page_contents(doc, page->dict, index);
    EXPECT_TRUE(pieces);
    std::string out;
    for (const ContentPiece& p : *pieces) out += text_of(p.bytes);
    return out;
}

cos::Dictionary page_xobjects(const cos::Document& doc, std::uint64_t index) {
    const auto page = content::page_at(doc, index);
    const cos::Dictionary resources = doc.resolved_dictionary(*page->dict.get("Resources")).value();
    return doc.resolved_dictionary(*resources.get("XObject")).value_or(cos::Dictionary());
}

TEST(FormsUnderRedaction, TheMarkedDrawingGetsACopyUnderAFreshName) {
    cos::Document doc = two_pages();
    RedactionSummary summary;
    auto page = rewrite_marked_page(doc, 0, std::vector<Rect>{{90, 690, 200, 720}}, summary);
    ASSERT_TRUE(page) << page.error().message();
    EXPECT_EQ(summary.forms_rewritten, 1u);
    EXPECT_EQ(summary.glyphs_removed, 6u);
    EXPECT_EQ(page_content(doc, 0), normal("q 1 0 0 1 100 700 cm /ZTRedacted1 Do Q q 1 0 0 1 100 100 cm /Fm Do Q"));
    const cos::Dictionary xobjects = page_xobjects(doc, 0);
    EXPECT_TRUE(xobjects.contains_key("Fm"));  // the second drawing still uses it
    const auto copy = xobjects.get_reference("ZTRedacted1");
    ASSERT_TRUE(copy);
    const cos::Stream* form = doc.get_object(copy->number)->as_stream();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->dict.get_name("Filter"), "FlateDecode");
    EXPECT_FALSE(form->dict.contains_key("Length"));
    // Private application data and metadata may repeat what the form showed.
    EXPECT_FALSE(form->dict.contains_key("PieceInfo"));
    EXPECT_FALSE(form->dict.contains_key("Metadata"));
    EXPECT_EQ(text_of(*form->decoded_data()), normal("BT /F1 12 Tf 0 5 Td [-2890] TJ ET"));
    // The old form, page 2 and its content stay as they were.
    for (const std::uint32_t n : {4u, 5u, 8u}) EXPECT_FALSE(doc.is_object_changed(n)) << n;
    EXPECT_EQ(count_page_hits(doc, 0, std::vector<Rect>{{90, 690, 200, 720}}), 0u);
    EXPECT_EQ(count_page_hits(doc, 1, std::vector<Rect>{{90, 690, 200, 720}}), 6u);
}

TEST(FormsUnderRedaction, EachDrawingUnderAMarkGetsItsOwnCopy) {
    cos::Document doc = two_pages("/Fm 5 0 R /ZTRedacted1 5 0 R");
    RedactionSummary summary;
    ASSERT_TRUE(rewrite_marked_page(doc, 0, std::vector<Rect>{{90, 690, 200, 720}, {90, 90, 200, 120}}, summary));
    EXPECT_EQ(summary.forms_rewritten, 2u);
    EXPECT_EQ(page_content(doc, 0),
              normal("q 1 0 0 1 100 700 cm /ZTRedacted2 Do Q q 1 0 0 1 100 100 cm /ZTRedacted3 Do Q"));
    const cos::Dictionary xobjects = page_xobjects(doc, 0);
    EXPECT_FALSE(xobjects.contains_key("Fm"));
    EXPECT_NE(xobjects.get_reference("ZTRedacted2"), xobjects.get_reference("ZTRedacted3"));
}

// A form drawing a 10 x 10 square at twice its size, drawn twice its size again.
cos::Document scaled_form() {
    return open_pdf(pages_pdf({"/MediaBox [0 0 612 792] /Resources << /XObject << /Fm 4 0 R >> >> /Contents 5 0 R"},
                              {{"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [2 0 0 2 0 0] >>",
                                "0 0 10 10 re f"},
                               {"<< >>", "2 0 0 2 0 0 cm /Fm Do"}}));
}

TEST(FormsUnderRedaction, FormsAreMeasuredWithTheirMatrixAndTheCtm) {
    struct Case {
        Rect area;
        std::uint64_t removed, clipped, rewritten;
    };
    for (const Case& c : {Case{{0, 0, 41, 41}, 1, 0, 1}, Case{{30, 30, 100, 100}, 0, 1, 1}, Case{{41, 41, 50, 50}, 0, 0, 0}}) {
        cos::Document doc = scaled_form();
        RedactionSummary summary;
        ASSERT_TRUE(rewrite_marked_page(doc, 0, std::vector<Rect>{c.area}, summary));
        EXPECT_EQ(summary.paths_removed, c.removed);
        EXPECT_EQ(summary.paths_clipped, c.clipped);
        EXPECT_EQ(summary.forms_rewritten, c.rewritten);
    }
}

TEST(FormsUnderRedaction, AnImageReplacedInsideAFormIsNamedInTheCopysOwnResources) {
    cos::Document doc = open_pdf(pages_pdf(
        {"/MediaBox [0 0 612 792] /Resources << /XObject << /Fm 4 0 R >> >> /Contents 6 0 R"},
        {{"<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Im 5 0 R >> >> >>",
          "100 0 0 100 0 0 cm /Im Do"},
         {"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
          std::string(4, '\xFF')},
         {"<< >>", "/Fm Do"}}));
    RedactionSummary summary;
    auto page = rewrite_marked_page(doc, 0, std::vector<Rect>{{0, 0, 50, 50}}, summary);
    ASSERT_TRUE(page);
    EXPECT_EQ(summary.images_redacted, 1u);
    EXPECT_EQ(summary.forms_rewritten, 1u);
    EXPECT_EQ(page_content(doc, 0), normal("/ZTRedacted2 Do"));
    const cos::Stream* copy = doc.get_object(page_xobjects(doc, 0).get_reference("ZTRedacted2")->number)->as_stream();
    ASSERT_TRUE(copy);
    const cos::Dictionary resources = doc.resolved_dictionary(*copy->dict.get("Resources")).value();
    const cos::Dictionary xobjects = doc.resolved_dictionary(*resources.get("XObject")).value();
    EXPECT_FALSE(xobjects.contains_key("Im"));
    const auto image = xobjects.get_reference("ZTRedacted1");
    ASSERT_TRUE(image);
    EXPECT_EQ(*doc.get_object(image->number)->as_stream()->decoded_data(), (base::ByteVec{0xFF, 0xFF, 0x00, 0xFF}));
    EXPECT_EQ(page->released_objects, (std::vector<cos::ObjectId>{{5, 0}, {4, 0}}));
}

// Forms 4 .. 4 + levels - 1, each drawing the next `fan` times; the last draws a rectangle.
cos::Document nested_forms(int levels, int fan) {
    std::vector<Body> objects;
    for (int k = 0; k < levels; ++k) {
        const int number = 4 + k;
        const bool last = k == levels - 1;
        std::string content;
        for (int i = 0; i < fan; ++i) content += last ? "10 10 20 20 re f " : "/N Do ";
        const std::string resources =
            last ? "" : " /Resources << /XObject << /N " + std::to_string(number + 1) + " 0 R >> >>";
        objects.push_back({"<< /Type /XObject /Subtype /Form /BBox [0 0 600 600]" + resources + " >>", content});
    }
    objects.push_back({"<< >>", "/N Do"});
    return open_pdf(pages_pdf({"/MediaBox [0 0 612 792] /Resources << /XObject << /N 4 0 R >> >> /Contents " +
                               std::to_string(4 + levels) + " 0 R"},
                              std::move(objects)));
}

// Forms as deep as they are read are rewritten; one deeper is refused by name, as its
// drawing could neither be kept (it may draw under the area) nor dropped (it may draw
// anywhere else too).
TEST(FormsUnderRedaction, FormsAsDeepAsTheyAreReadAreRewrittenAndADeeperOneIsRefused) {
    cos::Document doc = nested_forms(kMaxFormDepth, 1);
    RedactionSummary summary;
    ASSERT_TRUE(rewrite_marked_page(doc, 0, std::vector<Rect>{{0, 0, 100, 100}}, summary));
    EXPECT_EQ(summary.forms_rewritten, kMaxFormDepth);
    EXPECT_EQ(summary.forms_removed, 0u);
    EXPECT_EQ(summary.paths_removed, 1u);

    cos::Document deeper = nested_forms(kMaxFormDepth + 1, 1);
    const auto refused = rewrite_marked_page(deeper, 0, std::vector<Rect>{{500, 500, 600, 600}}, summary);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "page 1: form /N (object " + std::to_string(4 + kMaxFormDepth) + ") is nested " +
                  std::to_string(kMaxFormDepth + 1) +
                  " forms deep, too deep to be read, so what it draws under the marks can't be removed; nothing was "
                  "redacted");
}

TEST(FormsUnderRedaction, AFanOutBeyondTheRunsBudgetIsUnreadable) {
    cos::Document doc = nested_forms(12, 3);
    RedactionSummary summary;
    auto page = rewrite_marked_page(doc, 0, std::vector<Rect>{{0, 0, 100, 100}}, summary);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error(), RedactError::unreadable_content(1));
    // Counting stops at the budget too.
    EXPECT_EQ(count_page_hits(doc, 0, std::vector<Rect>{{0, 0, 100, 100}}).error(), RedactError::unreadable_content(1));
}

// Form 4 shows "Secret" and draws form 5 (the one-form case: itself) under the area
// and far outside it; form 5 draws form 4 the same way, so the drawing never ends.
cos::Document self_drawing(bool through_another) {
    const std::string draws = "q 1 0 0 1 0 30 cm /Fm Do Q q 1 0 0 1 400 400 cm /Fm Do Q";
    const std::string form =
        "<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /F1 6 0 R >> /XObject << /Fm ";
    const std::string second = through_another ? "5 0 R" : "4 0 R";
    return open_pdf(pages_pdf({"/MediaBox [0 0 612 792] /Resources << /XObject << /Fm 4 0 R >> >> /Contents 7 0 R"},
                              {{form + second + " >> >> >>", "BT /F1 12 Tf 0 5 Td (Secret) Tj ET " + draws},
                               {form + "4 0 R >> >> >>", "BT /F1 12 Tf 0 5 Td (Secret) Tj ET " + draws},
                               {kHelvetica},
                               {"<< >>", "/Fm Do"}}));
}

TEST(FormsUnderRedaction, AFormThatDrawsItselfIsDrawnOnce) {
    struct Case {
        bool through_another;
        std::uint64_t rewritten, removed, glyphs;
    };
    for (const Case& c : {Case{false, 1, 2, 6}, Case{true, 3, 4, 12}}) {
        SCOPED_TRACE(c.through_another);
        cos::Document doc = self_drawing(c.through_another);
        const std::vector<Rect> area{{0, 0, 200, 100}};
        RedactionSummary summary;
        auto page = rewrite_marked_page(doc, 0, area, summary);
        ASSERT_TRUE(page) << page.error().message();
        EXPECT_EQ(summary.forms_rewritten, c.rewritten);
        // Each drawing that would enter a form already open goes, wherever it lands;
        // form 4 still draws a copy of form 5 far outside the area, where it shows the
        // word but no longer draws form 4.
        EXPECT_EQ(summary.forms_removed, c.removed);
        EXPECT_EQ(summary.glyphs_removed, c.glyphs);
        EXPECT_EQ(page_content(doc, 0), normal("/ZTRedacted" + std::to_string(c.rewritten) + " Do"));
        EXPECT_FALSE(page_xobjects(doc, 0).contains_key("Fm"));
        EXPECT_EQ(count_page_hits(doc, 0, area), 0u);
        const auto copy = page_xobjects(doc, 0).get_reference("ZTRedacted" + std::to_string(c.rewritten));
        ASSERT_TRUE(copy);
        const std::string drawn = text_of(*doc.get_object(copy->number)->as_stream()->decoded_data());
        EXPECT_EQ(drawn.find("Secret"), std::string::npos) << drawn;
        if (!c.through_another) {
            EXPECT_EQ(drawn.find("Do"), std::string::npos) << drawn;
        }
    }
}

TEST(FormsUnderRedaction, ADamagedFormUnderAnAreaGoesWhole) {
    cos::Document doc = open_pdf(pages_pdf(
        {"/MediaBox [0 0 612 792] /Resources << /XObject << /Fm 4 0 R >> >> /Contents 5 0 R"},
        {{"<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] >>", "0 0 10 10 re f ) ("}, {"<< >>", "/Fm Do /Fm Do"}}));
    RedactionSummary summary;
    ASSERT_TRUE(rewrite_marked_page(doc, 0, std::vector<Rect>{{0, 0, 5, 5}}, summary));
    EXPECT_EQ(summary.forms_removed, 2u);
    EXPECT_EQ(page_content(doc, 0), "");
}

// Pages node 2 holds the resources; both pages inherit them.
cos::Document inherited_image(const std::string& second_page_content) {
    return open_pdf({{"<< /Type /Catalog /Pages 2 0 R >>"},
                     {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /XObject << /Im 5 0 R >> >> >>"},
                     {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>"},
                     {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R >>"},
                     {"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                      std::string(1, '\x80')},
                     {"<< >>", "q 10 0 0 10 0 0 cm /Im Do Q"},
                     {"<< >>", second_page_content}});
}

TEST(FormsUnderRedaction, ReleasedNamesLeaveInheritedResourcesNoPageStillDraws) {
    for (const auto& [second, stays] : {std::pair{std::string("0 g"), false}, std::pair{std::string("/Im Do"), true}}) {
        SCOPED_TRACE(second);
        cos::Document doc = inherited_image(second);
        RedactionSummary summary;
        auto page = rewrite_marked_page(doc, 0, std::vector<Rect>{{0, 0, 20, 20}}, summary);
        ASSERT_TRUE(page);
        EXPECT_EQ(summary.images_removed, 1u);
        ASSERT_TRUE(prune_inherited_xobject_names(doc, page->released_objects));
        const cos::Dictionary node = object_dict(doc, 2);
        const cos::Dictionary xobjects =
            doc.resolved_dictionary(*doc.resolved_dictionary(*node.get("Resources"))->get("XObject")).value();
        EXPECT_EQ(xobjects.contains_key("Im"), stays);
        EXPECT_FALSE(page_xobjects(doc, 0).contains_key("Im"));
    }
}

// Pages 1 and 2 inherit an image and form 8; page 1 draws the image under the area,
// page 2 draws form 8, which resolves its names in the same dictionary.
cos::Document inherited_with_form(const std::string& form, const std::string& data, const std::string& more = "",
                                  std::vector<Body> extra = {}) {
    std::vector<Body> objects{
        {"<< /Type /Catalog /Pages 2 0 R >>"},
        {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /XObject << /Im 5 0 R /Fm 8 0 R " + more +
         " >> >> >>"},
        {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>"},
        {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R >>"},
        {"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
         std::string(1, '\x80')},
        {"<< >>", "q 10 0 0 10 0 0 cm /Im Do Q"},
        {"<< >>", "/Fm Do"},
        {form, data}};
    for (Body& b : extra) objects.push_back(std::move(b));
    return open_pdf(objects);
}

// A damaged form elsewhere draws at most the names its bytes hold: the released image
// leaves the inherited resources unless those bytes name it.
TEST(FormsUnderRedaction, ADamagedFormDrawsOnlyTheNamesItsBytesHold) {
    const std::string flate = "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Filter /FlateDecode >>";
    const std::string plain = "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>";
    for (const auto& [form, data, stays] : {std::tuple{flate, std::string("not flate"), false},
                                            std::tuple{flate, std::string("/Im Do (not flate"), true},
                                            std::tuple{plain, std::string("0 g ] /Im Do"), true},
                                            std::tuple{plain, std::string("0 g ] 1 g"), false}}) {
        SCOPED_TRACE(data);
        cos::Document doc = inherited_with_form(form, data);
        RedactionSummary summary;
        auto page = rewrite_marked_page(doc, 0, std::vector<Rect>{{0, 0, 20, 20}}, summary);
        ASSERT_TRUE(page);
        ASSERT_TRUE(prune_inherited_xobject_names(doc, page->released_objects));
        const cos::Dictionary node = object_dict(doc, 2);
        const cos::Dictionary xobjects =
            doc.resolved_dictionary(*doc.resolved_dictionary(*node.get("Resources"))->get("XObject")).value();
        EXPECT_EQ(xobjects.contains_key("Im"), stays);
    }
}

TEST(FormsUnderRedaction, AnUndecidableUseRefusesThePrune) {
    // The second page draws forms without resources of their own, nested deeper than
    // they are read.
    std::string more;
    std::vector<Body> chain;
    for (std::uint32_t i = 0; i < kMaxFormDepth + 1; ++i) {
        more += "/N" + std::to_string(i) + " " + std::to_string(9 + i) + " 0 R ";
        chain.push_back({"<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>", "/N" + std::to_string(i + 1) + " Do"});
    }
    cos::Document doc =
        inherited_with_form("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>", "/N0 Do", more, std::move(chain));
    RedactionSummary summary;
    auto page = rewrite_marked_page(doc, 0, std::vector<Rect>{{0, 0, 20, 20}}, summary);
    ASSERT_TRUE(page);
    const auto pruned = prune_inherited_xobject_names(doc, page->released_objects);
    ASSERT_FALSE(pruned);
    EXPECT_EQ(pruned.error().message(),
              "page 2 draws forms nested too deeply to tell whether it still draws what the redaction removed, so "
              "nothing was changed");
}

}  // namespace
}  // namespace zantorel::redact
