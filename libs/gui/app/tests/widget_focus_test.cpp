// An annotation asked into focus by its page and place in Annots (the "comment" start
// option, the measurement list) that is a form field's widget selects that field on the
// canvas; a comment's place leaves the field selection alone.
#include <gtest/gtest.h>

#include "edits_fixture.hpp"
#include "widget_form_fixture.hpp"
#include "zantorel/gui/app/control/start_options.hpp"
#include "zantorel/gui/app/hosts/comment_panels.hpp"
#include "zantorel/gui/app/hosts/widget_focus.hpp"

namespace zantorel::gui::app {
namespace {

struct WidgetFocus : testing::EditsTest {
    engine::DocId id;
    void SetUp() override { id = open("form.pdf", engine::testing::widgets_among_comments_form()); }
    canvas::DocumentTab& tab_of(engine::DocId doc) {
        for (canvas::DocumentTab& t : app.tabs)
            if (t.doc_id == doc) return t;
        throw std::logic_error("no tab");
    }
    // The frame's two steps over the tabs' focus requests, in the frame's order.
    void frame() {
        take_widget_focus_requests(app, h.ui());
        take_comment_panel_requests(app);
    }
    std::vector<canvas::FieldKey> selected(engine::DocId doc) { return tab_of(doc).field_selection.keys(); }
};

TEST_F(WidgetFocus, AFocusedWidgetSelectsItsFieldAndACommentLeavesTheSelection) {
    const struct {
        const char* place;  // the "comment" option's PAGE:INDEX, from 1
        std::vector<canvas::FieldKey> selected;
    } cases[] = {
        {"1:2", {{"a", 0}}},  // field and widget in one object
        {"1:4", {{"b", 0}}},  // a kid of "b"
        {"1:1", {{"b", 0}}},  // the note: the field selection stays
        {"1:3", {{"b", 0}}},  // a widget with no object of its own can't be asked for by key
        {"1:9", {{"b", 0}}},  // past the end of Annots
        {"2:1", {{"b", 1}}},  // the other kid, on the second page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        ASSERT_TRUE(apply_start_options(app, "comment", c.place));
        frame();
        EXPECT_FALSE(tab_of(id).annotation_focus) << "taken once";
        EXPECT_EQ(selected(id), c.selected);
    }
    // The note asked for is the comments' selection, as before.
    ASSERT_TRUE(apply_start_options(app, "comment", "1:1"));
    frame();
    ASSERT_TRUE(tab_of(id).comments.selection);
    EXPECT_EQ(tab_of(id).comments.selection->page, 0u);
    EXPECT_EQ(tab_of(id).comments.selection->id, 9u);
}

TEST_F(WidgetFocus, ABackgroundTabsWidgetIsSelectedOnceItsTabIsActive) {
    canvas::select_field(tab_of(id).field_selection, canvas::FieldKey{"a", 0}, false);
    tab_of(id).annotation_focus = std::pair<std::size_t, std::size_t>{1, 0};  // "b"'s second widget
    const engine::DocId other = open("other.pdf", engine::testing::widgets_among_comments_form());
    ASSERT_EQ(app.tabs[*app.active_tab].doc_id, other);
    frame();
    EXPECT_FALSE(tab_of(id).annotation_focus);
    EXPECT_EQ(selected(id), (std::vector<canvas::FieldKey>{{"a", 0}})) << "not while in the background";
    EXPECT_TRUE(selected(other).empty());
    for (std::size_t i = 0; i < app.tabs.size(); ++i)
        if (app.tabs[i].doc_id == id) app.active_tab = i;
    frame();
    EXPECT_EQ(selected(id), (std::vector<canvas::FieldKey>{{"b", 1}}));
    frame();
    EXPECT_EQ(selected(id), (std::vector<canvas::FieldKey>{{"b", 1}})) << "asked for once";
}

}  // namespace
}  // namespace zantorel::gui::app
