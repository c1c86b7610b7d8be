// The shared field properties of several fields on a real form: what OK applies, in one
// undo step read back by qpdf, and the messages that keep the dialog open.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "engine_fixture.hpp"
#include "zantorel/gui/dialogs/field_properties.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui {
namespace {

namespace et = engine::testing;
const std::string kTextFields = "/usr/share/doc/texlive-doc/latex/pdfmanagement-testphase/l3pdffield-textfield.pdf";

struct SharedFields : ::testing::Test {
    engine::Engine engine;
    engine::DocId id;
    std::vector<std::string> names;
    std::optional<SharedFieldProperties> dialog;

    void SetUp() override {
        if (!std::filesystem::exists(kTextFields)) GTEST_SKIP() << kTextFields;
        auto opened = engine::prepare_open(engine.open_context(), engine::OpenRequest::file(kTextFields));
        ASSERT_TRUE(opened) << opened.error().message();
        id = engine.add_document(std::move(*opened));
        const auto& fields = *engine.document(id)->form_fields();
        for (const forms::FormField& f : fields)
            if (f.kind == forms::FieldKind::Text && names.size() < 2) names.push_back(f.name);
        ASSERT_EQ(names.size(), 2u);
        SharedFieldProperties d;
        d.document = id;
        d.names = names;
        d.all_text = d.shows_text = true;
        dialog = d;
    }
    bool ok() {
        return apply_shared_field_properties(dialog, engine, id, [&](engine::Edit edit)
                                                 -> std::expected<void, std::optional<std::string>> {
            if (auto applied = engine.apply_edit(id, std::move(edit)); !applied)
                return std::unexpected("Change field properties failed: " + applied.error().message());
            return {};
        });
    }
    std::uint32_t flags_of(const std::string& name) {
        for (const forms::FormField& f : *engine.document(id)->form_fields())
            if (f.name == name) return f.flags;
        return 0xFFFFFFFF;
    }
};

TEST_F(SharedFields, ReadOnlyForBothInOneUndoStepReadBackByQpdf) {
    // Nothing ticked: OK closes and records nothing.
    EXPECT_TRUE(ok());
    EXPECT_FALSE(engine.document(id)->last_undo_label());

    dialog->read_only = SharedValue<bool>{true, false, true};
    ASSERT_TRUE(ok());
    EXPECT_EQ(engine.document(id)->last_undo_label(), std::optional<std::string_view>("Change field properties"));
    for (const std::string& name : names) EXPECT_EQ(flags_of(name) & 1u, 1u) << name;

    auto saved = et::save_after_edit(engine, id);
    ASSERT_TRUE(saved) << saved.error().message();
    et::TempDir dir;
    et::write_file(dir.file("ro.pdf"), *saved);
    EXPECT_EQ(et::run_command("qpdf --check '" + dir.file("ro.pdf").string() + "'").status, 0);
    std::string json = et::run_command("qpdf --json --json-key=acroform '" + dir.file("ro.pdf").string() + "'").output;
    std::erase_if(json, [](char c) { return c == ' ' || c == '\n'; });
    for (const std::string& name : names) {
        const std::size_t at = json.find("\"fullname\":\"" + name + "\"");
        ASSERT_NE(at, std::string::npos) << name << "\n" << json;
        const std::size_t object = json.rfind('{', at);
        const std::size_t end = json.find('}', at);
        const std::string entry = json.substr(object, end - object);
        const std::size_t flags = entry.find("\"fieldflags\":");
        ASSERT_NE(flags, std::string::npos) << entry;
        EXPECT_EQ(std::stoul(entry.substr(flags + 13)) & 1u, 1u) << entry;
    }

    // One undo takes both back.
    ASSERT_TRUE(engine.undo(id));
    for (const std::string& name : names) EXPECT_EQ(flags_of(name) & 1u, 0u) << name;
}

TEST_F(SharedFields, FailuresStayInTheDialog) {
    dialog->required = SharedValue<bool>{true, false, true};
    EXPECT_FALSE(apply_shared_field_properties(dialog, engine, engine::DocId{}, {}));
    EXPECT_EQ(dialog->error, std::optional<std::string>("The document changed while you were editing field properties."));
    dialog->names.push_back("gone");
    EXPECT_FALSE(ok());
    EXPECT_EQ(dialog->error, std::optional<std::string>("The field gone no longer exists."));
    dialog->names.pop_back();
    // An engine refusal is the notice the apply showed.
    dialog->font_size = SharedValue<double>{-3, false, true};
    EXPECT_FALSE(ok());
    ASSERT_TRUE(dialog->error);
    EXPECT_TRUE(dialog->error->starts_with("Change field properties failed: ")) << *dialog->error;
    EXPECT_FALSE(engine.document(id)->last_undo_label());
    std::optional<SharedFieldProperties> closed;
    EXPECT_TRUE(apply_shared_field_properties(closed, engine, id, {}));
}

// The record of the selection as the document has it: two text fields of one font size
// whose text colours differ.
TEST_F(SharedFields, TheRecordOfTheSelectionAndItsMessages) {
    const engine::OpenDocument& doc = *engine.document(id);
    auto built = SharedFieldProperties::from_fields(names, doc);
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(built->names, names);
    EXPECT_EQ(built->document, id);
    EXPECT_TRUE(built->all_text && built->shows_text);
    EXPECT_FALSE(built->all_choice || built->all_buttons);
    EXPECT_EQ(built->option_rows.size(), 5u);
    EXPECT_EQ(built->font_label, "Helvetica");
    EXPECT_FALSE(built->font.mixed);
    EXPECT_NEAR(built->font_size.value, 9.96265, 1e-9);
    EXPECT_FALSE(built->font_size.mixed);
    EXPECT_TRUE(built->text_colour.mixed);  // "0 0.12941 0.38824 rg" against black
    EXPECT_FALSE(built->read_only.apply || built->tooltip.apply || built->error);

    auto gone = SharedFieldProperties::from_fields({names[0], "gone"}, doc);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "The selected fields could not be found. Select them again.");
}

// One field's dialog as read from the form model: its last name part, its widget's
// rectangle, and a snapshot equal to it, so OK at once changes nothing.
TEST_F(SharedFields, OneFieldsDialogReadsTheFieldAndItsWidget) {
    const auto& fields = *engine.document(id)->form_fields();
    const forms::FormField& field = fields.front();
    FieldPropertiesDialog d = FieldPropertiesDialog::from_field(field, 0);
    EXPECT_EQ(d.kind, FieldDialogKind::Text);
    EXPECT_EQ(d.values.name, field.name);  // no parent: the whole name
    EXPECT_EQ(d.values.tooltip, field.alternate_name.value_or(""));
    ASSERT_FALSE(field.widgets.empty());
    const geom::Rect& r = field.widgets[0].rect;
    EXPECT_EQ(std::tie(d.values.x, d.values.y), std::tie(r.x0, r.y0));
    EXPECT_DOUBLE_EQ(d.values.width, r.x1 - r.x0);
    EXPECT_NEAR(d.values.font_size, 9.96265, 1e-9);
    ASSERT_TRUE(d.snapshot);
    EXPECT_EQ(*d.snapshot, d.values);
    EXPECT_FALSE(d.changes());

    forms::FormField nested = field;
    nested.name = "order.items.total";
    const FieldPropertiesDialog beyond = FieldPropertiesDialog::from_field(nested, 7);
    EXPECT_EQ(beyond.values.name, "total");
    EXPECT_EQ(std::tie(beyond.values.x, beyond.values.y, beyond.values.width, beyond.values.height),
              std::make_tuple(0.0, 0.0, 0.0, 0.0));
    EXPECT_EQ(beyond.values.rotation, 0);
}

// The shared dialog drawn: its count, hint, tabs and rows with "Mixed"; a click on the
// Appearance tab shows the font size row.
TEST_F(SharedFields, TheDrawnDialogShowsTheRowsOfItsTab) {
    auto built = SharedFieldProperties::from_fields(names, *engine.document(id));
    ASSERT_TRUE(built);
    testing::Harness h;
    set_access_output(h.ui(), true);
    FieldDialogAnswer answer;
    const auto draw = [&] {
        for (int i = 0; i < 2; ++i) h.frame([&](Context& ctx) { answer = shared_field_properties_window(ctx, *built); });
    };
    const auto shown = [&](std::string_view label, WidgetRole role) {
        for (const auto& [wid, w] : access_tree(h.ui())->nodes)
            if (w.role == role && w.label == label) return true;
        return false;
    };
    draw();
    EXPECT_TRUE(shown("2 fields selected", WidgetRole::Label));
    EXPECT_TRUE(shown("Tooltip:", WidgetRole::Checkbox));
    EXPECT_TRUE(shown("Locked", WidgetRole::Checkbox));
    EXPECT_TRUE(shown("Options", WidgetRole::SelectableLabel));
    EXPECT_TRUE(shown("To change locked fields, also set Locked to No.", WidgetRole::Label));
    EXPECT_FALSE(answer.apply || answer.cancel);
    built->tab = SharedTab::Appearance;
    draw();
    EXPECT_TRUE(shown("Font Size:", WidgetRole::Checkbox));
    EXPECT_TRUE(shown("Mixed", WidgetRole::Label));  // the text colours differ
    EXPECT_TRUE(shown("Font size 0 uses automatic sizing.", WidgetRole::Label));
    built->error = "The field gone no longer exists.";
    draw();
    EXPECT_TRUE(shown("The field gone no longer exists.", WidgetRole::Label));
}

TEST(SharedFieldRows, OptionRowsBySelection) {
    forms::FormField text, list, combo;
    text.kind = forms::FieldKind::Text;
    text.flags = 0x800000;  // does not scroll: "Scroll long text" shows No
    list.kind = forms::FieldKind::List;
    combo.kind = forms::FieldKind::Combo;
    const std::vector<forms::FormField> texts{text, text};
    const std::vector<SharedOptionRow> rows = shared_option_rows(texts);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].label, "Scroll long text");
    EXPECT_FALSE(rows[0].value.value);
    EXPECT_TRUE(rows[1].value.value);  // spelling is checked unless DoNotSpellCheck is set
    const std::vector<forms::FormField> choices{list, combo};
    EXPECT_EQ(shared_option_rows(choices).size(), 2u);
    const std::vector<forms::FormField> lists{list, list};
    EXPECT_EQ(shared_option_rows(lists).back().label, "Multiple selection");
    const std::vector<forms::FormField> mixed{text, combo};
    EXPECT_TRUE(shared_option_rows(mixed).empty());
}

}  // namespace
}  // namespace zantorel::gui
