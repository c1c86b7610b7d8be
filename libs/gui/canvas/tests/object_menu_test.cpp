// The page area's context menu: which section shows, its rows with their enabled states,
// and what each item asks for.
#include <gtest/gtest.h>

#include <tuple>

#include "fakes.hpp"
#include "zantorel/gui/canvas/object_menu.hpp"

namespace zantorel::gui::canvas {
namespace {

DocumentTab tab_of() { return DocumentTab(DocId{1}, pages_of(4), ViewOptions{}); }

// The rows as "label" for items (with "(off)" when disabled) and "-" for separators.
std::vector<std::string> shown(const std::vector<ObjectMenuRow>& rows) {
    std::vector<std::string> out;
    for (const ObjectMenuRow& r : rows)
        out.push_back(!r.item ? std::string("-") : std::string(r.label) + (r.enabled ? "" : " (off)"));
    return out;
}

TEST(ObjectMenu, TheSectionFollowsTheModeAndWhatIsSelected) {
    struct Case {
        bool form_preparation, focused, link;
        ObjectMenuSection section;
    };
    for (const Case& c : {Case{true, true, true, ObjectMenuSection::FormField},
                          Case{true, false, true, ObjectMenuSection::Link},
                          Case{false, true, true, ObjectMenuSection::Link},
                          Case{false, true, false, ObjectMenuSection::ImageAndComments},
                          Case{true, false, false, ObjectMenuSection::ImageAndComments}}) {
        DocumentTab tab = tab_of();
        if (c.focused) tab.field_selection.primary = FieldKey{"name", 0};
        if (c.link) tab.link_target = PageLink{0, 3};
        EXPECT_EQ(object_menu_section({c.form_preparation, true, false}, tab), c.section)
            << c.form_preparation << c.focused << c.link;
    }
}

TEST(ObjectMenu, RowsOfEachSectionWithTheirEnabledStates) {
    DocumentTab tab = tab_of();
    tab.field_selection.primary = FieldKey{"name", 0};
    const ObjectMenuFacts editable{true, true, false};
    const ObjectMenuFacts locked{true, false, false};
    EXPECT_EQ(shown(object_menu_rows(ObjectMenuSection::FormField, editable, tab, std::nullopt)),
              (std::vector<std::string>{"Properties\u2026", "Duplicate\u2026", "-", "Delete"}));
    tab.field_selection.others = {{"name", 1}};
    EXPECT_EQ(shown(object_menu_rows(ObjectMenuSection::FormField, editable, tab, std::nullopt)).back(),
              "Delete selected fields")
        << "another widget is selected, also one of the same field";
    tab.field_selection.others.push_back({"street", 0});
    EXPECT_EQ(shown(object_menu_rows(ObjectMenuSection::FormField, locked, tab, std::nullopt)),
              (std::vector<std::string>{"Properties\u2026", "Duplicate\u2026 (off)", "-",
                                        "Delete selected fields (off)"}));
    EXPECT_EQ(shown(object_menu_rows(ObjectMenuSection::Link, locked, tab, std::nullopt)),
              (std::vector<std::string>{"Properties\u2026", "Delete (off)", "-", "Remove all links (off)"}));
    // The separator after the picture's items closes nothing while the comment items are
    // not there; a selected comment hides the picture's items.
    EXPECT_EQ(shown(object_menu_rows(ObjectMenuSection::ImageAndComments, locked, tab, 2)),
              (std::vector<std::string>{"Copy Image", "Copy Image in Original Format"}));
    EXPECT_TRUE(object_menu_rows(ObjectMenuSection::ImageAndComments, {false, true, true}, tab, 2).empty());
    EXPECT_TRUE(object_menu_rows(ObjectMenuSection::ImageAndComments, editable, tab, std::nullopt).empty());
}

TEST(ObjectMenu, LinkItemsQueueTheirEditsAndDropTheLink) {
    DocumentTab tab = tab_of();
    tab.link_target = PageLink{2, 7};
    ObjectMenuRequests out;
    choose_object_menu_item(ObjectMenuItem::LinkProperties, tab, tab.pending_edit, std::nullopt, out);
    EXPECT_EQ(out.link_properties, (PageLink{2, 7}));
    EXPECT_FALSE(tab.pending_edit);

    tab.selected_link = PageLink{2, 7};
    choose_object_menu_item(ObjectMenuItem::DeleteLink, tab, tab.pending_edit, std::nullopt, out);
    ASSERT_TRUE(tab.pending_edit);
    const auto* del = tab.pending_edit->get_if<engine::edits::DeleteLink>();
    ASSERT_TRUE(del);
    EXPECT_EQ(del->page, 2u);
    EXPECT_EQ(del->link.index, 7u);
    EXPECT_EQ(tab.pending_edit->label().text, "Delete link");
    EXPECT_FALSE(tab.link_target);
    EXPECT_FALSE(tab.selected_link) << "the link armed for Delete goes too";

    tab.link_target = PageLink{0, 1};
    choose_object_menu_item(ObjectMenuItem::RemoveAllLinks, tab, tab.pending_edit, std::nullopt, out);
    const auto* all = tab.pending_edit->get_if<engine::edits::RemoveAllLinks>();
    ASSERT_TRUE(all);
    EXPECT_FALSE(all->pages) << "every page";
    EXPECT_EQ(tab.pending_edit->label().text, "Remove all links");
    EXPECT_FALSE(tab.link_target);
    EXPECT_FALSE(out.request);
    EXPECT_FALSE(out.field);
}

TEST(ObjectMenu, FieldItemsAskForPropertiesTheDuplicateDialogOrOneDeletionPerField) {
    DocumentTab tab = tab_of();
    tab.field_selection.primary = FieldKey{"address", 0};
    tab.field_selection.others = {{"address", 1}, {"city", 0}};  // a second widget of the focused field
    ObjectMenuRequests out;
    choose_object_menu_item(ObjectMenuItem::FieldProperties, tab, tab.pending_edit, std::nullopt, out);
    ASSERT_TRUE(out.field);
    EXPECT_TRUE(std::holds_alternative<FieldMenuRequest::OpenProperties>(out.field->value));
    choose_object_menu_item(ObjectMenuItem::DuplicateField, tab, tab.pending_edit, std::nullopt, out);
    EXPECT_EQ(std::get<FieldMenuRequest::Duplicate>(out.field->value).field, "address");

    choose_object_menu_item(ObjectMenuItem::DeleteFields, tab, tab.pending_edit, std::nullopt, out);
    ASSERT_TRUE(tab.pending_edit);
    const auto* batch = tab.pending_edit->get_if<engine::edits::Batch>();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->name, "Delete 2 fields");
    EXPECT_EQ(batch->edits.size(), 2u);
    EXPECT_TRUE(tab.field_selection.empty());

    DocumentTab one = tab_of();
    one.field_selection.primary = FieldKey{"address", 0};
    one.field_selection.others = {{"address", 1}};
    choose_object_menu_item(ObjectMenuItem::DeleteFields, one, one.pending_edit, std::nullopt, out);
    ASSERT_TRUE(one.pending_edit);
    ASSERT_TRUE(one.pending_edit->get_if<engine::edits::DeleteField>());
    EXPECT_EQ(one.pending_edit->label().text, "Delete field");
}

TEST(ObjectMenu, ImageItemsAskForTheAnchoredPicture) {
    DocumentTab tab = tab_of();
    tab.menu_anchor = MenuAnchor{3, 20, 30};
    ObjectMenuRequests out;
    choose_object_menu_item(ObjectMenuItem::CopyImage, tab, tab.pending_edit, 1, out);
    ASSERT_TRUE(out.request);
    EXPECT_EQ(std::get<PageViewRequest::CopyImage>(out.request->value), (PageViewRequest::CopyImage{{3, 1}}));
    choose_object_menu_item(ObjectMenuItem::CopyImageAsStored, tab, tab.pending_edit, 1, out);
    EXPECT_EQ(std::get<PageViewRequest::CopyImageAsStored>(out.request->value),
              (PageViewRequest::CopyImageAsStored{{3, 1}}));
}

// The selected added item, while it is not dragged (the host gives no target then), is
// arranged in the Edit mode of a document that can change; otherwise the menu goes on
// to the other sections.
TEST(ObjectMenu, ArrangeItemsMoveTheSelectedAddedItemToTheBackOrFront) {
    struct Case {
        bool content_editing, can_modify, target, link;
        ObjectMenuSection section;
    };
    for (const Case& c : {Case{true, true, true, true, ObjectMenuSection::Arrange},
                          Case{true, false, true, true, ObjectMenuSection::Link},
                          Case{true, true, false, false, ObjectMenuSection::ImageAndComments},
                          Case{false, true, true, false, ObjectMenuSection::ImageAndComments}}) {
        DocumentTab tab = tab_of();
        if (c.link) tab.link_target = PageLink{0, 3};
        ObjectMenuFacts facts{false, c.can_modify, false, c.content_editing};
        if (c.target) facts.arrange = ArrangeTarget{1, 2};
        EXPECT_EQ(object_menu_section(facts, tab), c.section) << c.content_editing << c.can_modify << c.target;
    }
    DocumentTab tab = tab_of();
    ObjectMenuFacts facts{false, true, false, true, ArrangeTarget{1, 2}};
    EXPECT_EQ(shown(object_menu_rows(ObjectMenuSection::Arrange, facts, tab, 4)),
              (std::vector<std::string>{"Send to Back", "Bring to Front"}))
        << "nothing else, not even the picture under the menu";
    for (const auto& [item, to_back, label] : {std::tuple{ObjectMenuItem::SendToBack, true, "Send to Back"},
                                               std::tuple{ObjectMenuItem::BringToFront, false, "Bring to Front"}}) {
        ObjectMenuRequests out;
        choose_object_menu_item(item, tab, tab.pending_edit, std::nullopt, out, facts.arrange);
        ASSERT_TRUE(out.request);
        const auto& edit = std::get<engine::Edit>(out.request->value);
        const auto* arrange = edit.get_if<engine::edits::ArrangeAddedItem>();
        ASSERT_TRUE(arrange);
        EXPECT_EQ(arrange->page, 1u);
        EXPECT_EQ(arrange->item, 2u);
        EXPECT_EQ(arrange->to_back, to_back);
        EXPECT_EQ(edit.label().text, label);
        EXPECT_FALSE(tab.pending_edit) << "the page view takes the request";
    }
}

}  // namespace
}  // namespace zantorel::gui::canvas
