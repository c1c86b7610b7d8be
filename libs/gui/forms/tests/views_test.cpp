// The field editor in a headless toolkit: typing within MaxLen characters, Escape,
// Enter, Tab to the next field, a click anywhere in a tall field, the calendar of a
// date field and the choice popup.
#include <gtest/gtest.h>

#include "zantorel/gui/forms/calendar.hpp"
#include "zantorel/gui/forms/views.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui::forms_ui {
namespace {

using engine::FieldKind;
using testing::Harness;

struct Page {
    std::vector<PageGeometry> pages{PageGeometry{"1", {0, 0, 612, 792}, {612, 792}, 0}};
    DrawnPage drawn{{{100, 40}, {712, 832}}, 612, 792, 0};
    std::vector<std::pair<std::size_t, DrawnPage>> on_screen{{0, drawn}};
};

FormField text_field(std::string name, double top, std::size_t order) {
    FormField f;
    f.name = std::move(name);
    f.kind = FieldKind::Text;
    ::zantorel::forms::FieldWidget w;
    w.page = 0;
    w.rect = {50, top - 24, 250, top};
    w.tab_order = order;
    f.widgets = {w};
    return f;
}

struct Filling {
    Harness h;
    Page page;
    std::vector<FormField> fields;
    edits::TypedInput input;
    const engine::Today today{2025, 3, 10};

    FormFrame frame() const {
        return {fields, page.pages, engine::DocId{1}, true, true, true, true, page.drawn.rect};
    }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i)
            h.frame([&](Context& ui) { form_editor_overlay(ui, frame(), input, page.on_screen, today); });
    }
    void open(std::size_t field) {
        input.field_editor = edits::field_editor_for(fields[field], 0);
        frames();
    }
    // The centre of the described widget with this label.
    std::optional<Vec2> centre_of(std::string_view label) { return testing::centre_of_label(h.ui(), label); }
};

const engine::FieldValue* queued_value(const edits::TypedInput& input) {
    if (!input.queued_edit) return nullptr;
    const auto* fill = input.queued_edit->edit.get_if<engine::edits::FillField>();
    return fill ? &fill->value : nullptr;
}

TEST(FieldEditorView, TypesWithinMaxLenAndEscapeSendsNothing) {
    Filling f;
    f.fields = {text_field("Name", 700, 0)};
    f.fields[0].max_len = 3;
    f.open(0);
    f.h.type("Größe");
    f.frames();
    ASSERT_TRUE(f.input.field_editor);
    EXPECT_EQ(f.input.field_editor->text, "Grö") << "MaxLen counts characters, not bytes";
    f.h.press(Key::Escape);
    f.frames();
    EXPECT_FALSE(f.input.field_editor);
    EXPECT_FALSE(f.input.queued_edit);
}

TEST(FieldEditorView, EnterCommitsAndTabMovesOn) {
    Filling f;
    f.fields = {text_field("First", 700, 0), text_field("Second", 600, 1)};
    f.open(0);
    f.h.type("Ann");
    f.frames();
    f.h.press(Key::Tab);
    f.frames();
    ASSERT_TRUE(queued_value(f.input));
    EXPECT_EQ(*queued_value(f.input), engine::FieldValue(engine::FieldValue::Text{"Ann"}));
    ASSERT_TRUE(f.input.field_editor);
    EXPECT_EQ(f.input.field_editor->name, "Second");
    f.input.queued_edit.reset();
    f.h.type("Bo");
    f.frames();
    f.h.press(Key::Enter);
    f.frames();
    EXPECT_FALSE(f.input.field_editor);
    ASSERT_TRUE(queued_value(f.input));
    EXPECT_EQ(*queued_value(f.input), engine::FieldValue(engine::FieldValue::Text{"Bo"}));
}

// A tall single-line field: its editor takes a click anywhere in the field, the top
// and the bottom alike, and keeps the typing going.
TEST(FieldEditorView, ATallSingleLineFieldTakesAClickAnywhereInIt) {
    Filling f;
    f.fields = {text_field("Total", 700, 0)};
    f.fields[0].widgets[0].rect = {50, 652, 250, 700};  // 48 points high: screen rows 132-180
    for (const float row : {136.0f, 156.0f, 176.0f}) {
        f.open(0);
        f.h.type("A");
        f.frames();
        f.h.click({200, row});
        f.frames();
        f.h.type("B");
        f.frames();
        ASSERT_TRUE(f.input.field_editor) << "a click at row " << row << " ended the editing";
        EXPECT_EQ(f.input.field_editor->text, "AB") << "the typing after a click at row " << row;
        EXPECT_FALSE(f.input.queued_edit);
        f.input.field_editor.reset();
        f.frames();
    }
}

TEST(FieldEditorView, CalendarPicksADayAndCommits) {
    Filling f;
    set_access_output(f.h.ui(), true);
    f.fields = {text_field("Born", 700, 0)};
    f.fields[0].value = {"03/01/2025"};
    f.fields[0].scripts.format = ::zantorel::forms::AfFormat{::zantorel::forms::AfFormat::Date{"mm/dd/yyyy"}};
    f.open(0);
    ASSERT_TRUE(f.input.field_editor);
    EXPECT_EQ(f.input.field_editor->month_shown, (YearMonth{2025, 3}));
    ASSERT_TRUE(f.input.field_editor->picker_rect);
    const std::optional<Vec2> next = f.centre_of("Next month");
    ASSERT_TRUE(next);
    f.h.click(*next);
    f.frames();
    ASSERT_TRUE(f.input.field_editor) << "a click in the calendar does not end the editing";
    EXPECT_EQ(f.input.field_editor->month_shown, (YearMonth{2025, 4}));
    EXPECT_FALSE(f.input.queued_edit);
    const std::optional<Vec2> day = f.centre_of("April 5, 2025");
    ASSERT_TRUE(day);
    f.h.click(*day);
    f.frames();
    EXPECT_FALSE(f.input.field_editor);
    ASSERT_TRUE(queued_value(f.input));
    EXPECT_EQ(*queued_value(f.input), engine::FieldValue(engine::FieldValue::Text{"04/05/2025"}));
}

TEST(FieldEditorView, ChoicePopupSendsTheClickedOption) {
    Filling f;
    set_access_output(f.h.ui(), true);
    FormField town = text_field("Town", 700, 0);
    town.kind = FieldKind::Combo;
    town.value = {"Rome"};
    for (int i = 0; i < 500; ++i) town.options.push_back({"t" + std::to_string(i), "Town " + std::to_string(i)});
    town.options.push_back({"Paris", "Paris"});
    f.fields = {town};
    f.open(0);
    EXPECT_TRUE(f.centre_of("Town 0"));
    EXPECT_FALSE(f.centre_of("Town 400")) << "rows out of sight are not drawn";
    const std::optional<Vec2> option = f.centre_of("Town 2");
    ASSERT_TRUE(option);
    f.h.click(*option);
    f.frames();
    EXPECT_FALSE(f.input.field_editor);
    ASSERT_TRUE(queued_value(f.input));
    EXPECT_EQ(*queued_value(f.input), engine::FieldValue(engine::FieldValue::Choice{{"t2"}}));
}

}  // namespace
}  // namespace zantorel::gui::forms_ui
