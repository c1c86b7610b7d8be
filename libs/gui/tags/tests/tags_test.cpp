// The Tags page's logic and the page drawn headless: the edits of a working copy, the
// rows a search or folding leave, the neighbours of a move, the cache, selection from
// outside, and what the page shows and hands back.
#include <gtest/gtest.h>

#include <imgui.h>

#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/tags/views.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui::tags {
namespace {

using engine::TagProperty;

TagRow tag(std::uint32_t number, std::string type, std::uint64_t depth, std::optional<std::uint32_t> parent,
           std::optional<std::string> title = std::nullopt) {
    TagRow row;
    row.id = {number, 0};
    row.type = std::move(type);
    row.depth = depth;
    if (parent) row.parent = cos::ObjectId{*parent, 0};
    row.title = std::move(title);
    return row;
}

// Document (1) > Sect (2) > [P (3), Figure "Logo" (4) > Caption (5)], then H1 (6) at the top.
TagList sample() {
    TagList tags{tag(1, "Document", 0, std::nullopt), tag(2, "Sect", 1, 1),          tag(3, "P", 2, 2),
                 tag(4, "Figure", 2, 2, "Logo"),      tag(5, "Caption", 3, 4),       tag(6, "H1", 0, std::nullopt)};
    tags[3].alt = "A red fox";
    tags[3].page_index = 1;
    return tags;
}

const engine::edits::SetTagProperties& single(const engine::Edit& edit) {
    return std::get<engine::edits::SetTagProperties>(edit.value());
}

TEST(TagWorkingCopy, EditsOfTheChangedProperties) {
    const TagRow figure = sample()[3];
    TagWorkingCopy copy = TagWorkingCopy::from_tag(figure);
    EXPECT_EQ(copy, (TagWorkingCopy{"Figure", "Logo", "", "A red fox", ""}));
    EXPECT_FALSE(pending_tag_edit(copy, figure));

    copy.title = "Brand";
    auto edit = pending_tag_edit(copy, figure);
    ASSERT_TRUE(edit);
    EXPECT_EQ(single(*edit).property, TagProperty::Title);
    EXPECT_EQ(single(*edit).value, std::optional<std::string>("Brand"));

    copy.lang = "en-GB";
    edit = pending_tag_edit(copy, figure);
    ASSERT_TRUE(edit);
    const auto& batch = std::get<engine::edits::Batch>(edit->value());
    EXPECT_EQ(batch.name, "Change tag properties");
    ASSERT_EQ(batch.edits.size(), 2u);
    EXPECT_EQ(single(batch.edits[0]).property, TagProperty::Title) << "in property order";
    EXPECT_EQ(single(batch.edits[1]).property, TagProperty::Language);

    TagWorkingCopy cleared = TagWorkingCopy::from_tag(figure);
    cleared.alt.clear();
    edit = pending_tag_edit(cleared, figure);
    ASSERT_TRUE(edit);
    EXPECT_EQ(single(*edit).property, TagProperty::AlternateText);
    EXPECT_FALSE(single(*edit).value) << "an emptied text removes the key";
    cleared = TagWorkingCopy::from_tag(figure);
    cleared.actual_text = "  ";
    EXPECT_TRUE(pending_tag_edit(cleared, figure)) << "spaces are a value";
}

TEST(TagRows, FoldingAndSearch) {
    const TagList tags = sample();
    auto numbers = [&](const std::vector<std::size_t>& rows) {
        std::vector<std::uint32_t> out;
        for (std::size_t i : rows) out.push_back(tags[i].id.number);
        return out;
    };
    EXPECT_EQ(numbers(shown_rows(tags, "", {})), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(numbers(shown_rows(tags, "", IdSet{{2, 0}})), (std::vector<std::uint32_t>{1, 2, 6}))
        << "a folded tag stays, its deeper followers go";
    EXPECT_EQ(numbers(shown_rows(tags, "", IdSet{{4, 0}})), (std::vector<std::uint32_t>{1, 2, 3, 4, 6}));
    EXPECT_EQ(numbers(shown_rows(tags, "fig", IdSet{{2, 0}})), (std::vector<std::uint32_t>{1, 2, 4}))
        << "a match with its ancestors; folding is ignored while searching";
    EXPECT_EQ(numbers(shown_rows(tags, "capt", {})), (std::vector<std::uint32_t>{1, 2, 4, 5}));
    EXPECT_EQ(numbers(shown_rows(tags, "logo", {})), (std::vector<std::uint32_t>{1, 2, 4})) << "titles are searched";
    EXPECT_TRUE(shown_rows(tags, "fox", {}).empty()) << "alternate text is not searched";

    // Parent links in a loop end the climb.
    TagList loop{tag(1, "Div", 1, 2), tag(2, "Div", 1, 1)};
    EXPECT_EQ(shown_rows(loop, "div", {}).size(), 2u);
}

TEST(TagRows, LabelsParentsAndNeighbours) {
    const TagList tags = sample();
    EXPECT_EQ(row_label(tags[3]), "Logo \u00b7 4");
    TagRow untitled = tags[2];
    untitled.title = "";
    EXPECT_EQ(row_label(untitled), "P \u00b7 3");
    EXPECT_EQ(parents_of(tags), (IdSet{{1, 0}, {2, 0}, {4, 0}}));

    const Neighbours p = neighbours(tags, {3, 0});
    EXPECT_FALSE(p.previous);
    EXPECT_EQ(p.next, std::optional<cos::ObjectId>(cos::ObjectId{4, 0}));
    const Neighbours figure = neighbours(tags, {4, 0});
    EXPECT_EQ(figure.previous, std::optional<cos::ObjectId>(cos::ObjectId{3, 0}));
    EXPECT_FALSE(figure.next);
    const Neighbours top = neighbours(tags, {1, 0});
    EXPECT_FALSE(top.previous || top.next) << "children of the root don't move from here";
}

TEST(StructureTreeCache, ListsAgainOnlyForAnotherDocumentOrRevision) {
    StructureTreeCache cache;
    int listed = 0;
    auto list = [&] {
        ++listed;
        return sample();
    };
    const auto first = cache.get(engine::DocId{1}, 5, list);
    const auto again = cache.get(engine::DocId{1}, 5, list);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(first.get(), again.get());
    cache.get(engine::DocId{1}, 6, list);
    cache.get(engine::DocId{2}, 6, list);
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(first->size(), 6u) << "an older reference keeps its list";
}

TEST(TagsPanelState, SelectingFromOutside) {
    const TagList tags = sample();
    TagsPanelState state;
    state.search = "p";
    state.collapsed.insert({2, 0});
    EXPECT_FALSE(state.select_tag(engine::DocId{1}, tags, {99, 0}));
    EXPECT_EQ(state.search, "p") << "a refused selection changes nothing";
    ASSERT_TRUE(state.select_tag(engine::DocId{1}, tags, {4, 0}));
    EXPECT_TRUE(state.search.empty());
    EXPECT_TRUE(state.collapsed.empty());
    EXPECT_EQ(state.working_copy.title, "Logo");

    state.working_copy.title = "Changed";
    EXPECT_FALSE(state.select_tag(engine::DocId{1}, tags, {3, 0})) << "unsaved changes hold the selection";
    EXPECT_FALSE(state.select_tag(engine::DocId{1}, tags, {4, 0})) << "also for the selected tag";
    EXPECT_EQ(state.selected, std::optional<cos::ObjectId>(cos::ObjectId{4, 0}));
}

struct Page {
    testing::Harness h;
    TagList tags = sample();
    TagsPanelState state;
    bool editable = true;
    TagsPanelOutput out;
    Page() { set_access_output(h.ui(), true); }
    void draw(Context& ui) {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(400, 800));
        ImGui::Begin("tags");
        TagsPanelOutput o = tags_panel_ui(ui, ThemePalette{}, engine::DocId{1}, tags, state, editable);
        if (o.go_to_page) out.go_to_page = o.go_to_page;
        if (o.edit) out.edit = std::move(o.edit);
        ImGui::End();
    }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) h.frame([&](Context& ui) { draw(ui); });
    }
    const WidgetDescription* node(std::string_view label) {
        return testing::node_labelled(h.ui(), label);
    }
    bool click(std::string_view label) {
        frames();
        const std::optional<Vec2> at = testing::centre_of_label(h.ui(), label);
        if (!at) return false;
        h.click(*at);
        h.frames_until_idle([&](Context& ui) { draw(ui); });
        frames();
        return true;
    }
};

TEST(TagsPage, EmptyListShowsOnlyItsMessage) {
    Page page;
    page.tags.clear();
    page.frames();
    EXPECT_TRUE(page.node("This document has no editable structure tags."));
    EXPECT_FALSE(page.node("Find a tag"));
}

TEST(TagsPage, SelectingEditingAndMoving) {
    Page page;
    page.frames();
    EXPECT_EQ(page.state.selected, std::optional<cos::ObjectId>(cos::ObjectId{1, 0})) << "the first tag is selected";
    EXPECT_TRUE(page.node("6 tags"));
    ASSERT_TRUE(page.click("Logo \u00b7 4"));
    EXPECT_EQ(page.out.go_to_page, std::optional<std::uint64_t>(1));
    EXPECT_TRUE(page.node("4 0 R"));
    ASSERT_TRUE(page.node("Save tag properties"));
    EXPECT_FALSE(page.node("Save tag properties")->enabled) << "nothing to save yet";
    EXPECT_FALSE(page.node("Revert changes")->enabled);
    EXPECT_TRUE(page.node("Move tag earlier")->enabled);
    EXPECT_FALSE(page.node("Move tag later")->enabled) << "the last child of its parent";

    ASSERT_TRUE(page.click("Move tag earlier"));
    ASSERT_TRUE(page.out.edit);
    const auto& move = std::get<engine::edits::MoveTag>(page.out.edit->value());
    EXPECT_EQ(move.tag, (cos::ObjectId{4, 0}));
    EXPECT_EQ(move.sibling, (cos::ObjectId{3, 0}));
    EXPECT_FALSE(move.after);
    page.out = {};

    page.state.working_copy.tag_type.clear();
    page.frames();
    EXPECT_FALSE(page.node("Save tag properties")->enabled) << "an empty type is never sent";
    EXPECT_TRUE(page.node("Revert changes")->enabled);
    EXPECT_FALSE(page.node("Move tag earlier")->enabled) << "no moves with unsaved changes";
    EXPECT_FALSE(page.node("P \u00b7 3")->enabled) << "other rows wait";
    ASSERT_TRUE(page.click("Revert changes"));
    EXPECT_EQ(page.state.working_copy.tag_type, "Figure");

    page.state.working_copy.title = "Brand";
    page.frames();
    ASSERT_TRUE(page.click("Save tag properties"));
    ASSERT_TRUE(page.out.edit);
    EXPECT_EQ(single(*page.out.edit).value, std::optional<std::string>("Brand"));
}

TEST(TagsPage, ReadOnlyDocumentStillReverts) {
    Page page;
    page.editable = false;
    page.frames();
    page.state.working_copy.title = "Changed";
    page.frames();
    EXPECT_FALSE(page.node("Save tag properties")->enabled);
    EXPECT_FALSE(page.node("Move tag later")->enabled);
    EXPECT_TRUE(page.node("Revert changes")->enabled);
}

}  // namespace
}  // namespace zantorel::gui::tags
