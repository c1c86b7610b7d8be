// The Combine Files view drawn headless: its cards, what a click and the Combine button
// answer, the blocker as the button's reason, the list's rows and the preview's steps.
#include <gtest/gtest.h>

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/combine/layout.hpp"
#include "zantorel/gui/combine/views.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui::combine {
namespace {

CombineFile letter_row(std::uint64_t id, std::string name, std::uint64_t pages) {
    CombineFile r;
    r.id = id;
    r.source_key = id;
    r.name = std::move(name);
    r.source_bytes = base::SharedBytes::copy_of("%PDF-1.7 " + std::to_string(id));
    r.pdf_bytes = r.source_bytes;
    r.range.page_count = pages;
    r.pages = std::make_shared<const std::vector<PageSize>>(pages, PageSize{612, 792});
    r.generation = id + 1;
    return r;
}

struct View {
    testing::Harness h;
    CombineState state;
    settings::CombineColumns columns;
    CombineViewInput input;
    CombineViewOutput out;

    View() {
        set_access_output(h.ui(), true);
        // No renders in these tests: the cards stay pending.
        state.thumbnails.set_pool_maker({});
    }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) {
            input.pages.clear();
            for (CombineFile& row : state.rows) input.pages.push_back(row.range.pages());
            input.blocker = combine_blocker(state.rows, input.pages);
            h.frame([&](Context& ui) {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(1440, 920));
                ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration);
                out = combine_view_ui(ui, state, columns, input);
                ImGui::End();
            });
        }
    }
    std::optional<Vec2> centre(std::string_view label) { return testing::centre_of_label(h.ui(), label); }
    // The primary button pressed at `from` and held while the pointer goes to `to` in eight steps.
    void press_and_move(Vec2 from, Vec2 to) {
        h.move_to(from);
        frames(1);
        h.button(from, true);
        frames(1);
        for (int i = 1; i <= 8; ++i) {
            h.move_to(from + (to - from) * (i / 8.0f));
            frames(1);
        }
    }
};

TEST(CombineViewFrame, EmptyStateThenCardsOnTheirCells) {
    View v;
    v.frames();
    EXPECT_TRUE(testing::node_labelled(v.h.ui(), "Add the files to combine"));
    EXPECT_TRUE(testing::node_labelled(v.h.ui(), "Combine"));
    EXPECT_FALSE(testing::node_labelled(v.h.ui(), "Combine")->enabled);
    v.state.rows = {letter_row(0, "a.pdf", 5), letter_row(1, "b.pdf", 3)};
    v.frames();
    const auto a = testing::labelled_places(v.h.ui());
    ASSERT_TRUE(a.contains("a.pdf") && a.contains("b.pdf"));
    const Rect ra = a.at("a.pdf"), rb = a.at("b.pdf");
    EXPECT_NEAR(ra.max.x - ra.min.x, 176, 0.5);
    EXPECT_NEAR(ra.max.y - ra.min.y, 254, 0.5);
    EXPECT_NEAR(rb.min.x - ra.min.x, 184, 0.5);
    EXPECT_TRUE(testing::node_labelled(v.h.ui(), "Combine")->enabled);
}

TEST(CombineViewFrame, EachUnlockPromptStartsWithItsPasswordHidden) {
    View v;
    v.state.rows = {letter_row(0, "a.pdf", 1), letter_row(1, "b.pdf", 1)};
    for (CombineFile& r : v.state.rows) r.lock = InputLock::NeedsPassword;
    v.state.unlock_prompt.emplace();
    v.state.unlock_prompt->ids = {0};
    v.frames();
    ASSERT_TRUE(testing::node_labelled(v.h.ui(), "Show password"));
    const auto eye = v.centre("Show password");
    ASSERT_TRUE(eye);
    v.h.click(*eye);
    v.frames();
    EXPECT_TRUE(testing::node_labelled(v.h.ui(), "Hide password")) << "shown for this prompt";
    // Cancelled; the next file's prompt starts hidden.
    v.state.unlock_prompt.emplace();
    v.state.unlock_prompt->ids = {1};
    v.frames();
    EXPECT_TRUE(testing::node_labelled(v.h.ui(), "Show password"));
    EXPECT_FALSE(testing::node_labelled(v.h.ui(), "Hide password"));
}

TEST(CombineViewFrame, ClickingACardSelectsItsRowAndCombinePressReports) {
    View v;
    v.state.rows = {letter_row(0, "a.pdf", 5), letter_row(1, "b.pdf", 3)};
    v.frames();
    const std::optional<Vec2> card = v.centre("b.pdf");
    ASSERT_TRUE(card);
    v.h.click(*card + Vec2{0, 40});
    CombineViewOutput seen;
    for (int i = 0; i < 4 && !seen.action; ++i) {
        v.frames(1);
        if (v.out.action) seen = v.out;
    }
    ASSERT_TRUE(seen.action);
    ASSERT_TRUE(std::holds_alternative<ClickRow>(*seen.action));
    EXPECT_EQ(std::get<ClickRow>(*seen.action).index, 1u);
    const std::optional<Vec2> combine = v.centre("Combine");
    ASSERT_TRUE(combine);
    v.h.click(*combine);
    bool pressed = false;
    for (int i = 0; i < 4 && !pressed; ++i) {
        v.frames(1);
        pressed = v.out.combine_pressed;
    }
    EXPECT_TRUE(pressed);
}

TEST(CombineViewFrame, APageCardDroppedAmongAnotherFilesPagesAsksToMoveIt) {
    View v;
    v.state.rows = {letter_row(0, "a.pdf", 5), letter_row(1, "b.pdf", 3)};
    v.state.expanded = {0, 1};
    v.frames();
    const std::optional<Vec2> from = v.centre("Page 2 \u00b7 a.pdf");
    const auto places = testing::labelled_places(v.h.ui());
    ASSERT_TRUE(from && places.contains("Page 1 \u00b7 b.pdf"));
    const Rect target = places.at("Page 1 \u00b7 b.pdf");
    v.h.button(*from, true);
    v.frames(1);
    std::optional<CombineAction> asked;
    for (int i = 1; i <= 10; ++i) {
        v.h.move_to(*from + (Vec2{target.max.x - 20, (target.min.y + target.max.y) / 2} - *from) * (i / 10.0f));
        v.frames(1);
    }
    v.h.button(Vec2{target.max.x - 20, (target.min.y + target.max.y) / 2}, false);
    for (int i = 0; i < 3 && !asked; ++i) {
        v.frames(1);
        asked = v.out.action;
    }
    ASSERT_TRUE(asked);
    ASSERT_TRUE(std::holds_alternative<DropPages>(*asked));
    const DropPages drop = std::get<DropPages>(*asked);
    EXPECT_EQ(drop.id, 0u);
    EXPECT_EQ(drop.position, 1u);
    EXPECT_EQ(drop.to, 6u);  // after b.pdf's first page
    apply_combine_action(v.state, drop);
    std::vector<std::string> ranges;
    for (const CombineFile& row : v.state.rows) ranges.push_back(row.name + " " + row.range.page_range);
    EXPECT_EQ(ranges, (std::vector<std::string>{"a.pdf 1, 3-5", "b.pdf 1", "a.pdf 2", "b.pdf 2-3"}));
}

TEST(CombineViewFrame, ABlockedCombineNeverReportsAPress) {
    View v;
    v.state.rows = {letter_row(0, "a.pdf", 5), letter_row(1, "b.pdf", 3)};
    v.state.rows[1].range.page_range = "9";
    v.frames();
    ASSERT_TRUE(v.input.blocker);
    EXPECT_TRUE(v.input.blocker->starts_with("Check the pages of b.pdf: "));
    const std::optional<Vec2> combine = v.centre("Combine");
    ASSERT_TRUE(combine);
    v.h.click(*combine);
    for (int i = 0; i < 4; ++i) {
        v.frames(1);
        EXPECT_FALSE(v.out.combine_pressed);
    }
}

TEST(CombineViewFrame, TheListShowsARowPerFileWithItsCount) {
    View v;
    v.input.view = settings::CombineView::List;
    v.state.rows = {letter_row(0, "a.pdf", 10), letter_row(1, "b.pdf", 3)};
    v.state.rows[0].range.page_range = "2-4";
    v.frames();
    EXPECT_TRUE(testing::node_labelled(v.h.ui(), "3 of 10"));
    EXPECT_TRUE(testing::node_labelled(v.h.ui(), "3 of 3"));
    for (std::string_view heading : {"File name", "Pages", "Size", "Modified", "Warnings"})
        EXPECT_TRUE(testing::node_labelled(v.h.ui(), heading)) << heading;
    v.state.rows[0].range.page_range = "abc";
    v.frames();
    EXPECT_TRUE(testing::node_labelled(v.h.ui(), "? of 10"));
    // A click on a heading asks to sort by its column.
    const std::optional<Vec2> heading = v.centre("Modified");
    ASSERT_TRUE(heading);
    v.h.click(*heading);
    std::optional<CombineAction> asked;
    for (int i = 0; i < 4 && !asked; ++i) {
        v.frames(1);
        asked = v.out.action;
    }
    ASSERT_TRUE(asked);
    ASSERT_TRUE(std::holds_alternative<SortBy>(*asked));
    EXPECT_EQ(std::get<SortBy>(*asked).column, SortKey::Modified);
}

// The rows' grips from the top, where the last frame drew them.
std::vector<Rect> grips(Context& ui) {
    std::vector<Rect> found;
    const AccessTree* tree = access_tree(ui);
    for (const auto& [id, node] : tree->nodes)
        if (node.label == "Drag to reorder") found.push_back(*tree->places.at(id).bounds);
    std::ranges::sort(found, {}, [](const Rect& r) { return r.min.y; });
    return found;
}

// A window of the top layer drawn in the last frame, by its name.
const ImGuiWindow* layer_drawn(const char* name) {
    const ImGuiWindow* w = ImGui::FindWindowByName(name);
    return w && w->Active ? w : nullptr;
}

TEST(CombineFileTable, AHandleDraggedOverARowShowsWhereItLandsAndMovesItThere) {
    enum class Edge { Top, Bottom, None };
    struct Case {
        std::size_t from, over;
        Edge edge;
        std::optional<std::size_t> moved_to;
    } cases[] = {{2, 0, Edge::Top, 0}, {0, 2, Edge::Bottom, 2}, {1, 1, Edge::None, std::nullopt}};
    for (const Case& c : cases) {
        View v;
        v.input.view = settings::CombineView::List;
        v.state.rows = {letter_row(0, "a.pdf", 5), letter_row(1, "b.pdf", 3), letter_row(2, "c.pdf", 1)};
        v.frames();
        const std::vector<Rect> at = grips(v.h.ui());
        ASSERT_EQ(at.size(), 3u);
        const Vec2 from = (at[c.from].min + at[c.from].max) * 0.5f;
        const Vec2 over = (at[c.over].min + at[c.over].max) * 0.5f + Vec2{0, c.from == c.over ? 6.0f : 0.0f};
        v.press_and_move(from, over);
        // The row's top edge lies 7 points above its grip; rows are 32 points high.
        const float top = at[c.over].min.y - 7;
        const ImGuiWindow* line = layer_drawn("combine-drop-line");
        if (c.edge == Edge::None) {
            EXPECT_EQ(line, nullptr) << c.from << " over " << c.over;
        } else {
            ASSERT_NE(line, nullptr) << c.from << " over " << c.over;
            EXPECT_NEAR(line->Pos.y + 1, c.edge == Edge::Top ? top : top + 32, 0.5f) << c.from << " over " << c.over;
        }
        v.h.button(over, false);
        std::optional<CombineAction> asked;
        for (int i = 0; i < 3 && !asked; ++i) {
            v.frames(1);
            asked = v.out.action;
        }
        if (!c.moved_to) {
            EXPECT_FALSE(asked && std::holds_alternative<MoveRows>(*asked)) << c.from << " onto itself";
            continue;
        }
        ASSERT_TRUE(asked && std::holds_alternative<MoveRows>(*asked)) << c.from << " over " << c.over;
        EXPECT_EQ(std::get<MoveRows>(*asked).from, c.from);
        EXPECT_EQ(std::get<MoveRows>(*asked).to, *c.moved_to);
    }
}

TEST(CombineTableColumns, ADraggedHeadingFollowsThePointerOnItsLayerAndMovesItsColumn) {
    using enum SortKey;
    struct Case {
        std::string_view target;
        float across;  // where over the target heading it is let go, 0 its left edge, 1 its right
        std::array<SortKey, 5> order;
    } cases[] = {{"File name", 0.75f, {Name, Size, Pages, Modified, Warnings}},
                 {"File name", 0.25f, {Size, Name, Pages, Modified, Warnings}},
                 {"Size", 0.95f, {Name, Pages, Size, Modified, Warnings}}};
    for (const Case& c : cases) {
        View v;
        v.input.view = settings::CombineView::List;
        v.state.rows = {letter_row(0, "a.pdf", 5)};
        v.frames();
        const auto places = testing::labelled_places(v.h.ui());
        const Rect size = places.at("Size"), target = places.at(std::string(c.target));
        const Vec2 from = (size.min + size.max) * 0.5f;
        const Vec2 to{target.min.x + (target.max.x - target.min.x) * c.across, (target.min.y + target.max.y) / 2};
        v.press_and_move(from, to);
        const ImGuiWindow* label = layer_drawn("combine-heading-drag");
        ASSERT_NE(label, nullptr) << c.target;
        // The toolkit puts windows on whole points.
        EXPECT_NEAR(label->Pos.x, to.x + 10, 1.0f);
        EXPECT_NEAR(label->Pos.y, to.y + 8, 1.0f);
        v.h.button(to, false);
        v.frames(2);
        EXPECT_EQ(layer_drawn("combine-heading-drag"), nullptr);
        EXPECT_EQ(v.columns.order, c.order) << c.target << " at " << c.across;
    }
}

TEST(CombineViewPreview, StepsThroughTheTakenPagesInWrittenOrder) {
    View v;
    v.state.rows = {letter_row(0, "a.pdf", 6), letter_row(1, "b.pdf", 3)};
    v.state.rows[0].range.page_range = "5, 2";
    v.state.preview = CombinePreview{0, 0};
    v.frames();
    EXPECT_EQ(v.state.preview.page, 4u);
    EXPECT_TRUE(testing::node_labelled(v.h.ui(), "Page 1 of 2"));
    v.h.press(Key::PageDown);
    v.frames();
    EXPECT_EQ(v.state.preview.page, 1u);
    v.h.press(Key::PageDown);  // on the last page: it stays
    v.frames();
    EXPECT_EQ(v.state.preview.position, 1u);
    // Shortening the text clamps the position to what is left.
    v.state.rows[0].range.page_range = "5";
    v.frames();
    EXPECT_EQ(v.state.preview.page, 4u);
    v.h.press(Key::Escape);
    v.frames();
    EXPECT_FALSE(v.state.preview.open());
}

}  // namespace
}  // namespace zantorel::gui::combine
