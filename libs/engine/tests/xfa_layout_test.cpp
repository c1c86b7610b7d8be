// The summary an XFA layout stored in a document: read when the document opens, kept
// through edits; a dynamic form without one laid out at opening.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

constexpr std::string_view kTemplate = "<template><subform name=\"f\"/></template>";

base::SharedBytes laid_out_form(const std::string& summary, std::string_view xfa = kTemplate) {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /XFA 4 0 R " + summary + " >> >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                     "<< /Length " + std::to_string(xfa.size()) + " >>\nstream\n" + std::string(xfa) + "\nendstream"});
}

TEST(XfaLayoutSummary, IsReadAtOpeningAndKeptThroughAnEdit) {
    OpenedEngine o(laid_out_form("/ZTXfaLayout << /Pages 2 /Fields 5 /Warnings [(first) <FEFF00E9> 7] >>"));
    ASSERT_TRUE(o.doc().xfa_layout_summary());
    const XfaLayoutSummary expected{{"first", "\xC3\xA9"}, 2, 5, 0};
    EXPECT_EQ(*o.doc().xfa_layout_summary(), expected);

    const auto changed = o.engine.apply_edit(o.id, edits::SetDocumentInfo{"Title", "Laid out"});
    ASSERT_TRUE(changed) << changed.error().message();
    ASSERT_TRUE(o.doc().xfa_layout_summary());
    EXPECT_EQ(*o.doc().xfa_layout_summary(), expected);

}

TEST(XfaLayoutSummary, ADynamicFormIsLaidOutAtOpeningOnce) {
    OpenedEngine plain(laid_out_form(""));
    ASSERT_TRUE(plain.doc().xfa_layout_summary());
    EXPECT_EQ(*plain.doc().xfa_layout_summary(), (XfaLayoutSummary{{}, 1, 0, kTemplate.size()}));
    EXPECT_TRUE(plain.doc().modified());
    EXPECT_TRUE(plain.doc().xfa_warnings().empty());

    // Saved and opened again: the stored summary is read back, nothing is laid out again.
    auto saved = plain.engine.save_bytes(plain.id, SaveMode::Incremental);
    ASSERT_TRUE(saved) << saved.error().message();
    OpenedEngine reopened(*saved);
    ASSERT_TRUE(reopened.doc().xfa_layout_summary());
    EXPECT_EQ(*reopened.doc().xfa_layout_summary(), (XfaLayoutSummary{{}, 1, 0, 0}));
    EXPECT_FALSE(reopened.doc().modified());

    // A template that cannot be read: the form opens as it is, with the reason.
    OpenedEngine broken(laid_out_form("", "<template><subform name=\"f\">"));
    EXPECT_FALSE(broken.doc().xfa_layout_summary());
    EXPECT_FALSE(broken.doc().modified());
    ASSERT_FALSE(broken.doc().xfa_warnings().empty());
    EXPECT_TRUE(broken.doc().xfa_warnings().back().starts_with("This dynamic XFA form could not be laid out: "))
        << broken.doc().xfa_warnings().back();
}

}  // namespace
}  // namespace zantorel::engine

namespace zantorel::engine {
namespace {

TEST(XfaLayoutSummary, ValuesOnlyTheDataHoldsAreTakenAtOpening) {
    const std::string xdp =
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">"
        "<subform name=\"form1\"><field name=\"name\"/></subform></template><xfa:datasets "
        "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1><name>Zed</name></form1></xfa:data>"
        "</xfa:datasets></xdp:xdp>";
    testing::OpenedEngine o(testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /XFA 5 0 R >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
         "<< /FT /Tx /T (name) /ZTSom (form1[0].name[0]) /Type /Annot /Subtype /Widget /P 3 0 R /Rect [50 700 250 720] >>",
         "<< /Length " + std::to_string(xdp.size()) + " >>\nstream\n" + xdp + "\nendstream"}));
    ASSERT_TRUE(o.doc().form_fields());
    ASSERT_EQ(o.doc().form_fields()->size(), 1u);
    EXPECT_EQ(o.doc().form_fields()->front().value, std::vector<std::string>{"Zed"});
    EXPECT_TRUE(o.doc().modified());
    ASSERT_FALSE(o.doc().xfa_warnings().empty());
    EXPECT_EQ(o.doc().xfa_warnings().back(),
              "1 form field value were taken from this form's XFA data (filled in by another viewer): name");
}

}  // namespace
}  // namespace zantorel::engine
