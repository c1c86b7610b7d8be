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
