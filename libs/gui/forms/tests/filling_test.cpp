// What clicks on fields do by kind, the pointer over them, font sizes, the Tab order,
// the editor's commit, character limits, and the month calendar.
#include <gtest/gtest.h>

#include <limits>

#include "zantorel/cos/save.hpp"
#include "zantorel/gui/forms/calendar.hpp"
#include "zantorel/gui/forms/filling.hpp"

namespace zantorel::gui::forms_ui {
namespace {

using engine::FieldKind;
using ::zantorel::forms::FieldFlag;
using ::zantorel::forms::FieldWidget;

FieldWidget widget_at(std::size_t page, std::size_t order, std::optional<std::string> on = std::nullopt) {
    FieldWidget w;
    w.page = page;
    w.rect = {10, 10, 110, 40};
    w.tab_order = order;
    w.on_state = std::move(on);
    return w;
}

FormField field(std::string name, FieldKind kind, std::vector<std::string> value = {}, std::uint32_t flags = 0) {
    FormField f;
    f.name = std::move(name);
    f.kind = kind;
    f.value = std::move(value);
    f.flags = flags;
    f.widgets = {widget_at(0, 0)};
    return f;
}

const engine::FieldValue* value_of(const std::optional<engine::Edit>& edit) {
    if (!edit) return nullptr;
    const auto* fill = edit->get_if<engine::edits::FillField>();
    return fill ? &fill->value : nullptr;
}

TEST(FieldClicks, CheckBoxesAndRadioButtons) {
    edits::TypedInput input;
    const FormField off = field("agree", FieldKind::CheckBox);
    const FormField on = field("agree", FieldKind::CheckBox, {"Yes"});
    EXPECT_EQ(*value_of(click_field(off, 0, true, {}, input).edit), engine::FieldValue(engine::FieldValue::Check{true}));
    EXPECT_EQ(*value_of(click_field(on, 0, true, {}, input).edit), engine::FieldValue(engine::FieldValue::Check{false}));

    FormField radio = field("colour", FieldKind::Radio, {"red"});
    radio.widgets = {widget_at(0, 0, "red"), widget_at(0, 1, "blue")};
    EXPECT_EQ(*value_of(click_field(radio, 0, true, {}, input).edit),
              engine::FieldValue(engine::FieldValue::Radio{std::nullopt}))
        << "the chosen button clears the group";
    EXPECT_EQ(*value_of(click_field(radio, 1, true, {}, input).edit),
              engine::FieldValue(engine::FieldValue::Radio{"blue"}));
    radio.flags = FieldFlag::NoToggleToOff;
    EXPECT_FALSE(click_field(radio, 0, true, {}, input).edit) << "NoToggleToOff keeps it: nothing is sent";

    // Both absent count as equal: an unset group with an unnamed button clears nothing.
    FormField unnamed = field("none", FieldKind::Radio);
    EXPECT_FALSE(click_field(unnamed, 0, true, {}, input).edit);
}

TEST(FieldClicks, NoticesAndHandOvers) {
    edits::TypedInput input;
    const FormField text = field("Name", FieldKind::Text);
    EXPECT_EQ(click_field(text, 0, false, {}, input).notice, (FormNotice{FormNotice::Kind::FillingNotAllowed, {}}));
    EXPECT_EQ(field_pointer(text, false), PointerShape::NotAllowed);

    const FormField signature = field("Sig", FieldKind::Signature, {}, FieldFlag::ReadOnly);
    EXPECT_EQ(field_pointer(signature, true), PointerShape::PointingHand) << "a read-only signature field still points";
    EXPECT_EQ(click_field(signature, 0, true, {}, input).notice, (FormNotice{FormNotice::Kind::FieldReadOnly, "Sig"}));
    EXPECT_EQ(notice_text(FormNotice{FormNotice::Kind::FieldReadOnly, "Sig"}), "Sig is read-only");
    EXPECT_EQ(click_field(field("S2", FieldKind::Signature), 0, true, {}, input).signature_field, "S2");

    FormField button = field("Go", FieldKind::PushButton);
    EXPECT_EQ(field_pointer(button, true), PointerShape::NotAllowed);
    EXPECT_EQ(notice_text(*click_field(button, 0, true, {}, input).notice), "Go has no action");
    button.button_action = ::zantorel::forms::ButtonAction{::zantorel::forms::ButtonAction::Uri{"https://example.org"}};
    EXPECT_EQ(field_pointer(button, true), PointerShape::PointingHand);
    const FieldClick pressed = click_field(button, 0, true, {}, input);
    ASSERT_TRUE(pressed.button_action);
    EXPECT_EQ(pressed.button_action->first, "Go");
    EXPECT_EQ(field_pointer(text, true), PointerShape::Text);
    EXPECT_EQ(field_pointer(field("Town", FieldKind::Combo), true), PointerShape::PointingHand);
    EXPECT_EQ(field_pointer(field("Lock", FieldKind::Text, {}, FieldFlag::ReadOnly), true), PointerShape::NotAllowed);
}

TEST(FieldClicks, EditorsOpenAndTheOldOneCommits) {
    const std::vector<FormField> fields{field("Name", FieldKind::Text, {"Ann"}), field("Town", FieldKind::Combo, {"Rome"})};
    edits::TypedInput input;
    click_field(fields[0], 0, true, fields, input);
    ASSERT_TRUE(input.field_editor);
    EXPECT_EQ(input.field_editor->text, "Ann");
    EXPECT_TRUE(input.field_editor->focus_request);
    input.field_editor->text = "Bo";
    click_field(fields[0], 0, true, fields, input);
    EXPECT_EQ(input.field_editor->text, "Bo") << "a click on the edited widget changes nothing";
    click_field(fields[1], 0, true, fields, input);
    ASSERT_TRUE(input.queued_edit);
    EXPECT_EQ(*value_of(input.queued_edit->edit), engine::FieldValue(engine::FieldValue::Text{"Bo"}));
    ASSERT_TRUE(input.queued_edit->committing_field) << "kept to reopen on a refusal";
    EXPECT_EQ(input.queued_edit->committing_field->text, "Bo");
    EXPECT_EQ(input.field_editor->name, "Town");

    // A text typed and changed back sends nothing; a check box click drops the editor.
    input = {};
    click_field(fields[0], 0, true, fields, input);
    input.field_editor->text = "Ann";
    commit_field_editor(input, fields);
    EXPECT_FALSE(input.queued_edit);
    EXPECT_FALSE(input.field_editor);
    click_field(fields[0], 0, true, fields, input);
    input.field_editor->text = "typed";
    click_field(field("agree", FieldKind::CheckBox), 0, true, fields, input);
    EXPECT_FALSE(input.field_editor);
}

TEST(FieldEditor, ListSelectionsCommitOnlyForMultiSelect) {
    FormField list = field("Size", FieldKind::List, {"S"}, FieldFlag::MultiSelect);
    edits::FieldEditor editor = edits::field_editor_for(list, 0);
    editor.selection = {"S", "L"};
    const std::vector<FormField> fields{list};
    EXPECT_EQ(*value_of(pending_change(editor, fields)), engine::FieldValue(engine::FieldValue::Choice{{"S", "L"}}));
    editor.selection = {"S"};
    EXPECT_FALSE(pending_change(editor, fields));
    list.flags = 0;
    editor.selection = {"L"};
    EXPECT_FALSE(pending_change(editor, std::vector<FormField>{list})) << "a single choice is sent by its click";
    EXPECT_FALSE(pending_change(editor, std::vector<FormField>{})) << "a field gone from the form";
}

TEST(FieldFonts, SizesFromTheDefaultAppearance) {
    EXPECT_EQ(field_font_size("/Helv 0 Tf 0 g", 30, 1), 12);
    EXPECT_EQ(field_font_size("/Helv 0 Tf 0 g", 8, 1), 6);
    EXPECT_EQ(field_font_size("/Helv 9 Tf 0 g", 30, 2), 18);
    EXPECT_EQ(field_font_size("/Helv 9 Tf /Cour 20 Tf", 30, 1), 9) << "the first Tf";
    EXPECT_EQ(field_font_size("0 g", 15, 1), 9);
    EXPECT_EQ(field_font_size("/Helv 40 Tf", 30, 3), 64);
    // A page turned by the view divides by its height: the text keeps its size.
    const DrawnPage upright{{{0, 0}, {612, 792}}, 612, 792, 0};
    const DrawnPage turned{{{0, 0}, {792, 612}}, 612, 792, 90};
    EXPECT_FLOAT_EQ(view_scale(upright), view_scale(turned));
}

TEST(TabOrder, WrapsAndSkipsWhatCannotBeTyped) {
    std::vector<FormField> fields{field("a", FieldKind::Text), field("locked", FieldKind::Text, {}, FieldFlag::ReadOnly),
                                  field("box", FieldKind::CheckBox), field("b", FieldKind::Combo),
                                  field("hidden", FieldKind::Text), field("c", FieldKind::List)};
    fields[0].widgets[0].tab_order = 5;
    fields[3].widgets[0].tab_order = 1;
    fields[4].widgets[0].hidden = true;
    fields[5].widgets[0].tab_order = 5;
    const std::vector<TabStop> stops = tab_stops(fields);
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(fields[stops[0].field].name, "b");
    EXPECT_EQ(fields[stops[1].field].name, "a") << "equal positions keep the form order";
    EXPECT_EQ(fields[stops[2].field].name, "c");
    auto after = [&](const std::string& name, bool forward) {
        edits::FieldEditor editor;
        editor.name = name;
        const std::optional<TabStop> next = next_tab_stop(fields, editor, forward);
        return next ? fields[next->field].name : std::string("-");
    };
    EXPECT_EQ(after("c", true), "b") << "Tab from the last goes to the first";
    EXPECT_EQ(after("b", false), "c") << "Shift+Tab from the first goes to the last";
    EXPECT_EQ(after("a", true), "c");
    EXPECT_EQ(after("locked", true), "-");
}

TEST(FieldText, CharactersNotBytes) {
    EXPECT_EQ(character_count("Café Größe"), 10u);
    EXPECT_EQ(first_characters("Größe", 3), "Grö");
    EXPECT_EQ(first_characters("ab", 5), "ab");
    EXPECT_EQ(masked_text("pé"), "\u2022\u2022");
    std::string secret = "hunter2";
    wipe_text(secret);
    EXPECT_TRUE(secret.empty());
}

TEST(Calendar, MonthGrids) {
    EXPECT_EQ(month_grid({2024, 2}), (MonthGrid{4, 29, 5})) << "1 February 2024 is a Thursday";
    EXPECT_EQ(month_grid({2025, 3}), (MonthGrid{6, 31, 6})) << "a Saturday start with 31 days";
    EXPECT_EQ(cos::days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(weekday_of_first({1970, 1}), 4u);
    EXPECT_EQ(days_in_month({1900, 2}), 28u);
    EXPECT_EQ(days_in_month({2000, 2}), 29u);
    // The ends of the year range: day numbers do not overflow, the steps stop.
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(days_in_month({top, 12}), 31u);
    EXPECT_EQ(days_in_month({bottom, 1}), 31u);
    EXPECT_LT(weekday_of_first({bottom, 1}), 7u);
    EXPECT_FALSE(next_month({top, 12}));
    EXPECT_FALSE(previous_month({bottom, 1}));
    EXPECT_EQ(*previous_month({2025, 1}), (YearMonth{2024, 12}));
    EXPECT_EQ(*next_month({2025, 12}), (YearMonth{2026, 1}));
}

TEST(Calendar, ShownMonthAndPickedText) {
    const engine::Today today{2026, 12, 27};
    edits::FieldEditor editor;
    editor.text = "03/01/25";
    EXPECT_EQ(month_to_show(editor, "mm/dd/yy", today), (YearMonth{2025, 3}));
    editor.text = "not a date";
    EXPECT_EQ(month_to_show(editor, "mm/dd/yy", today), (YearMonth{2026, 12}));
    EXPECT_FALSE(typed_date(editor, "mm/dd/yy"));
    editor.month_shown = YearMonth{2020, 6};
    editor.text = "03/01/25";
    EXPECT_EQ(month_to_show(editor, "mm/dd/yy", today), (YearMonth{2020, 6})) << "typing does not move the calendar";
    EXPECT_EQ(picked_date_text({2025, 3}, 5, "mm/dd/yyyy"), "03/05/2025");
    EXPECT_EQ(picked_date_text({2025, 3}, 5, "mm/dd/yy"), "03/05/25");
    EXPECT_EQ(month_title({-44, 3}), "March -44");
    EXPECT_EQ(day_tooltip({2025, 3}, 5), "March 5, 2025");
}

}  // namespace
}  // namespace zantorel::gui::forms_ui
