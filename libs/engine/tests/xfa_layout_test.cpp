// The summary an XFA layout stored in a document: read when the document opens, kept
// through edits.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

base::SharedBytes laid_out_form(const std::string& summary) {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /XFA 4 0 R " + summary + " >> >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                     "<< /Length 41 >>\nstream\n<template><subform name=\"f\"/></template>\nendstream"});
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

    OpenedEngine plain(laid_out_form(""));
    EXPECT_FALSE(plain.doc().xfa_layout_summary());
}

}  // namespace
}  // namespace zantorel::engine
