// The form model in the engine: read at opening with the warnings for fields the
// AcroForm does not list, read again at every refresh, and naming the fields of
// undrawn notices.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "undrawn_notices.hpp"

namespace zantorel::engine {
namespace {

using testing::make_pdf;

// A page (3) listing the widgets 4, 5, 6: a field the AcroForm lists, and `unlisted`
// more that only the page lists.
base::SharedBytes form_pdf(int unlisted) {
    std::string annots = "4 0 R";
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /NeedAppearances true >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (listed) /V (a) /Rect [0 0 90 20] >>"};
    for (int i = 0; i < unlisted; ++i) {
        annots += " " + std::to_string(5 + i) + " 0 R";
        bodies.push_back("<< /Type /Annot /Subtype /Widget /FT /Btn /T (extra" + std::to_string(i) +
                         ") /Rect [0 30 20 50] >>");
    }
    bodies[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>";
    return make_pdf(bodies);
}

DocId open(Engine& engine, const base::SharedBytes& bytes) {
    auto id = engine.open(OpenRequest::file_bytes("form.pdf", std::nullopt, bytes, std::nullopt));
    EXPECT_TRUE(id) << (id ? "" : id.error().message());
    return id ? *id : DocId{};
}

TEST(FormModelInEngine, OpeningReadsTheFieldsAndWarnsOfUnlistedOnes) {
    const struct {
        int unlisted;
        std::string warning;
    } cases[] = {
        {0, ""},
        {1, "the form's /Fields list omits 1 field; it was read from the page annotations"},
        {2, "the form's /Fields list omits 2 fields; they were read from the page annotations"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unlisted);
        Engine engine;
        const DocId id = open(engine, form_pdf(c.unlisted));
        const OpenDocument* doc = engine.document(id);
        ASSERT_TRUE(doc);
        const std::vector<FormField>& fields = *doc->form_fields();
        ASSERT_EQ(fields.size(), std::size_t(1 + c.unlisted));
        EXPECT_EQ(fields[0].name, "listed");
        EXPECT_EQ(fields[0].value, std::vector<std::string>{"a"});
        EXPECT_EQ(fields[0].widgets.at(0).page, 0u);
        if (c.unlisted) { EXPECT_EQ(fields[1].kind, FieldKind::CheckBox); }
        const auto& warnings = doc->warnings();
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), c.warning), c.warning.empty() ? 0 : 1);
    }
}

TEST(FormModelInEngine, EveryRefreshReadsTheFieldsAgain) {
    Engine engine;
    const DocId id = open(engine, testing::simple_pdf());
    EXPECT_TRUE(engine.document(id)->form_fields()->empty());
    // Pages with fields come in from another file: the field list follows.
    ASSERT_TRUE(engine.apply_edit(id, edits::InsertPagesFrom{"form.pdf", form_pdf(0), std::nullopt, 0, false}));
    const std::vector<FormField>& fields = *engine.document(id)->form_fields();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].name, "listed");
    ASSERT_TRUE(engine.undo(id));
    EXPECT_TRUE(engine.document(id)->form_fields()->empty());
}

TEST(FormModelInEngine, UndrawnNoticesNameTheWidgetsField) {
    const auto doc = [](const std::string& widget) {
        auto opened = cos::Document::open(
            make_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /NeedAppearances true >> >>",
                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>", widget,
                      "<< /T (b) /Kids [6 0 R] >>", "<< /T (c) /FT /Tx /Parent 5 0 R /Kids [4 0 R] >>"}),
            std::nullopt);
        EXPECT_TRUE(opened);
        return std::move(*opened);
    };
    const cos::Document before = doc("<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [0 0 90 20] >>");
    const cos::Document after =
        doc("<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [0 0 90 20] /ZTUndrawn <FEFF263A> >>");
    EXPECT_EQ(undrawn_notices(before, after), (std::vector<UndrawnNotice>{{std::string("b.c"), 0, U'\u263A', true}}));
}

}  // namespace
}  // namespace zantorel::engine
