// Scanning and removing hidden information, and sanitising.
#include "redact_fixture.hpp"
#include "zantorel/redact/pages.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/redact/sanitize.hpp"

namespace zantorel::redact {
namespace {

using namespace testing;
using C = HiddenInfoCategory;

// A page with a visible line, invisible text (Tr 3), text off the page and a section
// of a layer that is off; every kind of hidden information around it.
std::vector<Body> everything() {
    return {
        {"<< /Type /Catalog /Pages 2 0 R /Metadata 20 0 R /PieceInfo << >> /AA << >> /OpenAction << /S /JavaScript "
         "/JS (app.alert(1)) >> /Outlines 21 0 R /PageMode /UseOutlines /Names << /EmbeddedFiles << /Names [(a) 24 0 R "
         "(b) 24 0 R] >> /JavaScript << /Kids [25 0 R] >> >> /OCProperties << /OCGs [26 0 R 27 0 R] /D << /OFF [26 0 "
         "R] /Order [26 0 R 27 0 R] >> >> /AcroForm << /Fields [28 0 R] >> /AF [24 0 R] >>"},
        {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> /XObject << /Im1 "
         "30 0 R >> /Properties << /L1 26 0 R >> >> /Contents 5 0 R /Metadata 20 0 R /PieceInfo << >> /AA << >> "
         "/Annots [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 29 0 R << /Subtype /Square /Rect [0 0 5 5] >>] >>"},
        {kHelvetica},
        {"<< >>", "BT /F1 12 Tf 100 700 Td (Visible) Tj ET q BT 3 Tr /F1 12 Tf 100 600 Td (Ghost) Tj ET Q "
                  "BT /F1 12 Tf 900 900 Td (Far) Tj ET /OC /L1 BDC BT /F1 12 Tf 100 500 Td (Layer) Tj ET EMC "
                  "q 10 0 0 10 300 300 cm /Im1 Do Q"},
        {"<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /Popup 7 0 R >>"},
        {"<< /Type /Annot /Subtype /Popup /Parent 6 0 R /Rect [0 0 9 9] >>"},
        {"<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 9 9] >>"},
        {"<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /A << /S /URI /URI (http://x) >> >>"},
        {"<< /Type /Annot /Rect [0 0 9 9] >>"},  // no Subtype: a comment
        {"<< >>"}, {"<< >>"}, {"<< >>"}, {"<< >>"}, {"<< >>"}, {"<< >>"}, {"<< >>"}, {"<< >>"}, {"<< >>"},
        {"<< /Type /Metadata /Subtype /XML >>", "<x/>"},
        {"<< /Type /Outlines /First 22 0 R >>"},
        {"<< /Title (One) /Next 23 0 R >>"},
        {"<< /Title (Two) >>"},
        {"<< /Type /EmbeddedFile >>", "data"},
        {"<< /Names [(js) 12 0 R] >>"},
        {"<< /Type /OCG /Name (Off) >>"},
        {"<< /Type /OCG /Name (On) >>"},
        {"<< /T (group) /Kids [29 0 R] /AA << /K 12 0 R >> >>"},
        {"<< /Type /Annot /Subtype /Widget /Parent 28 0 R /FT /Tx /T (name) /Rect [50 50 60 60] /A << /S /URI >> >>"},
        {"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
         "/Metadata 20 0 R >>", "\x80"},
    };
}

std::uint64_t count_of(const std::vector<HiddenInfoCount>& counts, C c) {
    for (const HiddenInfoCount& n : counts)
        if (n.category == c) return n.count;
    return 0;
}

TEST(HiddenInformation, TheScanCountsEveryCategoryWithoutChangingTheDocument) {
    std::string pdf = assemble_pdf(everything());
    pdf.insert(pdf.rfind("/Root"), "/Info << /Title (t) /Author (a) >> ");
    const cos::Document doc = open_bytes(pdf);
    const std::vector<HiddenInfoCount> counts = scan_hidden_information(doc);
    ASSERT_EQ(counts.size(), kHiddenInfoCategories);
    for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i].category, static_cast<C>(i));
    // Info's two entries, the catalog's and the page's Metadata, the image's.
    EXPECT_EQ(count_of(counts, C::Metadata), 5u);
    // The annotation, two embedded files, the catalog's AF.
    EXPECT_EQ(count_of(counts, C::FileAttachments), 4u);
    // The note, the one without Subtype and the direct square.
    EXPECT_EQ(count_of(counts, C::CommentsAndMarkups), 3u);
    EXPECT_EQ(count_of(counts, C::FormFields), 1u);
    EXPECT_EQ(count_of(counts, C::HiddenText), 8u);   // "Ghost" and "Far"
    EXPECT_EQ(count_of(counts, C::HiddenLayers), 2u);  // one group and its one section
    EXPECT_EQ(count_of(counts, C::Bookmarks), 2u);
    // The link, OpenAction, the catalog's and the page's AA, the widget's A, one
    // script, the field's AA.
    EXPECT_EQ(count_of(counts, C::LinksActionsScripts), 7u);
    EXPECT_EQ(count_of(counts, C::PrivateData), 2u);
    EXPECT_FALSE(doc.is_object_changed(3));
    EXPECT_EQ(label(C::LinksActionsScripts), "Links, actions and JavaScripts");
}

TEST(HiddenInformation, SanitisingLeavesNothingToFind) {
    std::string pdf = assemble_pdf(everything());
    pdf.insert(pdf.rfind("/Root"), "/Info << /Title (t) >> ");
    cos::Document doc = open_bytes(pdf);
    auto report = sanitize_document(doc);
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(report->size(), kHiddenInfoCategories);
    EXPECT_TRUE(doc.full_rewrite_required());
    cos::Document reread = open_bytes(saved(doc));
    for (const HiddenInfoCount& n : scan_hidden_information(reread))
        EXPECT_EQ(n.count, 0u) << label(n.category);
    const auto page = content::page_at(reread, 0);
    auto pieces = read_page_contents(reread, page->dict, 0);
    ASSERT_TRUE(pieces);
    std::string text;
    for (const ContentPiece& p : *pieces) text += text_of(p.bytes);
    EXPECT_NE(text.find("Visible"), std::string::npos);
    for (const char* gone : {"Ghost", "Far", "Layer"}) EXPECT_EQ(text.find(gone), std::string::npos) << gone;
    // A second sanitising finds nothing and still succeeds.
    auto again = sanitize_document(reread);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
}

TEST(HiddenInformation, RemovalTakesOnlyTheChosenCategories) {
    cos::Document doc = open_pdf(everything());
    const std::vector<C> chosen{C::LinksActionsScripts, C::Bookmarks, C::LinksActionsScripts};
    auto report = remove_hidden_information(doc, chosen);
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(*report, (std::vector<HiddenInfoCount>{{C::LinksActionsScripts, 7}, {C::Bookmarks, 2},
                                                     {C::LinksActionsScripts, 7}}));
    const std::vector<HiddenInfoCount> after = scan_hidden_information(doc);
    EXPECT_EQ(count_of(after, C::LinksActionsScripts), 0u);
    EXPECT_EQ(count_of(after, C::Bookmarks), 0u);
    EXPECT_EQ(count_of(after, C::CommentsAndMarkups), 3u);
    EXPECT_EQ(count_of(after, C::FormFields), 1u);
    EXPECT_FALSE(object_dict(doc, 1).contains_key("PageMode"));

    // Only comments: the note's popup goes with it, the direct square too.
    cos::Document comments = open_pdf(everything());
    ASSERT_TRUE(remove_hidden_information(comments, std::vector<C>{C::CommentsAndMarkups}));
    EXPECT_EQ(*object_dict(comments, 3).get_array("Annots"),
              (cos::Array{cos::Object::reference(8, 0), cos::Object::reference(9, 0), cos::Object::reference(29, 0)}));

    // Nothing of the chosen kinds: refused.
    cos::Document plain = open_pdf(pages_pdf({""}));
    const auto none = remove_hidden_information(plain, std::vector<C>{C::HiddenText, C::Metadata});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind(), RedactError::Kind::NoMarks);
}

TEST(HiddenInformation, FieldsGoWithTheHiddenWidgetsFlatteningLeaves) {
    cos::Document doc = open_pdf({{"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] >> >>"},
                                  {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                  {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>"},
                                  {"<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (play) /F 2 "
                                   "/Rect [10 10 50 50] /AP << /N 6 0 R >> >>"},
                                  {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ann) "
                                   "/Rect [100 100 200 120] >>"},
                                  {"<< /Type /XObject /Subtype /Form /BBox [0 0 40 40] >>", "0 g 0 0 40 40 re f"}});
    auto report = remove_hidden_information(doc, std::vector<C>{C::FormFields});
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(*report, (std::vector<HiddenInfoCount>{{C::FormFields, 2}}));
    EXPECT_TRUE(forms::read_form_fields(doc).empty());
    EXPECT_FALSE(object_dict(doc, 3).contains_key("Annots"));
    EXPECT_FALSE(object_dict(doc, 1).contains_key("AcroForm"));
    // The visible field is drawn into the page through its appearance.
    EXPECT_NE(contents_text(doc, 0).find("/ZTFl"), std::string::npos) << contents_text(doc, 0);
}

TEST(HiddenInformation, LayersByBaseStateAndBoundedCounts) {
    const auto groups = [](const std::string& d) {
        return hidden_layer_groups(open_pdf({{"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [3 0 R 4 0 R 5 0 "
                                              "R] /D " + d + " >> >>"},
                                             {"<< /Type /Pages /Kids [] /Count 0 >>"},
                                             {"<< /Type /OCG >>"}, {"<< /Type /OCG >>"}, {"<< /Type /OCG >>"}}));
    };
    EXPECT_EQ(groups("<< /BaseState /OFF /ON [4 0 R] >>"), (std::vector<cos::ObjectId>{{3, 0}, {5, 0}}));
    EXPECT_EQ(groups("<< /OFF [5 0 R 9 0 R] >>"), (std::vector<cos::ObjectId>{{5, 0}}));
    EXPECT_TRUE(groups("5").empty());

    // An outline chain of 150,000 siblings counts 100,000.
    std::vector<Body> chain{{"<< /Type /Catalog /Pages 2 0 R >>"}, {"<< /Type /Pages /Kids [] /Count 0 >>"}};
    for (int i = 0; i < 150'000; ++i) chain.push_back({"<< /Next " + std::to_string(i + 4) + " 0 R >>"});
    const cos::Document outline = open_pdf(chain);
    const cos::Object first = cos::Object::reference(3, 0);
    EXPECT_EQ(count_outline_items(outline, &first, 0), kMaxOutlineSiblings);
    EXPECT_TRUE(is_comment_subtype(""));
    EXPECT_FALSE(is_comment_subtype("Redact"));
}

}  // namespace
}  // namespace zantorel::redact
