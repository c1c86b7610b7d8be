// Field properties from the App: which dialog opens for the selection, and what the OK
// of each applies to a real form, read back by qpdf.
#include <gtest/gtest.h>

#include <filesystem>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/hosts/field_properties.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"

namespace zantorel::gui::app {
namespace {

const std::string kTextFields = "/usr/share/doc/texlive-doc/latex/pdfmanagement-testphase/l3pdffield-textfield.pdf";

struct FieldProperties : testing::DialogsTest {
    engine::DocId id;
    AppDialogSteps steps{app};

    void SetUp() override {
        if (!std::filesystem::exists(kTextFields)) GTEST_SKIP() << kTextFields;
        id = open("fields.pdf", engine::testing::read_bytes(kTextFields));
    }
    canvas::DocumentTab& tab() { return app.tabs[*app.active_tab]; }
    const forms::FormField* field(std::string_view name) {
        for (const forms::FormField& f : *app.engine.document(id)->form_fields())
            if (f.name == name) return &f;
        return nullptr;
    }
    // The frame's requests of the open dialog after its OK.
    void press_ok() {
        DialogRequests r({*app.dialog, app.dialog_state});
        if (app.dialog == Dialog::FieldProps) {
            r.field_properties = r.close = true;
        } else {
            r.shared_field_properties = true;
        }
        carry_out_dialog_requests(app, std::move(r), steps);
    }
};

TEST_F(FieldProperties, TheSelectionChoosesTheDialog) {
    // Nothing selected: the command does nothing at all.
    app.show_toast_text("before");
    app.run_command("form.field.properties");
    EXPECT_FALSE(app.dialog);
    EXPECT_EQ(toast(), "before");

    tab().field_selection.primary = canvas::FieldKey{"name", 0};
    app.run_command("form.field.properties");
    ASSERT_EQ(app.dialog, Dialog::FieldProps);
    ASSERT_TRUE(app.tool_dialogs.field_properties);
    EXPECT_EQ(app.tool_dialogs.field_properties->full_name, "name");
    EXPECT_EQ(app.tool_dialogs.field_properties->document, id);
    EXPECT_TRUE(app.tool_dialogs.field_properties->has_look);
    EXPECT_FALSE(app.tool_dialogs.field_properties->changes());  // the look and actions are in the snapshot

    // Two selected fields: the shared dialog, and the single one's record cleared.
    tab().field_selection.others = {{"test", 0}, {"name", 1}};
    EXPECT_EQ(tab().field_selection.names(), (std::vector<std::string>{"name", "test"}));
    open_field_properties(app, "test", 0);
    EXPECT_EQ(app.dialog, Dialog::BulkFieldProps);
    ASSERT_TRUE(app.tool_dialogs.shared_fields);
    EXPECT_EQ(app.tool_dialogs.shared_fields->names, (std::vector<std::string>{"name", "test"}));
    EXPECT_FALSE(app.tool_dialogs.field_properties);

    // A selection that went stale is a toast; the open dialog stays as it was.
    tab().field_selection.others = {{"gone", 0}};
    open_field_properties(app, "name", 0);
    EXPECT_EQ(toast(), "The selected fields could not be found. Select them again.");
    EXPECT_EQ(app.dialog, Dialog::BulkFieldProps);

    // A field outside the selection opens alone; a missing one opens nothing.
    tab().field_selection.others = {{"test", 0}};
    app.dialog.reset();
    open_field_properties(app, "nowhere", 0);
    EXPECT_FALSE(app.dialog);
    EXPECT_FALSE(app.tool_dialogs.shared_fields);
}

TEST_F(FieldProperties, OneFieldsOkAppliesOneStepAndKeepsTheRenamedFieldSelected) {
    tab().field_selection.primary = canvas::FieldKey{"name", 0};
    open_field_properties(app, "name", 0);
    // OK without a change records nothing.
    press_ok();
    EXPECT_FALSE(app.dialog);
    EXPECT_FALSE(app.engine.document(id)->last_undo_label());

    open_field_properties(app, "name", 0);
    FieldValues& v = app.tool_dialogs.field_properties->values;
    v.name = "  surname ";
    v.read_only = true;
    v.locked = true;
    press_ok();
    EXPECT_FALSE(app.dialog);
    EXPECT_FALSE(app.tool_dialogs.field_properties);
    EXPECT_EQ(app.engine.document(id)->last_undo_label(), std::optional<std::string_view>("Change field properties"));
    EXPECT_EQ(tab().field_selection.primary, (canvas::FieldKey{"surname", 0}));
    const forms::FormField* renamed = field("surname");
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(renamed->is_read_only());
    EXPECT_TRUE(renamed->locked());

    const std::string path = dir.file("renamed.pdf").string();
    ASSERT_TRUE(save_document_as(app, id, path));
    finish_all_jobs(app);
    EXPECT_EQ(testing::qpdf_check_file(path), 0);
    const std::string json = testing::run_command("qpdf --json --json-key=acroform '" + path + "'").output;
    EXPECT_NE(json.find("\"fullname\": \"surname\""), std::string::npos) << json;

    // A dialog of another document than the active tab's applies nothing and stays open.
    open_field_properties(app, "test", 0);
    app.tool_dialogs.field_properties->document = engine::DocId{};
    app.tool_dialogs.field_properties->values.required = true;
    press_ok();
    EXPECT_EQ(app.dialog, Dialog::FieldProps);
    EXPECT_EQ(app.tool_dialogs.field_properties->error,
              std::optional<std::string>("The document changed while you were editing field properties."));
    EXPECT_FALSE(field("test")->has_flag(forms::FieldFlag::Required));
}

// Every refusal keeps the dialog open with its message and the document as it was; the
// same dialog applies once the reason is gone.
TEST_F(FieldProperties, OneFieldsOkRefusedStaysOpenWithTheMessage) {
    open_field_properties(app, "test", 0);
    ASSERT_TRUE(app.tool_dialogs.field_properties);
    EXPECT_EQ(app.tool_dialogs.field_properties->other_fields, (std::vector<std::string>{"name"}));
    const auto error = [&] { return app.tool_dialogs.field_properties->error.value_or(""); };
    const auto undo_label = [&] { return app.engine.document(id)->last_undo_label(); };

    // Another tab active at OK; back to the form, OK applies one step.
    app.tool_dialogs.field_properties->values.tooltip = "Your test";
    const engine::DocId other = open("other.pdf", testing::text_pdf(1));
    app.dialog = Dialog::FieldProps;
    press_ok();
    EXPECT_EQ(app.dialog, Dialog::FieldProps);
    EXPECT_EQ(error(), "The document changed while you were editing field properties.");
    EXPECT_FALSE(undo_label());
    app.active_tab = 0;
    press_ok();
    EXPECT_FALSE(app.dialog);
    EXPECT_EQ(field("test")->alternate_name, std::optional<std::string>("Your test"));
    EXPECT_EQ(undo_label(), std::optional<std::string_view>("Change field properties"));
    ASSERT_TRUE(app.engine.undo(id));
    EXPECT_FALSE(undo_label());

    // A notation that would leave its script comment early.
    open_field_properties(app, "test", 0);
    app.tool_dialogs.field_properties->values.calculation = forms::FieldCalculation::Notation{"name */ app.alert(1)"};
    press_ok();
    EXPECT_EQ(app.dialog, Dialog::FieldProps);
    EXPECT_EQ(error(), "The simplified field notation can't contain */ or EVCALC.");
    EXPECT_FALSE(undo_label());
    app.tool_dialogs.field_properties->values.calculation = forms::FieldCalculation::Notation{"name * 2"};
    press_ok();
    EXPECT_FALSE(app.dialog);
    EXPECT_EQ(field("test")->scripts.calculation, forms::FieldCalculation(forms::FieldCalculation::Notation{"name * 2"}));

    // The field deleted meanwhile: the builder's message.
    open_field_properties(app, "name", 0);
    app.tool_dialogs.field_properties->values.required = true;
    ASSERT_TRUE(app.engine.apply_edit(id, engine::edits::DeleteField{"name"}));
    press_ok();
    EXPECT_EQ(error(), "The field name no longer exists.");
    ASSERT_TRUE(app.engine.undo(id));

    // The edit itself failing: the dialog shows the toast's text. A field locked in the
    // document whose dialog keeps it locked can't be changed.
    forms::FieldPropertyEdit lock;
    lock.locked = true;
    ASSERT_TRUE(app.engine.apply_edit(id, engine::edits::SetFieldProperties{"name", lock}));
    open_field_properties(app, "name", 0);
    ASSERT_TRUE(app.tool_dialogs.field_properties->values.locked);
    app.tool_dialogs.field_properties->values.tooltip = "Locked away";
    app.toast.reset();
    press_ok();
    EXPECT_EQ(app.dialog, Dialog::FieldProps);
    EXPECT_FALSE(toast().empty());
    EXPECT_EQ(error(), toast());

    // The document closed.
    app.engine.close_document(id);
    app.tool_dialogs.field_properties->error.reset();
    press_ok();
    EXPECT_EQ(error(), "The document is no longer open.");
    (void)other;
}

TEST_F(FieldProperties, SharedOkAppliesOneBatchOrStaysOpenWithTheError) {
    tab().field_selection.primary = canvas::FieldKey{"name", 0};
    tab().field_selection.others = {{"test", 0}};
    open_field_properties(app, "name", 0);
    ASSERT_EQ(app.dialog, Dialog::BulkFieldProps);
    app.tool_dialogs.shared_fields->required = SharedValue<bool>{true, false, true};
    // Another document active: the dialog stays with the message.
    open("other.pdf", testing::text_pdf(1));
    app.dialog = Dialog::BulkFieldProps;
    press_ok();
    EXPECT_EQ(app.dialog, Dialog::BulkFieldProps);
    ASSERT_TRUE(app.tool_dialogs.shared_fields);
    EXPECT_EQ(app.tool_dialogs.shared_fields->error,
              std::optional<std::string>("The document changed while you were editing field properties."));

    app.active_tab = 0;
    press_ok();
    EXPECT_FALSE(app.dialog);
    EXPECT_FALSE(app.tool_dialogs.shared_fields);
    EXPECT_EQ(app.engine.document(id)->last_undo_label(), std::optional<std::string_view>("Change field properties"));
    EXPECT_TRUE(field("name")->has_flag(forms::FieldFlag::Required));
    EXPECT_TRUE(field("test")->has_flag(forms::FieldFlag::Required));
    ASSERT_TRUE(app.engine.undo(id));  // one step takes both back
    EXPECT_FALSE(field("name")->has_flag(forms::FieldFlag::Required));
    EXPECT_FALSE(field("test")->has_flag(forms::FieldFlag::Required));
}

}  // namespace
}  // namespace zantorel::gui::app
