// Importing a form data file as one edit: on the working copy, so a failed import
// leaves the document as it was, and fields that could not be set become warnings.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::engine {
namespace {

using testing::make_pdf;
using testing::OpenedEngine;

base::SharedBytes form(const std::string& acroform_extra = {}) {
    const std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] " + acroform_extra + " >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>",
        "<< /FT /Tx /T (name) /Type /Annot /Subtype /Widget /P 3 0 R /Rect [50 700 250 720] >>",
        "<< /FT /Ch /Ff 131072 /T (pick) /Opt [(a) (b)] /Type /Annot /Subtype /Widget /P 3 0 R "
        "/Rect [50 600 250 620] >>"};
    return make_pdf(objects);
}

// An XFA form whose data lives in its XFA stream (object 6); its name field was laid out
// from the template's form1.name.
base::SharedBytes xfa_form() {
    const std::string xdp =
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">"
        "<subform name=\"form1\"><field name=\"name\"/></subform></template><xfa:datasets "
        "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data/></xfa:datasets></xdp:xdp>";
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /XFA 5 0 R >> >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
                     "<< /FT /Tx /T (name) /ZTSom (form1[0].name[0]) /Type /Annot /Subtype /Widget /P 3 0 R "
                     "/Rect [50 700 250 720] >>",
                     "<< /Length " + std::to_string(xdp.size()) + " >>\nstream\n" + xdp + "\nendstream"});
}

base::SharedBytes bytes_of(std::string_view text) { return base::SharedBytes::copy_of(text); }

std::vector<std::string> values_of(const cos::Document& doc, std::string_view name) {
    for (const forms::FormField& f : forms::read_form_fields(doc))
        if (f.name == name) return f.value;
    return {};
}

constexpr std::string_view kXfdf =
    "<?xml version=\"1.0\"?><xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><annots>"
    "<text page=\"0\" rect=\"300,700,320,720\" name=\"n1\" color=\"#FF0000\"><contents>Look</contents></text>"
    "</annots><fields><field name=\"name\"><value>Jane</value></field></fields></xfdf>";

TEST(ImportDataEdit, ValuesAndCommentsComeInAsOneStep) {
    OpenedEngine o(form());
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::ImportData{"data.xfdf", bytes_of(kXfdf)}));
    EXPECT_EQ(o.doc().last_undo_label(), "Import data.xfdf");
    EXPECT_EQ(values_of(o.doc().editor()->document, "name"), std::vector<std::string>{"Jane"});
    testing::TempDir dir;
    auto saved = o.engine.save_bytes(o.id, SaveMode::Incremental);
    ASSERT_TRUE(saved);
    EXPECT_EQ(testing::qpdf_check(dir, *saved).status, 0);
    ASSERT_TRUE(o.engine.undo(o.id));
    EXPECT_EQ(values_of(o.doc().editor()->document, "name"), std::vector<std::string>{});
}

TEST(ImportDataEdit, AFailedImportLeavesTheDocumentAsItWas) {
    OpenedEngine o(form());
    const auto before = o.engine.save_bytes(o.id, SaveMode::Incremental);
    ASSERT_TRUE(before);
    std::string deep = "<xfdf><annots><text page=\"0\" rect=\"0,0,1,1\"/></annots><fields>";
    for (int i = 0; i < 65; ++i) deep += "<field name=\"f\">";
    deep += "<value>v</value>";
    for (int i = 0; i < 65; ++i) deep += "</field>";
    deep += "</fields></xfdf>";
    const auto refused = o.engine.apply_edit(o.id, edits::ImportData{"deep.xfdf", bytes_of(deep)});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "the file can't be read: XFDF fields nest more than 64 deep");
    EXPECT_FALSE(o.doc().modified());
    const auto after = o.engine.save_bytes(o.id, SaveMode::Incremental);
    ASSERT_TRUE(after);
    EXPECT_TRUE(std::ranges::equal(before->view(), after->view()));
    const auto nothing = o.engine.apply_edit(o.id, edits::ImportData{"x.csv", bytes_of("nobody\nx\n")});
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error().message(), "nothing in the file matches this document");
}

TEST(ImportDataEdit, UnsetFieldsAreWarningsAndXfaDataBecomesTheFormsData) {
    OpenedEngine o(form());
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::ImportData{"d.csv", bytes_of("name,pick\nAnn,zzz\n")}));
    EXPECT_EQ(values_of(o.doc().editor()->document, "name"), std::vector<std::string>{"Ann"});
    const std::vector<std::string> warnings = o.doc().warnings();
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "the imported value of pick couldn't be set"), warnings.end());

    OpenedEngine xfa(xfa_form());
    ASSERT_TRUE(xfa.engine.apply_edit(xfa.id, edits::ImportData{"data.xml", bytes_of("<form1><name>A &amp; B</name></form1>")}));
    EXPECT_EQ(values_of(xfa.doc().editor()->document, "name"), std::vector<std::string>{"A & B"});
    // A data file that leaves the field out empties it.
    ASSERT_TRUE(xfa.engine.apply_edit(xfa.id, edits::ImportData{"none.xml", bytes_of("<form1><other>x</other></form1>")}));
    EXPECT_EQ(values_of(xfa.doc().editor()->document, "name"), std::vector<std::string>{});
    ASSERT_TRUE(xfa.engine.undo(xfa.id));
    const std::vector<std::string> notices = xfa.doc().warnings();
    EXPECT_NE(std::find(notices.begin(), notices.end(), "Imported XFA data: 2 node(s)"), notices.end());
    EXPECT_NE(std::find(notices.begin(), notices.end(), "1 field value(s) taken from the imported data"), notices.end());
    const auto xml = xfa.engine.export_form_data(xfa.id, xfdf::FormDataFormat::Xml, {});
    ASSERT_TRUE(xml) << xml.error().message();
    EXPECT_EQ(std::string(base::as_chars(xml->view())),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<form1 xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\" "
              "xmlns:xdp=\"http://ns.adobe.com/xdp/\"><name>A &amp; B</name></form1>\n");

    // An XFA entry that holds no packet takes no data.
    OpenedEngine bare(form("/XFA (<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"/>)"));
    const auto refused = bare.engine.apply_edit(bare.id, edits::ImportData{"data.xml", bytes_of("<name>A</name>")});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "the data could not be written");
}

TEST(FormDataExport, FormatsAndRefusals) {
    OpenedEngine o(form());
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::ImportData{"data.xfdf", bytes_of(kXfdf)}));
    const auto csv = o.engine.export_form_data(o.id, xfdf::FormDataFormat::Csv, {});
    ASSERT_TRUE(csv);
    EXPECT_EQ(std::string(base::as_chars(csv->view())), "name,pick\nJane,\n");
    const auto with_comments = o.engine.export_form_data(o.id, xfdf::FormDataFormat::Xfdf, {true, true});
    ASSERT_TRUE(with_comments);
    const std::string xfdf(base::as_chars(with_comments->view()));
    EXPECT_NE(xfdf.find("name=\"n1\""), std::string::npos) << xfdf;
    EXPECT_NE(xfdf.find("<f href=\"doc.pdf\"/>"), std::string::npos) << xfdf;
    const auto xdp = o.engine.export_form_data(o.id, xfdf::FormDataFormat::Xdp, {});
    ASSERT_FALSE(xdp);
    EXPECT_EQ(xdp.error().message(), std::string(xfdf::kXdpRefusal));
    OpenedEngine xfa(xfa_form());
    const auto xdp_of_xfa = xfa.engine.export_form_data(xfa.id, xfdf::FormDataFormat::Xdp, {});
    ASSERT_TRUE(xdp_of_xfa) << xdp_of_xfa.error().message();
    EXPECT_NE(std::string(base::as_chars(xdp_of_xfa->view())).find("<pdf href=\"doc.pdf\""), std::string::npos);
    EXPECT_FALSE(o.engine.export_form_data(DocId{}, xfdf::FormDataFormat::Csv, {}));
}

// On a job, an XFA form's data import counts each of the data's values and then each
// field of the form on the job's card, all of them by its end; the step it makes is the
// one the frame makes.
TEST(ImportDataEdit, AnXfaImportOnAJobCountsItsValuesAndFields) {
    const Edit edit = edits::ImportData{"data.xml", bytes_of("<form1><name>Kim</name></form1>")};
    OpenedEngine in_frame(xfa_form());
    ASSERT_TRUE(in_frame.engine.apply_edit(in_frame.id, edit));
    OpenedEngine on_job(xfa_form());
    auto job = on_job.engine.apply_edit_job(on_job.id, edit);
    ASSERT_TRUE(job) << job.error().message();
    ASSERT_TRUE(*job) << "the import runs on a job";
    JobOrder order = std::move(**job);
    JobControl control;
    JobResult result{JobId{1}, order.doc, order.revision, order.kind, order.operation, order.work(control)};
    EXPECT_EQ(control.total(), 2u) << "the name's value, then the form's one field";
    EXPECT_EQ(control.done(), control.total());
    ASSERT_TRUE(on_job.engine.finish_edit(std::move(result)));
    EXPECT_EQ(values_of(on_job.doc().editor()->document, "name"), std::vector<std::string>{"Kim"});
    EXPECT_EQ(on_job.doc().last_undo_label(), in_frame.doc().last_undo_label());
    EXPECT_EQ(on_job.doc().warnings(), in_frame.doc().warnings());
}

TEST(FormDataMerge, TheFirstFileThatFailsIsNamed) {
    const auto merged = Engine::merge_form_data({{"a.pdf", form()}, {"b.xfdf", bytes_of(kXfdf)}});
    ASSERT_TRUE(merged);
    EXPECT_EQ(*merged, "name,pick\n,\nJane,\n");
    const auto refused = Engine::merge_form_data(
        {{"a.xfdf", bytes_of(kXfdf)}, {"b.csv", bytes_of("x,y\n1,2\n")}, {"c.txt", bytes_of("")}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "b.csv: this file isn't XFDF, FDF, XML or text form data");
}

}  // namespace
}  // namespace zantorel::engine
