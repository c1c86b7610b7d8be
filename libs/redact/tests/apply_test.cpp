// Applying redaction marks: own resources of marked pages, annotations, fields and
// the XFA form under the marks, the overlays, the verification and the refusals.
#include "redact_fixture.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/redact/apply.hpp"
#include "zantorel/redact/pages.hpp"
#include "zantorel/redact/rewrite.hpp"

namespace zantorel::redact {
namespace {

using namespace testing;
using cos::Object;
using geom::Rect;

const std::string kSecret = "BT /F1 12 Tf 100 700 Td (Secret data) Tj ET";
const std::string kMarkOverSecret = "<< /Type /Annot /Subtype /Redact /Rect [99 695 134.5 712] /IC [0 0 0] >>";

TEST(OwnResources, MarkedPagesBelowOneNodeShareOneNewObject) {
    // Pages 3 and 4 marked, page 5 unmarked, below a node with direct resources.
    cos::Document doc = open_pdf({{"<< /Type /Catalog /Pages 2 0 R >>"},
                                  {"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources << /A 1 >> >>"},
                                  {"<< /Type /Page /Parent 2 0 R >>"},
                                  {"<< /Type /Page /Parent 2 0 R >>"},
                                  {"<< /Type /Page /Parent 2 0 R >>"}});
    const std::vector<std::uint64_t> marked{0, 1};
    ASSERT_TRUE(give_marked_pages_own_resources(doc, content::list_pages(doc), marked));
    const auto shared = object_dict(doc, 3).get_reference("Resources");
    ASSERT_TRUE(shared);
    EXPECT_EQ(object_dict(doc, 4).get_reference("Resources"), shared);
    EXPECT_EQ(object_dict(doc, 2).get_reference("Resources"), shared);
    EXPECT_EQ(object_dict(doc, shared->number).get_integer("A"), 1);
    EXPECT_EQ(content::list_pages(doc)[2].dict.get("Resources")->as_reference(), shared);

    // Every page below the node marked: the node loses its entry.
    cos::Document single = open_pdf({{"<< /Type /Catalog /Pages 2 0 R >>"},
                                     {"<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /B 2 >> >>"},
                                     {"<< /Type /Page /Parent 2 0 R >>"}});
    ASSERT_TRUE(give_marked_pages_own_resources(single, content::list_pages(single), std::vector<std::uint64_t>{0}));
    EXPECT_FALSE(object_dict(single, 2).contains_key("Resources"));
    const auto own = object_dict(single, 3).get_reference("Resources");
    ASSERT_TRUE(own);
    EXPECT_EQ(object_dict(single, own->number).get_integer("B"), 2);
}

TEST(OwnResources, AReferenceIsSharedAndKeptWhileAPageStillInherits) {
    const std::vector<Body> objects{{"<< /Type /Catalog /Pages 2 0 R >>"},
                                    {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources 5 0 R >>"},
                                    {"<< /Type /Page /Parent 2 0 R >>"},
                                    {"<< /Type /Page /Parent 2 0 R /Resources << >> >>"},
                                    {"<< /Font << >> >>"}};
    cos::Document doc = open_pdf(objects);
    ASSERT_TRUE(give_marked_pages_own_resources(doc, content::list_pages(doc), std::vector<std::uint64_t>{0, 1, 7}));
    EXPECT_EQ(object_dict(doc, 3).get_reference("Resources"), (cos::ObjectId{5, 0}));
    // The second page had its own entry; nothing inherits any more.
    EXPECT_FALSE(object_dict(doc, 2).contains_key("Resources"));
    EXPECT_EQ(object_dict(doc, 4).get("Resources")->kind(), cos::ObjectKind::Dictionary);

    std::vector<Body> kept = objects;
    kept[3] = {"<< /Type /Page /Parent 2 0 R >>"};
    cos::Document both = open_pdf(kept);
    ASSERT_TRUE(give_marked_pages_own_resources(both, content::list_pages(both), std::vector<std::uint64_t>{0}));
    EXPECT_EQ(object_dict(both, 2).get_reference("Resources"), (cos::ObjectId{5, 0}));
    EXPECT_FALSE(both.is_object_changed(2));

    // A loop in the page tree finds no owner: nothing is removed.
    EXPECT_EQ(inherited_resources_owner(open_pdf({{"<< >>"}, {"<< /Parent 3 0 R >>"}, {"<< /Parent 2 0 R >>"}}), 2).kind,
              ResourcesOwner::Kind::Broken);
    EXPECT_EQ(inherited_resources_owner(open_pdf({{"<< >>"}, {"<< /Parent 1 >>"}}), 2).kind,
              ResourcesOwner::Kind::None);
}

TEST(AnnotationsUnderMarks, OverlapsGoWithPopupsAndRepliesTouchingEdgesStay) {
    cos::Document doc = open_pdf(pages_pdf(
        {"/Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R << /Subtype /Square /Rect [10 10 20 20] >>]"},
        {{"<< /Subtype /Link /Rect [0 0 10 10] >>"},                    // 4 touches the area's edge
         {"<< /Subtype /Link /Rect [0 0 10.5 10] >>"},                  // 5 overlaps
         {"<< /Subtype /Text /Rect [12 12 14 14] /Popup 7 0 R >>"},     // 6 inside
         {"<< /Subtype /Popup /Parent 6 0 R /Rect [300 300 400 400] >>"},
         {"<< /Subtype /Text /Rect [300 300 310 310] /IRT 6 0 R >>"},   // a reply elsewhere
         {"<< /Subtype /Popup /Rect [10 10 20 20] >>"},                  // a popup on its own stays
         {"<< /Subtype /Redact /Rect [10 10 20 20] >>"}}));             // not applied by this run
    RedactionSummary summary;
    std::vector<std::string> fields;
    const std::vector<Rect> areas{{10, 0, 30, 30}};
    ASSERT_TRUE(clean_page_annotations(doc, {3, 0}, areas, {}, {}, fields, summary));
    EXPECT_EQ(*object_dict(doc, 3).get_array("Annots"),
              (cos::Array{Object::reference(4, 0), Object::reference(9, 0), Object::reference(10, 0)}));
    // The link, the note with its reply, and the direct square.
    EXPECT_EQ(summary.annotations_removed, 4u);

    cos::Document empty = open_pdf(pages_pdf({"/Annots [4 0 R]"}, {{kMarkOverSecret}}));
    ASSERT_TRUE(clean_page_annotations(empty, {3, 0}, areas, std::vector<cos::ObjectId>{{4, 0}}, {}, fields, summary));
    EXPECT_FALSE(object_dict(empty, 3).contains_key("Annots"));
}

// A check box with widgets on two pages, a text field on the first, an XFA form.
cos::Document form_document(const std::string& acroform_extra) {
    return open_pdf({{"<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R /NeedsRendering true >>"},
                     {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                     {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [7 0 R 9 0 R 10 0 R] >>"},
                     {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [8 0 R] >>"},
                     {"<< /Fields [6 0 R 9 0 R] " + acroform_extra + " >>"},
                     {"<< /FT /Btn /T (agree) /Kids [7 0 R 8 0 R] >>"},
                     {"<< /Subtype /Widget /Parent 6 0 R /Rect [100 100 110 110] /P 3 0 R >>"},
                     {"<< /Subtype /Widget /Parent 6 0 R /Rect [100 100 110 110] /P 4 0 R >>"},
                     {"<< /Subtype /Widget /FT /Tx /T (name) /Rect [300 300 400 320] /P 3 0 R >>"},
                     {"<< /Type /Annot /Subtype /Redact /Rect [95 95 105 105] >>"}});
}

TEST(AnnotationsUnderMarks, AFieldGoesWholeAndTheXfaFormGoes) {
    cos::Document doc = form_document("/XFA 11 0 R /ZTXfaLayout 12 0 R /DA (/Helv 0 Tf)");
    auto summary = apply_redactions(doc, std::nullopt);
    ASSERT_TRUE(summary) << summary.error().message();
    EXPECT_EQ(summary->fields_removed, 1u);
    EXPECT_EQ(summary->annotations_removed, 0u);
    EXPECT_TRUE(summary->xfa_removed);
    // The text field stays; the check box's widget on the second page went with it.
    EXPECT_EQ(*object_dict(doc, 3).get_array("Annots"), (cos::Array{Object::reference(9, 0)}));
    const cos::Dictionary second = object_dict(doc, 4);
    EXPECT_TRUE(!second.get_array("Annots") || second.get_array("Annots")->empty());
    EXPECT_FALSE(object_dict(doc, 1).contains_key("NeedsRendering"));
    EXPECT_FALSE(object_dict(doc, 5).contains_key("XFA"));
    EXPECT_FALSE(object_dict(doc, 5).contains_key("ZTXfaLayout"));
    EXPECT_TRUE(object_dict(doc, 5).contains_key("DA"));
}

TEST(AnnotationsUnderMarks, XfaEntriesLeaveADirectOrReferencedForm) {
    cos::Document direct = open_pdf({{"<< /Type /Catalog /Pages 2 0 R /NeedsRendering true "
                                      "/AcroForm << /XFA [] /ZTXfaLayout 1 /DA (x) >> >>"},
                                     {"<< /Type /Pages /Kids [] /Count 0 >>"}});
    RedactionSummary summary;
    ASSERT_TRUE(remove_xfa_form(direct, summary));
    EXPECT_TRUE(summary.xfa_removed);
    const cos::Dictionary catalog = object_dict(direct, 1);
    EXPECT_FALSE(catalog.contains_key("NeedsRendering"));
    EXPECT_EQ(catalog.get_dictionary("AcroForm")->size(), 1u);

    cos::Document plain = open_pdf({{"<< /Type /Catalog /Pages 2 0 R /NeedsRendering true /AcroForm 3 0 R >>"},
                                    {"<< /Type /Pages /Kids [] /Count 0 >>"},
                                    {"<< /Fields [] >>"}});
    RedactionSummary none;
    ASSERT_TRUE(remove_xfa_form(plain, none));
    EXPECT_FALSE(none.xfa_removed);
    EXPECT_TRUE(object_dict(plain, 1).contains_key("NeedsRendering"));
}

cos::Document secret_page(const std::string& annots, std::vector<Body> more = {}) {
    std::vector<Body> objects{{"<< /Type /Catalog /Pages 2 0 R >>"},
                              {"<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 4 0 R >> >> >>"},
                              {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
                               "/Thumb 9 0 R /PieceInfo << >> /Annots [" + annots + "] >>"},
                              {kHelvetica},
                              {"<< >>", kSecret}};
    objects.insert(objects.end(), more.begin(), more.end());
    return open_pdf(objects);
}

TEST(ApplyRedactions, RemovesTheTextPaintsTheFillAndTakesTheMarkAway) {
    cos::Document doc = secret_page("6 0 R 7 0 R", {{kMarkOverSecret}, {"<< /Subtype /Link /Rect [90 690 100 700] >>"}});
    auto summary = apply_redactions(doc, std::nullopt);
    ASSERT_TRUE(summary) << summary.error().message();
    EXPECT_EQ(summary->marks_applied, 1u);
    EXPECT_EQ(summary->pages, 1u);
    EXPECT_EQ(summary->glyphs_removed, 6u);
    EXPECT_EQ(summary->annotations_removed, 1u);
    const std::string text = contents_text(doc, 0);
    EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
    EXPECT_NE(text.find("99 695 35.5 17 re f"), std::string::npos) << text;
    const cos::Dictionary page = object_dict(doc, 3);
    EXPECT_FALSE(page.contains_key("Annots"));
    EXPECT_FALSE(page.contains_key("Thumb"));
    EXPECT_FALSE(page.contains_key("PieceInfo"));
    EXPECT_TRUE(page.contains_key("Resources"));
    EXPECT_FALSE(doc.is_object_changed(5));
    EXPECT_TRUE(doc.full_rewrite_required());
    EXPECT_TRUE(collect_redaction_marks(doc).empty());
    // The overlay's fonts are in the page's resources; the written file reads back.
    EXPECT_NE(saved(doc).find("/ZTMark /Redaction"), std::string::npos);
    EXPECT_EQ(count_page_hits(open_bytes(saved(doc)), 0, std::vector<Rect>{{99, 695, 134.5, 712}}), 0u);
}

// A mark over the whole visible page takes what the page draws outside its boxes as
// well: text beyond the MediaBox, a shading; a mark over part of the page does not.
TEST(ApplyRedactions, AMarkOverTheWholePageTakesWhatItDrawsOutsideItsBox) {
    struct Case {
        const char* name;
        const char* rect;
        bool outside_goes;
    };
    const Case cases[] = {{"the MediaBox", "0 0 612 792", true},
                          {"more than the MediaBox", "-10 -10 700 800", true},
                          {"the page but a strip", "0 0 612 780", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cos::Document doc = open_pdf(
            {{"<< /Type /Catalog /Pages 2 0 R >>"},
             {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
             {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Annots [6 0 R] "
              "/Resources << /Font << /F1 4 0 R >> /Shading << /Sh 7 0 R >> >> >>"},
             {kHelvetica},
             {"<< >>", kSecret + " BT /F1 12 Tf -500 400 Td (Outside words) Tj ET /Sh sh"},
             {std::string("<< /Type /Annot /Subtype /Redact /IC [0 0 0] /Rect [") + c.rect + "] >>"},
             {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] "
              "/Function << /FunctionType 2 /Domain [0 1] /N 1 >> >>"}});
        auto summary = apply_redactions(doc, std::nullopt);
        ASSERT_TRUE(summary) << summary.error().message();
        const std::string text = contents_text(doc, 0);
        EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
        EXPECT_EQ(text.find("Outside") == std::string::npos, c.outside_goes) << text;
        EXPECT_EQ(text.find("/Sh sh") == std::string::npos, c.outside_goes) << text;
        // The fill covers the mark, not the plane.
        EXPECT_NE(text.find(" re f"), std::string::npos) << text;
    }
}

TEST(ApplyRedactions, StructureReferencesToRemovedAnnotationsGo) {
    cos::Document doc = secret_page("6 0 R 7 0 R 8 0 R", {{kMarkOverSecret},
                                                         {"<< /Subtype /Link /Rect [90 690 100 700] /StructParent 0 >>"},
                                                         {"<< /Subtype /Link /Rect [300 300 310 310] >>"},
                                                         {"<< /Type /StructTreeRoot /K 10 0 R >>"},
                                                         {"<< /Type /StructElem /S /Link /P 9 0 R /K [<< /Type /OBJR "
                                                          "/Obj 7 0 R >> 11 0 R << /Type /OBJR /Obj 8 0 R >>] >>"},
                                                         {"<< /Type /OBJR /Obj 7 0 R >>"}});
    cos::Dictionary catalog = object_dict(doc, 1);
    catalog.set("StructTreeRoot", Object::reference(9, 0));
    doc.set_object(1, 0, Object::from_dictionary(catalog));
    ASSERT_TRUE(apply_redactions(doc, std::nullopt));
    // Both references to the removed link went; the other link's stays.
    EXPECT_EQ(object_dict(doc, 10).get_array("K")->size(), 1u);
    EXPECT_EQ(*object_dict(doc, 3).get_array("Annots"), (cos::Array{Object::reference(8, 0)}));
}

TEST(ApplyRedactions, RefusalsChangeNothing) {
    struct Case {
        std::string mark;
        std::string message;
    };
    const std::vector<Case> cases{
        {"<< /Subtype /Square /Rect [0 0 9 9] >>", "there are no redaction marks to apply"},
        {"<< /Subtype /Redact /Rect [0 0 9 9] /OverlayText <FEFF03B1> >>",
         "the standard fonts can't draw \"\xCE\xB1\" (U+03B1) in the overlay text of a redaction mark on page 1; only "
         "Western European characters can be written there for now; change or clear that mark's overlay text, then "
         "apply again (nothing was redacted)"},
    };
    for (const Case& c : cases) {
        cos::Document doc = secret_page("6 0 R", {{c.mark}});
        const auto result = apply_redactions(doc, std::nullopt);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), c.message);
        EXPECT_FALSE(doc.is_object_changed(3));
    }
    // A euro sign is drawable.
    cos::Document euro = secret_page("6 0 R", {{"<< /Subtype /Redact /Rect [0 0 9 9] /OverlayText <FEFF20AC> >>"}});
    EXPECT_TRUE(apply_redactions(euro, std::nullopt));
    // A page list naming only unmarked pages.
    cos::Document other = secret_page("6 0 R", {{kMarkOverSecret}});
    EXPECT_EQ(apply_redactions(other, std::vector<std::uint64_t>{1, 2}).error().kind(), RedactError::Kind::NoMarks);
    // Contents naming a dictionary that is no stream.
    cos::Document broken = open_pdf(pages_pdf({"/Contents 5 0 R /Annots [4 0 R]"}, {{kMarkOverSecret}, {"<< >>"}}));
    EXPECT_EQ(apply_redactions(broken, std::nullopt).error().message(),
              "page 1 has content that can't be read, so it can't be redacted safely");
}

TEST(ApplyRedactions, ASecondRunRemovesTheFirstOverlayUnderItsMark) {
    cos::Document doc = secret_page(
        "6 0 R", {{"<< /Subtype /Redact /Rect [99 695 134.5 712] /IC [0 0 0] /OverlayText (XXXX) /DA (/Helv 8 Tf) >>"}});
    ASSERT_TRUE(apply_redactions(doc, std::nullopt));
    cos::Document reopened = open_bytes(saved(doc));
    EXPECT_NE(contents_text(reopened, 0).find("(XXXX) Tj"), std::string::npos);
    // A new mark over the first overlay: its text goes, the new overlay's text is not counted.
    const auto mark = reopened.add_object(open_pdf({{"<< /Subtype /Redact /Rect [99 695 134.5 712] /IC [1 1 1] "
                                                     "/OverlayText (YY) /DA (/Helv 8 Tf) >>"}})
                                              .get_object(1)
                                              ->clone());
    ASSERT_TRUE(mark);
    const cos::ObjectId page_id = content::page_at(reopened, 0)->id;
    cos::Dictionary page = object_dict(reopened, page_id.number);
    page.set("Annots", Object::array({Object::reference(*mark)}));
    reopened.set_object(page_id.number, page_id.generation, Object::from_dictionary(page));
    auto second = apply_redactions(reopened, std::nullopt);
    ASSERT_TRUE(second) << second.error().message();
    EXPECT_EQ(second->glyphs_removed, 4u);
    const std::string text = contents_text(reopened, 0);
    EXPECT_EQ(text.find("XXXX"), std::string::npos);
    EXPECT_NE(text.find("(YY) Tj"), std::string::npos);
}

// The closing check reads each layer a rewrite could skip. Each document is what a
// rewrite that skipped one layer leaves: the page's own content holds nothing under
// the mark, the layer still shows "Secret" there. The check refuses, naming the page
// and the layer's object; the apply itself then removes the word from the layer, or,
// for an appearance no rewrite touches, refuses with the same verdict.
TEST(ApplyRedactions, TheClosingCheckReadsEveryLayerARewriteSkips) {
    struct Case {
        std::string name;
        std::string page;  // the page's entries besides Annots
        std::vector<Body> objects;  // from object 5 on; object 4 is the mark
        std::uint32_t layer;
        bool rewrite_removes = true;
    };
    const std::string font = "/Font << /F1 20 0 R >>";
    const std::string form = "/Type /XObject /Subtype /Form /BBox [400 100 500 150] /Resources << " + font + " >>";
    const std::vector<Case> cases{
        {"a form whose box misses the mark", "/Resources << /XObject << /Fm 6 0 R >> >> /Contents 5 0 R",
         {{"<< >>", "/Fm Do"}, {"<< " + form + " >>", kSecret}}, 6},
        {"a soft-mask group whose box misses the mark",
         "/Resources << /ExtGState << /GS1 << /SMask << /S /Luminosity /G 6 0 R >> >> >> >> /Contents 5 0 R",
         {{"<< >>", "q /GS1 gs 0 0 612 792 re f Q"}, {"<< " + form + " >>", kSecret}}, 6},
        {"a pattern cell under part of the painting", "/Resources << /Pattern << /P1 6 0 R >> >> /Contents 5 0 R",
         {{"<< >>", "/Pattern cs /P1 scn 50 600 400 110 re f"},
          {"<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 100 40] /XStep 100 /YStep 40 "
           "/Resources << " + font + " >> >>",
           "BT /F1 12 Tf 5 15 Td (Secret) Tj ET"}},
         6},
        {"a Type 3 glyph whose procedure shows text outside its box",
         "/Resources << /Font << /T3 6 0 R >> >> /Contents 5 0 R",
         {{"<< >>", "BT /T3 12 Tf 100 300 Td (a) Tj ET"},
          {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
           "/CharProcs << /a 7 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
           "/Widths [1000] /Resources << " + font + " >> >>"},
          {"<< >>", "1000 0 d0 BT /F1 1000 Tf 0 33333 Td (Secret data) Tj ET"}},
         7},
        {"an annotation appearance showing text outside its box", "/Contents 5 0 R",
         {{"<< >>", ""},
          {"<< /Type /Annot /Subtype /Square /Rect [400 100 500 150] /AP << /N 7 0 R >> >>"},
          {"<< /Type /XObject /Subtype /Form /BBox [0 0 100 50] /Resources << " + font + " >> >>",
           "BT /F1 12 Tf -300 600 Td (Secret data) Tj ET"}},
         7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Body> objects = pages_pdf({"/MediaBox [0 0 612 792] /Annots [4 0 R" +
                                               std::string(c.rewrite_removes ? "" : " 6 0 R") + "] " + c.page},
                                              {{"<< /Type /Annot /Subtype /Redact /Rect [99 695 200 712] >>"}});
        objects.insert(objects.end(), c.objects.begin(), c.objects.end());
        while (objects.size() < 19) objects.push_back({"null"});
        objects.push_back({kHelvetica});
        cos::Document doc = open_pdf(objects);
        const std::vector<RedactionMark> marks = chosen_marks(doc, std::nullopt);
        ASSERT_EQ(marks.size(), 1u);
        const auto verdict = verify_marks_cleared(doc, marks, {});
        ASSERT_FALSE(verdict);
        EXPECT_EQ(verdict.error().kind(), RedactError::Kind::Unverified);
        const std::string where = "(page 1, object " + std::to_string(c.layer) + ")";
        EXPECT_NE(verdict.error().message().find(where), std::string::npos) << verdict.error().message();

        const auto applied = apply_redactions(doc, std::nullopt);
        if (!c.rewrite_removes) {
            ASSERT_FALSE(applied);
            EXPECT_NE(applied.error().message().find(where), std::string::npos) << applied.error().message();
            continue;
        }
        ASSERT_TRUE(applied) << applied.error().message();
        EXPECT_EQ(saved(doc).find("Secret"), std::string::npos);
        EXPECT_TRUE(verify_marks_cleared(doc, marks, {}));
    }
}

// The file with an incremental update that stores the object again with the content.
std::string with_update(const std::string& file, std::uint32_t number, const std::string& data) {
    const cos::Document before = open_bytes(file);
    const std::string prev = std::to_string(std::stoull(file.substr(file.rfind("startxref") + 9)));
    std::string out = file + "\n";
    const std::size_t at = out.size();
    out += std::to_string(number) + " 0 obj\n<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream\nendobj\n";
    const std::size_t xref = out.size();
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    const std::int64_t size = std::max<std::int64_t>(before.trailer().get_integer("Size").value_or(0), number + 1);
    out += "xref\n" + std::to_string(number) + " 1\n" + line + "trailer\n<< /Size " + std::to_string(size) +
           " /Root " + std::to_string(before.catalog_id()->number) + " 0 R /Prev " + prev + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// The written file is read for what the removed glyphs were shown with, in every stream
// the written document no longer reads. A write that kept one holding it (an older
// revision of the page's content, an object nothing refers to, the words split by a
// TJ) is refused by the object's number; the same words kept on the page, in a stream
// the document reads, are the page's own.
TEST(ApplyRedactions, TheWrittenFileIsRefusedWhereAStreamItNoLongerReadsHoldsRemovedText) {
    cos::Document doc = open_pdf(pages_pdf(
        {"/MediaBox [0 0 612 792] /Annots [4 0 R] /Resources << /Font << /F1 6 0 R >> >> /Contents 5 0 R"},
        {{"<< /Type /Annot /Subtype /Redact /Rect [99 695 200 712] >>"},
         {"<< >>", kSecret + " BT /F1 12 Tf 100 300 Td (Secret data) Tj ET"},
         {kHelvetica}}));
    const auto applied = apply_redactions(doc, std::nullopt);
    ASSERT_TRUE(applied) << applied.error().message();
    EXPECT_EQ(applied->removed_strings, std::vector<std::string>{"Secret data"});
    const std::string written = saved(doc);
    const auto check = [&](const std::string& file) {
        return verify_written_file(base::SharedBytes::copy_of(file), applied->removed_strings);
    };
    EXPECT_TRUE(check(written));
    const cos::Document reopened = open_bytes(written);
    // The page's first content stream, which shows the words kept (the overlay's comes after it).
    const auto page = content::page_at(reopened, 0);
    ASSERT_TRUE(page && page->dict.get("Contents"));
    const cos::ObjectRef listed = reopened.resolve(*page->dict.get("Contents"));
    ASSERT_TRUE(listed->as_array() && !listed->as_array()->empty());
    const std::uint32_t contents = listed->as_array()->front().as_reference()->number;
    struct Case {
        std::string name;
        std::string file;
        std::uint32_t object;
    };
    const std::string unreferenced = "\n90 0 obj\n<< /Length 40 >>\nstream\nBT /F1 12 Tf 100 700 Td (Secret data) Tj ET\n"
                                     "endstream\nendobj\n";
    const std::string split = "\n91 0 obj\n<< >>\nstream\nBT /F1 12 Tf 100 700 Td [(Secr) -20 (et data)] TJ ET\n"
                              "endstream\nendobj\n";
    for (const Case& c : {Case{"an older revision of the page's content", with_update(written, contents, "BT ET"),
                               contents},
                          Case{"an object nothing refers to", written + unreferenced, 90},
                          Case{"the words split by a TJ", written + split, 91}}) {
        SCOPED_TRACE(c.name);
        const auto verdict = check(c.file);
        ASSERT_FALSE(verdict);
        EXPECT_EQ(verdict.error().message(),
                  "the written file still holds \u201CSecret data\u201D of the text removed under the marks in object " +
                      std::to_string(c.object) +
                      ", which the document no longer reads (an older revision or an object nothing refers to), so "
                      "nothing was saved");
    }
}

}  // namespace
}  // namespace zantorel::redact
