// The engine's field authoring: adding, changing, copying, deleting fields, their
// pictures and tab order through edits, and detecting fields on a drawn form.
#include <gtest/gtest.h>

#include "zantorel/base/base64.hpp"

#include "engine_fixture.hpp"
#include "zantorel/engine/form_detection.hpp"

namespace zantorel::engine {
namespace {

using testing::make_pdf;
using testing::OpenedEngine;

std::string stream(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Two pages; page 3 holds the text fields A (5) and B (6), then a link (7).
base::SharedBytes two_fields() {
    const std::string widget = "/Type /Annot /Subtype /Widget /P 3 0 R /DA (/Helv 12 Tf 0 g)";
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] >> >>",
                     "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R 7 0 R] >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                     "<< /FT /Tx /T (A) " + widget + " /Rect [50 700 200 720] >>",
                     "<< /FT /Tx /T (B) " + widget + " /Rect [50 650 200 670] >>",
                     "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>"});
}

std::vector<std::string> field_names(const OpenedEngine& o) {
    std::vector<std::string> names;
    for (const FormField& f : *o.doc().form_fields()) names.push_back(f.name);
    return names;
}

const FormField* field(const OpenedEngine& o, std::string_view name) {
    for (const FormField& f : *o.doc().form_fields())
        if (f.name == name) return &f;
    return nullptr;
}

TEST(FormAuthoring, AddChangeCopyAndDeleteFields) {
    OpenedEngine o(two_fields());
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::AddField{1, {100, 100, 200, 120}, forms::NewTextField{}, std::nullopt}));
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::AddField{0, {300, 300, 312, 312}, forms::NewCheckBox{}, std::nullopt}));
    EXPECT_EQ(field_names(o), (std::vector<std::string>{"A", "B", "Text1", "Check Box1"}));

    forms::FieldPropertyEdit change;
    change.tooltip = "Your first name";
    change.name = "First";
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::SetFieldProperties{"A", change}));
    ASSERT_NE(field(o, "First"), nullptr);
    EXPECT_EQ(field(o, "First")->alternate_name, "Your first name");
    EXPECT_EQ(o.doc().last_undo_label(), "Change field properties");

    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::DuplicateField{"First", {1}}));
    EXPECT_EQ(field(o, "First")->widgets.size(), 2u);
    const auto again = o.engine.apply_edit(o.id, edits::DuplicateField{"First", {0, 1}});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), "First is already on those pages");

    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::DeleteField{"B"}));
    EXPECT_EQ(field(o, "B"), nullptr);
    EXPECT_FALSE(o.engine.apply_edit(o.id, edits::DeleteField{"B"}));

    ASSERT_TRUE(o.engine.undo(o.id));
    EXPECT_NE(field(o, "B"), nullptr);

    auto saved = o.engine.save_bytes(o.id, SaveMode::Incremental);
    ASSERT_TRUE(saved) << saved.error().message();
    if (!testing::have_tool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    testing::TempDir dir;
    EXPECT_EQ(testing::qpdf_check(dir, *saved).status, 0);
}

TEST(FormAuthoring, AFailureAfterTheRenameLeavesTheFieldAlone) {
    OpenedEngine o(two_fields());
    forms::FieldPropertyEdit change;
    change.name = "Renamed";
    change.alignment = 5;
    const auto refused = o.engine.apply_edit(o.id, edits::SetFieldProperties{"A", change});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "alignment is 0 (left), 1 (centre) or 2 (right)");
    EXPECT_EQ(field_names(o), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(o.doc().modified());
}

// The field properties list a field's actions through the document; an unknown field
// lists none.
TEST(FormAuthoring, ActionsWrittenByAPropertyEditAreListed) {
    OpenedEngine o(two_fields());
    forms::FieldPropertyEdit change;
    change.actions = std::vector<forms::FieldActionEntry>{
        {forms::ActionTrigger::MouseUp, forms::FieldAction::GoTo{1}},
        {forms::ActionTrigger::OnBlur, forms::FieldAction::ResetForm{{"B"}}}};
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::SetFieldProperties{"A", change}));
    EXPECT_EQ(o.doc().field_actions("A"), *change.actions);
    EXPECT_TRUE(o.doc().field_actions("B").empty());
    EXPECT_TRUE(o.doc().field_actions("nobody").empty());
}

TEST(FormAuthoring, TabOrderEditsChangeTheFile) {
    OpenedEngine o(two_fields());
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::MoveFieldInTabOrder{"B", true}));
    const FormField* b = field(o, "B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->widgets[0].tab_order, 0u);
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::SetPageTabOrder{{0, 1}, forms::TabOrder::Rows}));
    // By rows A (the higher one) comes first again.
    EXPECT_EQ(field(o, "A")->widgets[0].tab_order, 0u);
    const auto missing = o.engine.apply_edit(o.id, edits::SetPageTabOrder{{2}, forms::TabOrder::Columns});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "page 3 does not exist");

    auto saved = o.engine.save_bytes(o.id, SaveMode::Incremental);
    ASSERT_TRUE(saved);
    if (!testing::have_tool("mutool")) GTEST_SKIP() << "mutool is not installed";
    testing::TempDir dir;
    testing::write_file(dir.file("tabs.pdf"), *saved);
    const auto shown = testing::run_command("mutool show '" + dir.file("tabs.pdf").string() + "' 3");
    EXPECT_NE(shown.output.find("/Annots [ 6 0 R 5 0 R 7 0 R ]"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("/Tabs /R"), std::string::npos) << shown.output;
}

TEST(FormAuthoring, ButtonPictureFromAPng) {
    if (!testing::have_tool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    testing::TempDir dir;
    const auto png = dir.file("red.png");
    ASSERT_EQ(testing::run_command("convert -size 8x8 xc:'#ff0000' '" + png.string() + "'").status, 0);
    OpenedEngine o(two_fields());
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::AddField{0, {300, 500, 400, 600}, forms::NewPushButton{"Go"}, "photo"}));
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::SetFieldImage{"photo", testing::read_bytes(png)}));
    EXPECT_EQ(o.doc().last_undo_label(), "Set the image of photo");
    auto saved = o.engine.save_bytes(o.id, SaveMode::Incremental);
    ASSERT_TRUE(saved);
    EXPECT_EQ(testing::qpdf_check(dir, *saved).status, 0);
    if (!testing::have_tool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
    testing::write_file(dir.file("button.pdf"), *saved);
    // One pixel in the middle of the button on the first page, at 72 dpi.
    const auto pixel = testing::run_command("pdftoppm -f 1 -l 1 -r 72 -x 350 -y 242 -W 1 -H 1 '" +
                                            dir.file("button.pdf").string() + "' | tail -c 3 | od -An -tu1");
    EXPECT_NE(pixel.output.find("255   0   0"), std::string::npos) << pixel.output;
}

// In a document with an XFA form, a button that stands for one of its image fields
// keeps its picture in the form's data as well, as Base64 with its content type.
TEST(FormAuthoring, AnXfaImageButtonsPictureGoesIntoTheFormsData) {
    testing::TempDir dir;
    const auto png = dir.file("blue.png");
    ASSERT_EQ(testing::run_command("convert -size 4x4 xc:'#0000ff' '" + png.string() + "'").status, 0);
    const std::string xdp =
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">"
        "<subform name=\"form1\"><field name=\"photo\"><ui><imageEdit/></ui></field></subform></template>"
        "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1/></xfa:data></xfa:datasets>"
        "</xdp:xdp>";
    OpenedEngine o(make_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /XFA 5 0 R >> >>",
                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
                             "<< /T (photo) /ZTSom (form1[0].photo[0]) /ZTXfaImage true /FT /Btn /Ff 65536 /Type /Annot "
                             "/Subtype /Widget /P 3 0 R /Rect [50 500 150 600] >>",
                             stream(xdp)}));
    const base::SharedBytes picture = testing::read_bytes(png);
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::SetFieldImage{"photo", picture}));
    const cos::Document& tree = o.doc().editor()->document;
    const auto acroform = tree.resolved_dictionary(*tree.get_object(tree.catalog_id()->number)->as_dictionary()->get("AcroForm"));
    const std::string data = base::to_string(*tree.get_object(acroform->get_reference("XFA")->number)->as_stream()->decoded_data());
    EXPECT_NE(data.find("<form1><photo xfa:contentType=\"image/png\">" + base::encode_base64(picture.view()) + "</photo></form1>"),
              std::string::npos)
        << data;

    const auto refused = o.engine.apply_edit(o.id, edits::SetFieldImage{"photo", base::SharedBytes::copy_of("BM not a picture")});
    ASSERT_FALSE(refused);
}

// "Name:" with an underscore blank, "Date" over a drawn line, a 10 x 10 square
// before "I agree", in Helvetica.
base::SharedBytes drawn_form() {
    const std::string content =
        "BT /F1 12 Tf 50 700 Td (Name: ____________) Tj ET\n"
        "BT /F1 12 Tf 50 650 Td (Date) Tj ET 90 648 m 250 648 l S\n"
        "50 600 10 10 re S BT /F1 12 Tf 64 601 Td (I agree) Tj ET\n";
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> >> >>",
                     stream(content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

TEST(FormDetection, DrawnFormBecomesFieldsInOneStep) {
    OpenedEngine o(drawn_form());
    const std::vector<DetectedField> found = o.engine.detect_page_fields(o.id, {0, 7});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[2].kind, forms::ProposedKind::CheckBox);

    auto names = o.engine.detect_form_fields(o.id, {});
    ASSERT_TRUE(names) << names.error().message();
    EXPECT_EQ(*names, (std::vector<std::string>{"Name", "Date", "I agree"}));
    EXPECT_EQ(o.doc().last_undo_label(), "Detect form fields");
    EXPECT_EQ(field_names(o), *names);
    // Names in use are not proposed again; the areas are covered now, so nothing is left.
    auto again = o.engine.detect_form_fields(o.id, {});
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
    EXPECT_EQ(o.doc().last_undo_label(), "Detect form fields");

    auto saved = o.engine.save_bytes(o.id, SaveMode::Incremental);
    ASSERT_TRUE(saved);
    if (!testing::have_tool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    testing::TempDir dir;
    testing::write_file(dir.file("detected.pdf"), *saved);
    const auto json = testing::run_command("qpdf --json --json-key=acroform '" + dir.file("detected.pdf").string() + "'");
    for (const char* name : {"\"Name\"", "\"Date\"", "\"I agree\""})
        EXPECT_NE(json.output.find(std::string("\"fullname\": ") + name), std::string::npos) << name;

    ASSERT_TRUE(o.engine.undo(o.id));
    EXPECT_TRUE(field_names(o).empty());
}

TEST(FormDetection, AJobDetectsOnASnapshotAndTheFrameAddsTheFields) {
    OpenedEngine o(drawn_form());
    auto order = o.engine.detect_fields_job(o.id, {});
    ASSERT_TRUE(order) << order.error().message();
    EXPECT_EQ(order->kind, JobKind::DetectFields);
    JobResult result = testing::run_job(std::move(*order));
    ASSERT_TRUE(result.outcome) << result.outcome.error().message();
    // The job itself never changes the document.
    EXPECT_TRUE(field_names(o).empty());
    EXPECT_FALSE(o.doc().last_undo_label());

    auto names = o.engine.finish_detect_fields(std::move(result));
    ASSERT_TRUE(names) << names.error().message();
    EXPECT_EQ(*names, (std::vector<std::string>{"Name", "Date", "I agree"}));
    EXPECT_EQ(field_names(o), *names);
    EXPECT_EQ(o.doc().last_undo_label(), "Detect form fields");
    const FormField* name = field(o, "Name");
    ASSERT_TRUE(name);
    ASSERT_EQ(name->widgets.size(), 1u);
    EXPECT_GT(name->widgets[0].rect.x0, 80.0);  // over the underscores, after the label
    ASSERT_TRUE(o.engine.undo(o.id));
    EXPECT_TRUE(field_names(o).empty());
    EXPECT_FALSE(o.doc().last_undo_label());
}

TEST(FormDetection, AJobResultIsRefusedForAChangedOrClosedDocument) {
    OpenedEngine o(drawn_form());
    auto changed = o.engine.detect_fields_job(o.id, {});
    ASSERT_TRUE(changed);
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::SetDocumentInfo{"Title", "meanwhile"}));
    auto refused = o.engine.finish_detect_fields(testing::run_job(std::move(*changed)));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "the document changed while its form fields were detected");
    EXPECT_TRUE(field_names(o).empty());
    EXPECT_EQ(o.doc().last_undo_label(), "Change Title");

    // Asked to stop, the job stops before its first page.
    auto cancelled = o.engine.detect_fields_job(o.id, {});
    ASSERT_TRUE(cancelled);
    JobControl control;
    ASSERT_TRUE(control.request_cancel());
    auto stopped = cancelled->work(control);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind(), EngineError::Kind::Cancelled);

    auto closing = o.engine.detect_fields_job(o.id, {});
    ASSERT_TRUE(closing);
    JobResult result = testing::run_job(std::move(*closing));
    o.engine.close_document(o.id);
    auto gone = o.engine.finish_detect_fields(std::move(result));
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind(), EngineError::Kind::NoSuchDocument);
    EXPECT_FALSE(o.engine.detect_fields_job(o.id, {}));
}

// Drawn boxes 42 and 32 points tall become fields 40 and 30 tall: only the first is
// more than 30 tall, so only it takes several lines.
TEST(FormDetection, TallAreasBecomeMultiLineFields) {
    const std::string content = "BT /F1 12 Tf 50 715 Td (Notes) Tj ET 120 700 200 42 re S\n"
                                "BT /F1 12 Tf 50 600 Td (Remarks) Tj ET 120 590 200 32 re S\n";
    OpenedEngine o(make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                             "/Resources << /Font << /F1 5 0 R >> >> >>",
                             stream(content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    auto names = o.engine.detect_form_fields(o.id, {});
    ASSERT_TRUE(names) << names.error().message();
    ASSERT_EQ(*names, (std::vector<std::string>{"Notes", "Remarks"}));
    const FormField* notes = field(o, "Notes");
    const FormField* remarks = field(o, "Remarks");
    ASSERT_TRUE(notes && remarks);
    EXPECT_DOUBLE_EQ(notes->widgets[0].rect.height(), 40);
    EXPECT_DOUBLE_EQ(remarks->widgets[0].rect.height(), 30);
    EXPECT_TRUE(notes->flags & forms::FieldFlag::Multiline);
    EXPECT_FALSE(remarks->flags & forms::FieldFlag::Multiline);
}

TEST(FormDetection, NothingToFindAndClosedDocuments) {
    OpenedEngine o(testing::simple_pdf());
    auto names = o.engine.detect_form_fields(o.id, {});
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->empty());
    EXPECT_FALSE(o.doc().last_undo_label());
    EXPECT_TRUE(o.engine.detect_page_fields(DocId{999}, {}).empty());
}

TEST(FormDetection, RunsJoinIntoWords) {
    render::PageText text;
    const auto glyph = [&](std::string t, float x0, float x1, std::uint32_t line, bool space) {
        text.glyphs.push_back({std::move(t), render::quad_of_box({x0, 10, x1, 20}), 1, 0});
        text.lines.push_back(line);
        text.space_before.push_back(space ? 1 : 0);
    };
    glyph("Na", 10, 20, 0, false);
    glyph("me", 20, 30, 0, false);
    glyph("__", 30, 40, 0, false);
    glyph("__", 40, 50, 0, false);
    glyph(" ", 50, 52, 0, false);
    glyph("x", 52, 60, 0, false);
    glyph("y", 60, 64, 1, false);
    glyph("z", 64, 70, 1, true);
    const PageRecord page{{0, 0, 200, 100}, 200, 100, 0};
    const std::vector<DetectedWord> words = join_text_runs(text, page);
    const std::vector<DetectedWord> expected = {{"Name", {10, 80, 30, 90}}, {"____", {30, 80, 50, 90}},
                                                {"x", {52, 80, 60, 90}},    {"y", {60, 80, 64, 90}},
                                                {"z", {64, 80, 70, 90}}};
    EXPECT_EQ(words, expected);
}

}  // namespace
}  // namespace zantorel::engine
