// The form edits of the engine: filling in, clearing, document and field scripts,
// the changes of a script run, and the form reads of the interface.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_fixture.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::engine {
namespace {

using testing::make_pdf;

// Qty (a number format), Total = Qty + Extra, Agree (a check box with its faces),
// Extra and a read-only Fixed; each a merged field and widget on one page.
base::SharedBytes order_form(const std::string& acroform_extra = "", const std::string& tenth_object = "") {
    const std::string widget = "/Type /Annot /Subtype /Widget /P 3 0 R";
    return make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] " + acroform_extra +
             " >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >>",
         "<< /FT /Tx /T (Qty) /DV (1) " + widget + " /Rect [50 700 200 720] "
             "/AA << /K << /S /JavaScript /JS (AFNumber_Keystroke\\(2, 0, 0, 0, \"\", true\\);) >> "
             "/F << /S /JavaScript /JS (AFNumber_Format\\(2, 0, 0, 0, \"\", true\\);) >> >> >>",
         "<< /FT /Tx /T (Total) " + widget + " /Rect [50 670 200 690] "
             "/AA << /C << /S /JavaScript /JS (AFSimple_Calculate\\(\"SUM\", [\"Qty\", \"Extra\"]\\);) >> >> >>",
         "<< /FT /Btn /T (Agree) " + widget + " /Rect [50 640 62 652] /AP << /N << /Yes 9 0 R /Off 9 0 R >> >> >>",
         "<< /FT /Tx /T (Extra) /V (5) /DV (5) " + widget + " /Rect [50 610 200 630] >>",
         "<< /FT /Tx /T (Fixed) /Ff 1 /V (f) /DV (f) " + widget + " /Rect [50 580 200 600] >>",
         "<< /Length 0 >>\nstream\n\nendstream", tenth_object.empty() ? "null" : tenth_object});
}

struct Opened {
    Engine engine;
    DocId id;
};

std::unique_ptr<Opened> open_form(const base::SharedBytes& bytes) {
    auto opened = std::make_unique<Opened>();
    opened->engine.clock_override = [] { return std::int64_t{1'700'000'000}; };
    auto id = opened->engine.open(OpenRequest::file_bytes("order.pdf", std::nullopt, bytes, std::nullopt));
    EXPECT_TRUE(id) << (id ? "" : id.error().message());
    if (id) opened->id = *id;
    return opened;
}

const FormField* field(const Opened& o, std::string_view name) {
    for (const FormField& f : *o.engine.document(o.id)->form_fields())
        if (f.name == name) return &f;
    return nullptr;
}

std::vector<std::string> value_of(const Opened& o, std::string_view name) {
    const FormField* f = field(o, name);
    return f ? f->value : std::vector<std::string>{"(no field)"};
}

base::SharedBytes saved(Opened& o) {
    auto bytes = o.engine.save_bytes(o.id, SaveMode::Incremental);
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().message());
    return bytes ? *bytes : base::SharedBytes();
}

std::string text_of(const base::SharedBytes& bytes) { return std::string(base::as_chars(bytes.view())); }

TEST(FormEdits, FillingInRecalculatesAndUndoes) {
    auto o = open_form(order_form());
    const base::SharedBytes before = saved(*o);
    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::FillField{"Qty", FieldValue::Text{"1234,5"}}));
    EXPECT_EQ(value_of(*o, "Qty"), std::vector<std::string>{"1234.5"});
    EXPECT_EQ(value_of(*o, "Total"), std::vector<std::string>{"1239.5"});
    EXPECT_EQ(o->engine.document(o->id)->last_undo_label(), "Fill in Qty");
    const base::SharedBytes after = saved(*o);
    testing::TempDir dir;
    EXPECT_EQ(testing::qpdf_check(dir, after).status, 0);

    ASSERT_TRUE(o->engine.undo(o->id));
    EXPECT_EQ(value_of(*o, "Qty"), std::vector<std::string>{});
    EXPECT_EQ(text_of(saved(*o)), text_of(before));
    ASSERT_TRUE(o->engine.redo(o->id));
    EXPECT_EQ(text_of(saved(*o)), text_of(after));

    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::FillField{"Agree", FieldValue::Check{true}}));
    EXPECT_EQ(value_of(*o, "Agree"), std::vector<std::string>{"Yes"});
    EXPECT_EQ(field(*o, "Agree")->widgets.at(0).appearance_state, "Yes");
}

// Dark pixels of the 12 x 12 point square at (x, y) from the page's top left, drawn
// by poppler at 72 dpi: what another reader shows there.
int dark_pixels_drawn_by_poppler(const testing::TempDir& dir, const base::SharedBytes& pdf, int x, int y) {
    const auto path = dir.file("drawn.pdf");
    testing::write_file(path, pdf);
    const auto out = dir.file("drawn");
    const auto drawn = testing::run_command("pdftoppm -gray -r 72 -x " + std::to_string(x) + " -y " + std::to_string(y) +
                                            " -W 12 -H 12 -singlefile '" + path.string() + "' '" + out.string() + "'");
    EXPECT_EQ(drawn.status, 0) << drawn.output;
    const base::SharedBytes image = testing::read_bytes(out.string() + ".pgm");
    const std::string_view header = "P5\n12 12\n255\n";
    if (image.size() != header.size() + 144 || !base::as_chars(image.view()).starts_with(header)) return -1;
    return static_cast<int>(std::ranges::count_if(image.view().subspan(header.size()), [](base::Byte b) { return b < 128; }));
}

// A form that asks readers to build its appearances is saved with ours for every
// field and without the request, so that poppler shows the tick made here instead of
// rebuilding the box itself; a form whose appearance left a character out keeps it.
// A button's hide action hides the named fields' widgets as one undoable step, which the
// saved file keeps (qpdf --check passes, the file read afresh has them hidden); the show
// action brings them back, and undo takes each step back.
TEST(FormEdits, HidingAndShowingFieldsAreUndoableSteps) {
    auto o = open_form(order_form());
    const auto hidden = [](const Opened& at, std::string_view name) {
        const FormField* f = field(at, name);
        return f && !f->widgets.empty() && f->widgets[0].hidden;
    };
    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::SetFieldsHidden{{"Qty", "Extra", "Nothing"}, true}));
    EXPECT_EQ(o->engine.document(o->id)->last_undo_label(), std::optional<std::string_view>("Hide a field"));
    EXPECT_TRUE(hidden(*o, "Qty") && hidden(*o, "Extra"));
    EXPECT_FALSE(hidden(*o, "Total"));
    testing::TempDir dir;
    const base::SharedBytes after = saved(*o);
    EXPECT_EQ(testing::qpdf_check(dir, after).status, 0);
    const auto reread = open_form(after);
    EXPECT_TRUE(hidden(*reread, "Qty") && hidden(*reread, "Extra"));

    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::SetFieldsHidden{{"Extra"}, false}));
    EXPECT_EQ(o->engine.document(o->id)->last_undo_label(), std::optional<std::string_view>("Show a field"));
    EXPECT_TRUE(hidden(*o, "Qty"));
    EXPECT_FALSE(hidden(*o, "Extra"));
    ASSERT_TRUE(o->engine.undo(o->id));
    EXPECT_TRUE(hidden(*o, "Extra"));
    ASSERT_TRUE(o->engine.undo(o->id));
    EXPECT_FALSE(hidden(*o, "Qty") || hidden(*o, "Extra"));
}

TEST(FormEdits, SavingWithCurrentAppearancesClearsNeedAppearances) {
    auto o = open_form(order_form("/NeedAppearances true"));
    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::FillField{"Agree", FieldValue::Check{true}}));
    const base::SharedBytes bytes = saved(*o);
    testing::TempDir dir;
    EXPECT_EQ(testing::qpdf_check(dir, bytes).status, 0);
    auto reread = cos::Document::open(bytes, std::nullopt);
    ASSERT_TRUE(reread);
    EXPECT_FALSE(forms::need_appearances(*reread));
    EXPECT_GT(dark_pixels_drawn_by_poppler(dir, bytes, 50, 792 - 652), 0);

    auto undrawn = open_form(order_form("/NeedAppearances true"));
    ASSERT_TRUE(undrawn->engine.apply_edit(undrawn->id, edits::FillField{"Extra", FieldValue::Text{"\u263A"}}));
    auto kept = cos::Document::open(saved(*undrawn), std::nullopt);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(forms::need_appearances(*kept));
}

// After each fill the form the document holds (its values read again, not the whole
// form) is the saved file's form read afresh, and it and the summary's field values
// are what redoing the fill, which reads the whole form, gives.
std::vector<std::pair<std::string, std::optional<std::string>>> summary_values(const Opened& o) {
    std::vector<std::pair<std::string, std::optional<std::string>>> out;
    for (const FieldValueEntry& entry : o.engine.document(o.id)->summary().field_values)
        out.emplace_back(entry.name, entry.value);
    return out;
}

TEST(FormEdits, TheFormAfterFillsIsTheFormReadAgain) {
    auto o = open_form(order_form());
    const edits::FillField fills[] = {
        {"Qty", FieldValue::Text{"3"}},    {"Agree", FieldValue::Check{true}}, {"Extra", FieldValue::Text{"7"}},
        {"Qty", FieldValue::Text{""}},     {"Agree", FieldValue::Check{false}},
    };
    for (const edits::FillField& fill : fills) {
        ASSERT_TRUE(o->engine.apply_edit(o->id, fill)) << fill.name;
        const std::vector<FormField> filled = *o->engine.document(o->id)->form_fields();
        const auto values = summary_values(*o);
        auto fresh = open_form(saved(*o));
        EXPECT_EQ(filled, *fresh->engine.document(fresh->id)->form_fields()) << fill.name;
        ASSERT_TRUE(o->engine.undo(o->id));
        ASSERT_TRUE(o->engine.redo(o->id));
        EXPECT_EQ(filled, *o->engine.document(o->id)->form_fields()) << fill.name;
        EXPECT_EQ(values, summary_values(*o)) << fill.name;
    }
    EXPECT_EQ(value_of(*o, "Total"), std::vector<std::string>{"7"});
}

TEST(FormEdits, ABatchOfFillsRecalculatesOnceAfterTheLast) {
    auto o = open_form(order_form());
    edits::Batch batch{"Fill in the form",
                       {Edit(edits::FillField{"Qty", FieldValue::Text{"2"}}),
                        Edit(edits::FillField{"Extra", FieldValue::Text{"3"}}),
                        Edit(edits::FillField{"Qty", FieldValue::Text{"4"}})}};
    ASSERT_TRUE(o->engine.apply_edit(o->id, std::move(batch)));
    EXPECT_EQ(value_of(*o, "Qty"), std::vector<std::string>{"4"});
    EXPECT_EQ(value_of(*o, "Total"), std::vector<std::string>{"7"});
    EXPECT_EQ(o->engine.document(o->id)->last_undo_label(), "Fill in the form");
    testing::TempDir dir;
    EXPECT_EQ(testing::qpdf_check(dir, saved(*o)).status, 0);

    // A refusal anywhere in the run refuses the whole batch.
    const base::SharedBytes before = saved(*o);
    for (const auto& [name, message] : {std::pair{"Fixed", "\"Fixed\" is read-only"},
                                        std::pair{"Missing", "there is no field named \"Missing\""}}) {
        edits::Batch refused{"Fill in the form",
                             {Edit(edits::FillField{"Extra", FieldValue::Text{"9"}}),
                              Edit(edits::FillField{name, FieldValue::Text{"1"}})}};
        const auto result = o->engine.apply_edit(o->id, std::move(refused));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), message);
        EXPECT_EQ(value_of(*o, "Extra"), std::vector<std::string>{"3"});
        EXPECT_EQ(text_of(saved(*o)), text_of(before));
    }
}

TEST(FormEdits, ARefusedValueLeavesNoTrace) {
    auto o = open_form(order_form());
    const OpenDocument& doc = *o->engine.document(o->id);
    const std::uint64_t revision = doc.revision();
    const base::SharedBytes bytes = doc.bytes();
    const struct {
        Edit edit;
        std::string message;
    } cases[] = {
        {edits::FillField{"Qty", FieldValue::Text{"abc"}},
         "The value entered does not match the format of the field [ Qty ]"},
        {edits::FillField{"Fixed", FieldValue::Text{"x"}}, "\"Fixed\" is read-only"},
        {edits::FillField{"Nobody", FieldValue::Text{"x"}}, "there is no field named \"Nobody\""},
        {edits::FillField{"Agree", FieldValue::Text{"maybe"}}, "\"Agree\" is a check box: use true or false"},
        // The first fill of the batch is written before the second fails: both go.
        {edits::Batch{"b", {edits::FillField{"Extra", FieldValue::Text{"9"}},
                            edits::FillField{"Qty", FieldValue::Text{"abc"}}}},
         "The value entered does not match the format of the field [ Qty ]"},
        {edits::SetFieldScript{"Qty", "Keystroke", std::string("x")},
         "unknown field event Keystroke (keystroke, format, validate, calculate, mouse_up)"},
        {edits::ClearForm{std::vector<std::string>{"Qty", "Nobody"}}, "there is no field named \"Nobody\""},
    };
    for (const auto& c : cases) {
        auto refused = o->engine.apply_edit(o->id, c.edit);
        ASSERT_FALSE(refused) << c.message;
        EXPECT_EQ(refused.error().kind(), EngineError::Kind::Form);
        EXPECT_EQ(refused.error().message(), c.message);
        EXPECT_EQ(doc.revision(), revision);
        EXPECT_TRUE(doc.editor()->undo.empty());
        EXPECT_EQ(text_of(doc.bytes()), text_of(bytes));
        EXPECT_FALSE(doc.editor()->document.is_modified());
    }
    EXPECT_EQ(value_of(*o, "Extra"), std::vector<std::string>{"5"});
}

TEST(FormEdits, ClearingScriptsAndScriptRuns) {
    auto o = open_form(order_form());
    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::FillField{"Qty", FieldValue::Text{"2"}}));
    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::ClearForm{}));
    EXPECT_EQ(value_of(*o, "Qty"), std::vector<std::string>{"1"});
    EXPECT_EQ(value_of(*o, "Total"), std::vector<std::string>{"6"});
    EXPECT_EQ(o->engine.document(o->id)->last_undo_label(), "Clear form");

    // A new calculate script takes effect at once; the field goes to the end of CO.
    ASSERT_TRUE(o->engine.apply_edit(
        o->id, edits::SetFieldScript{"Extra", "calculate", std::string("AFSimple_Calculate(\"PRD\", [\"Qty\"]);")}));
    EXPECT_EQ(value_of(*o, "Extra"), std::vector<std::string>{"1"});
    EXPECT_EQ(o->engine.document(o->id)->last_undo_label(), "Edit script of Extra");

    // A script run's report: a value, flags and display, then recalculation.
    FieldChange hide{"Agree", std::vector<std::string>{"Yes"}, forms::FieldDisplay::Hidden, true, std::nullopt};
    FieldChange qty{"Qty", std::vector<std::string>{"7"}, std::nullopt, std::nullopt, std::nullopt};
    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::RunJavaScript{{hide, qty}}));
    EXPECT_EQ(value_of(*o, "Agree"), std::vector<std::string>{"Yes"});
    EXPECT_TRUE(field(*o, "Agree")->is_read_only());
    EXPECT_TRUE(field(*o, "Agree")->widgets.at(0).hidden);
    EXPECT_EQ(value_of(*o, "Extra"), std::vector<std::string>{"7"});
    EXPECT_EQ(value_of(*o, "Total"), std::vector<std::string>{"14"});

    // Document scripts, as the interface reads them and as pdfinfo lists them.
    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::SetDocumentScript{"init", std::string("var ready = 1;")}));
    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::SetDocumentScript{"greet", std::string("app.alert('hi');")}));
    const OpenDocument& doc = *o->engine.document(o->id);
    ASSERT_EQ(doc.document_scripts().size(), 2u);
    EXPECT_EQ(doc.document_scripts()[0], (DocumentScript{"greet", "app.alert('hi');"}));
    EXPECT_EQ(doc.last_undo_label(), "Edit document JavaScript");
    testing::TempDir dir;
    const auto js = testing::pdfinfo(dir, saved(*o), "-js");
    if (js.status == 0) {
        EXPECT_NE(js.output.find("var ready = 1;"), std::string::npos) << js.output;
        EXPECT_NE(js.output.find("app.alert('hi');"), std::string::npos) << js.output;
    }
    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::SetDocumentScript{"greet", std::nullopt}));
    EXPECT_EQ(doc.document_scripts().size(), 1u);
    EXPECT_EQ(doc.last_undo_label(), "Delete document JavaScript");
}

TEST(FormEdits, TheFormReadsOfTheInterface) {
    auto o = open_form(order_form());
    const OpenDocument& doc = *o->engine.document(o->id);
    ASSERT_TRUE(doc.widget_look("Qty"));
    EXPECT_EQ(doc.widget_look("Qty")->font, forms::FontChoice::Helvetica);
    EXPECT_FALSE(doc.widget_look("Nobody"));
    EXPECT_EQ(doc.field_check_style("Agree"), forms::CheckStyle::Check);
    EXPECT_FALSE(doc.field_check_style("Qty"));
    EXPECT_FALSE(doc.field_check_style("Nobody"));
    EXPECT_TRUE(doc.document_scripts().empty());
}

TEST(FormEdits, AFillOfAnXfaFormWritesItsDataToo) {
    // The same form with an XFA stream holding the data, written by qpdf: a fill writes
    // the values into the data nodes named as the fields (made when missing), every other
    // byte kept, and a second fill overwrites the stream the first one stored.
    const std::string xdp =
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">\n  <xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/"
        "xfa-data/1.0/\"><xfa:data><Qty>old</Qty><!-- kept --></xfa:data></xfa:datasets>\n</xdp:xdp>";
    testing::TempDir dir;
    testing::write_file(dir.file("raw.pdf"),
                        order_form("/XFA 10 0 R", "<< /Length " + std::to_string(xdp.size()) + " >>\nstream\n" + xdp +
                                                      "\nendstream"));
    ASSERT_EQ(testing::run_command("qpdf '" + dir.file("raw.pdf").string() + "' '" + dir.file("xfa.pdf").string() + "'")
                  .status,
              0);
    auto o = open_form(testing::read_bytes(dir.file("xfa.pdf")));
    EXPECT_EQ(o->engine.document(o->id)->summary().xfa_kind, XfaKind::WithFields);
    const auto data_text = [&] {
        const cos::Document& tree = o->engine.document(o->id)->editor()->document;
        const auto acroform = tree.resolved_dictionary(*tree.get_object(tree.catalog_id()->number)->as_dictionary()->get("AcroForm"));
        const cos::ObjectId stream = *acroform->get_reference("XFA");
        return std::make_pair(stream, base::to_string(*tree.get_object(stream.number)->as_stream()->decoded_data()));
    };
    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::FillField{"Qty", FieldValue::Text{"3"}}));
    const auto [first_id, first_text] = data_text();
    EXPECT_NE(first_id.number, 10u);  // the file's own stream is left as it was
    EXPECT_NE(first_text.find("\n  <xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><Qty>3</Qty><!-- kept --><Total>8</Total>"), std::string::npos) << first_text;
    ASSERT_TRUE(o->engine.apply_edit(o->id, edits::FillField{"Qty", FieldValue::Text{"4"}}));
    const auto [second_id, second_text] = data_text();
    EXPECT_EQ(second_id, first_id);
    EXPECT_NE(second_text.find("<Qty>4</Qty><!-- kept --><Total>9</Total>"), std::string::npos) << second_text;

    // Saved, filled and saved again: the data stays in the stream the first fill stored,
    // as qpdf reads the file.
    const std::string path = dir.file("filled.pdf").string();
    for (const char* qty : {"5", "6"}) {
        ASSERT_TRUE(o->engine.apply_edit(o->id, edits::FillField{"Qty", FieldValue::Text{qty}}));
        EXPECT_EQ(data_text().first, first_id) << qty;
        JobResult result = testing::run_job(*o->engine.save_job(o->id, SaveMode::Incremental, path));
        ASSERT_TRUE(o->engine.finish_save(std::move(result)));
        const testing::CommandResult shown = testing::run_command(
            "qpdf --show-object=" + std::to_string(first_id.number) + " --filtered-stream-data '" + path + "'");
        EXPECT_EQ(shown.status, 0);
        EXPECT_NE(shown.output.find(std::string("<Qty>") + qty + "</Qty>"), std::string::npos) << shown.output;
        EXPECT_EQ(testing::run_command("qpdf --check '" + path + "'").status, 0);
    }
}

}  // namespace
}  // namespace zantorel::engine
