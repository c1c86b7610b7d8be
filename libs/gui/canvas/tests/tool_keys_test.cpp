// Delete and Escape on the link tool's link and on selected form fields; the clicks that
// select fields in form preparation.
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "zantorel/gui/canvas/overlays.hpp"
#include "zantorel/gui/canvas/tool_keys.hpp"

namespace zantorel::gui::canvas {
namespace {

FrameInput pressed(Key key) {
    FrameInput in;
    in.events.push_back(KeyEvent{key, true, false, Modifiers::none()});
    return in;
}

DocumentTab tab_of() { return DocumentTab(DocId{1}, pages_of(4), ViewOptions{}); }

TEST(ToolKeys, LinkToolDeletesOrDropsTheSelectedLink) {
    DocumentTab tab = tab_of();
    tab.selected_link = PageLink{2, 5};
    link_tool_keys(pressed(Key::Delete), true, tab, tab.pending_edit);
    EXPECT_TRUE(tab.selected_link) << "a focused field keeps the key";
    EXPECT_FALSE(tab.pending_edit);
    link_tool_keys(pressed(Key::Backspace), false, tab, tab.pending_edit);
    EXPECT_FALSE(tab.selected_link);
    ASSERT_TRUE(tab.pending_edit);
    const auto* del = tab.pending_edit->get_if<engine::edits::DeleteLink>();
    ASSERT_TRUE(del);
    EXPECT_EQ(del->page, 2u);
    EXPECT_EQ(del->link.index, 5u);

    DocumentTab esc = tab_of();
    esc.selected_link = PageLink{0, 1};
    link_tool_keys(pressed(Key::Escape), false, esc, esc.pending_edit);
    EXPECT_FALSE(esc.selected_link);
    link_tool_keys(pressed(Key::Delete), false, esc, esc.pending_edit);
    EXPECT_FALSE(esc.pending_edit);
}

TEST(ToolKeys, DeleteSelectedFieldsOnceEach) {
    DocumentTab tab = tab_of();
    tab.field_selection.primary = FieldKey{"a", 0};
    tab.field_selection.others = {{"b", 0}, {"a", 1}, {"c", 0}, {"b", 1}};
    FrameInput in = pressed(Key::Delete);
    form_field_keys(in, false, tab, tab.pending_edit);
    ASSERT_TRUE(tab.pending_edit);
    const auto* batch = tab.pending_edit->get_if<engine::edits::Batch>();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->name, "Delete 3 fields");
    ASSERT_EQ(batch->edits.size(), 3u);
    EXPECT_EQ(batch->edits[2].get_if<engine::edits::DeleteField>()->name, "c");
    EXPECT_TRUE(tab.field_selection.empty());

    DocumentTab one = tab_of();
    one.field_selection.primary = FieldKey{"x", 0};
    one.field_selection.others = {{"x", 1}};
    const auto edit = delete_selected_fields_edit(one);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->get_if<engine::edits::DeleteField>()->name, "x");
    EXPECT_FALSE(delete_selected_fields_edit(one));

    DocumentTab typing = tab_of();
    typing.field_selection.primary = FieldKey{"a", 0};
    FrameInput backspace = pressed(Key::Backspace);
    form_field_keys(backspace, true, typing, typing.pending_edit);
    EXPECT_FALSE(typing.pending_edit) << "Backspace in a text field never deletes fields";
}

TEST(ToolKeys, EscapeCancelsAGestureThenClears) {
    DocumentTab tab = tab_of();
    tab.field_selection.primary = FieldKey{"new", 0};
    tab.saved_field_selection = FieldSelection{FieldKey{"a", 0}, {{"b", 0}}};
    tab.field_gesture = FieldGesture::Draw;
    FrameInput in = pressed(Key::Escape);
    form_field_keys(in, false, tab, tab.pending_edit);
    EXPECT_EQ(tab.field_selection, (FieldSelection{FieldKey{"a", 0}, {{"b", 0}}}));
    EXPECT_EQ(tab.field_gesture, std::nullopt);
    EXPECT_TRUE(tab.ignore_pointer_until_release);
    EXPECT_FALSE(tab.saved_field_selection);
    FrameInput again = pressed(Key::Escape);
    form_field_keys(again, false, tab, tab.pending_edit);
    EXPECT_TRUE(tab.field_selection.empty());
    FrameInput third = pressed(Key::Escape);
    form_field_keys(third, false, tab, tab.pending_edit);
    EXPECT_FALSE(tab.pending_edit);
}

// Form preparation: clicks on fields select them, Shift or Ctrl toggles, and the widget
// under the pointer is the one drawn last.
TEST(FieldSelection, ClicksSelectAndToggleTheFieldUnderThePointer) {
    DocumentTab tab = tab_of();
    FieldSelection& s = tab.field_selection;
    select_field(s, {"a", 0}, true);  // nothing selected yet: a toggle selects
    EXPECT_EQ(s.primary, (FieldKey{"a", 0}));
    select_field(s, {"b", 0}, true);
    select_field(s, {"c", 0}, true);
    EXPECT_EQ(s.others, (std::vector<FieldKey>{{"b", 0}, {"c", 0}}));
    select_field(s, {"b", 0}, true);  // dropped from the others
    EXPECT_EQ(s.others, (std::vector<FieldKey>{{"c", 0}}));
    select_field(s, {"a", 0}, true);  // the focused one dropped: the next takes its place
    EXPECT_EQ(s.primary, (FieldKey{"c", 0}));
    EXPECT_TRUE(s.others.empty());
    select_field(s, {"c", 0}, true);
    EXPECT_FALSE(s.primary);
    select_field(s, {"b", 0}, true);
    select_field(s, {"d", 0}, true);
    select_field(s, {"a", 0}, false);  // a plain click: that field alone
    EXPECT_EQ(s, (FieldSelection{FieldKey{"a", 0}, {}}));

    std::vector<PageGeometry> pages(1);
    pages[0].page_box = {0, 0, 100, 200};
    pages[0].size = {100, 200};
    const DrawnPage drawn{Rect{{0, 0}, {100, 200}}, 100, 200, 0};
    std::vector<engine::FormField> fields(2);
    fields[0].name = "under";
    fields[1].name = "form.over";
    forms::FieldWidget low, high, elsewhere;
    low.page = high.page = 0;
    elsewhere.page = 1;
    low.rect = {10, 150, 50, 170};
    high.rect = {30, 140, 60, 165};
    elsewhere.rect = low.rect;
    fields[0].widgets = {low};
    fields[1].widgets = {elsewhere, high};
    EXPECT_EQ(field_widget_at(fields, 0, pages, drawn, {15, 40}), (FieldWidgetHit{"under", 0}));
    EXPECT_EQ(field_widget_at(fields, 0, pages, drawn, {40, 45}), (FieldWidgetHit{"form.over", 1}));
    EXPECT_FALSE(field_widget_at(fields, 0, pages, drawn, {90, 10}));

    tab.field_selection = FieldSelection{FieldKey{"form.over", 1}, {}};
    const std::vector<FieldBox> boxes = field_boxes(fields, tab, 0, pages, drawn);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].label, "over");
    EXPECT_TRUE(boxes[1].focused);
    EXPECT_FALSE(boxes[0].focused || boxes[0].selected);

    // The key names one widget: a field's other widget on the page is not marked.
    fields[1].widgets = {high, high};
    const std::vector<FieldBox> two = field_boxes(fields, tab, 0, pages, drawn);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_FALSE(two[1].focused || two[1].selected);
    EXPECT_TRUE(two[2].focused);
}

}  // namespace
}  // namespace zantorel::gui::canvas
