// The view's actions over the rows, their undo steps, the sort and the page plan.
#include <gtest/gtest.h>

#include "zantorel/gui/combine/actions.hpp"
#include "zantorel/gui/combine/adding.hpp"

namespace zantorel::gui::combine {
namespace {

using Ids = std::set<std::uint64_t>;
using Pages = std::vector<std::uint64_t>;

CombineFile file_row(std::uint64_t id, std::string name, std::uint64_t pages, std::string range = {}) {
    CombineFile r;
    r.id = r.source_key = id;
    r.name = std::move(name);
    r.range.page_count = pages;
    r.range.page_range = std::move(range);
    return r;
}

CombineState listed(std::vector<CombineFile> rows) {
    CombineState s;
    s.open = s.active = true;
    s.rows = std::move(rows);
    for (const CombineFile& r : s.rows) s.next_id = std::max(s.next_id, r.id + 1);
    return s;
}

std::vector<std::string> names(const CombineState& s) {
    std::vector<std::string> out;
    for (const CombineFile& r : s.rows) out.push_back(r.name);
    return out;
}

std::vector<std::pair<std::string, std::string>> rows_and_ranges(const CombineState& s) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const CombineFile& r : s.rows) out.emplace_back(r.name, r.range.page_range);
    return out;
}

CombineState five() {
    return listed({file_row(0, "a", 1), file_row(1, "b", 1), file_row(2, "c", 1), file_row(3, "d", 1), file_row(4, "e", 1)});
}

TEST(CombineActions, ClicksBuildTheSelection) {
    CombineState s = five();
    apply_combine_action(s, ClickRow{2, true, false});  // shift without an anchor: the row alone
    EXPECT_EQ(s.selected, (Ids{2}));
    apply_combine_action(s, ClickRow{0, false, false});
    apply_combine_action(s, ClickRow{1, true, false});
    EXPECT_EQ(s.selected, (Ids{0, 1}));
    apply_combine_action(s, ClickRow{3, false, true});  // command adds and moves the anchor
    apply_combine_action(s, ClickRow{4, true, true});   // shift and command add a range
    EXPECT_EQ(s.selected, (Ids{0, 1, 3, 4}));
    EXPECT_EQ(s.anchor, 3u);
    EXPECT_EQ(s.focus, 4u);
    apply_combine_action(s, ClickRow{9, false, false});  // past the end
    EXPECT_EQ(s.selected, (Ids{0, 1, 3, 4}));
    EXPECT_TRUE(s.undo.empty());
}

TEST(CombineActions, FocusMovesByGridLines) {
    CombineState s;
    for (std::uint64_t i = 0; i < 10; ++i) s.rows.push_back(file_row(i, "f" + std::to_string(i), 1));
    const auto from = [&](std::uint64_t at, bool forward) {
        s.focus = at;
        apply_combine_action(s, MoveFocus{forward, 4, false});
        return *s.focus;
    };
    EXPECT_EQ(from(8, true), 8u);  // on the last line
    EXPECT_EQ(from(5, true), 9u);
    EXPECT_EQ(from(2, false), 2u);
    EXPECT_EQ(from(6, false), 2u);
    EXPECT_EQ(s.scroll_to_row, 2u);
    s.focus.reset();
    apply_combine_action(s, MoveFocus{false, 1, false});
    EXPECT_EQ(s.focus, 9u);
}

TEST(CombineActions, MovingRemovingAndTheirUndoSteps) {
    CombineState s = five();
    s.selected = {0, 1};
    apply_combine_action(s, MoveUp{});
    EXPECT_TRUE(s.undo.empty());  // nothing to move
    s.selected = {1, 3};
    apply_combine_action(s, MoveUp{});
    EXPECT_EQ(names(s), (std::vector<std::string>{"b", "a", "d", "c", "e"}));
    apply_combine_action(s, MoveDown{});
    EXPECT_EQ(names(s), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(s.undo.size(), 2u);
    EXPECT_EQ(s.revision, 2u);

    s.selected = {4};
    apply_combine_action(s, RemoveSelected{});
    EXPECT_EQ(s.selected, (Ids{3}));  // the new last row
    EXPECT_EQ(s.focus, 3u);
    apply_combine_action(s, Remove{0});
    EXPECT_EQ(names(s), (std::vector<std::string>{"b", "c", "d"}));

    EXPECT_TRUE(step_combine_history(s, HistoryStep::Undo));
    EXPECT_EQ(names(s), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(step_combine_history(s, HistoryStep::Redo));
    EXPECT_EQ(names(s), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(s.undo.size(), 4u);
    EXPECT_TRUE(s.redo.empty());
    s.drag = CombineDrag{1, s.revision};
    EXPECT_FALSE(step_combine_history(s, HistoryStep::Undo));  // not while a drag lasts
}

TEST(CombineActions, TheHistoryKeepsAHundredStepsAndANewStepEmptiesRedo) {
    CombineState s = five();
    CombineState empty;
    const std::uint64_t before = empty.revision;
    EXPECT_FALSE(step_combine_history(empty, HistoryStep::Undo));
    EXPECT_EQ(empty.revision, before);
    for (int i = 0; i < 101; ++i) push_combine_undo(s);
    EXPECT_EQ(s.undo.size(), kUndoLimit);
    step_combine_history(s, HistoryStep::Undo);
    EXPECT_EQ(s.redo.size(), 1u);
    push_combine_undo(s);
    EXPECT_TRUE(s.redo.empty());
}

TEST(CombineActions, DropsBegunBeforeAChangeAreIgnored) {
    CombineState s = five();
    apply_combine_action(s, DropRows{0, s.revision + 1, 5});
    EXPECT_EQ(names(s).front(), "a");
    apply_combine_action(s, DropRows{0, s.revision, 5});
    EXPECT_EQ(names(s), (std::vector<std::string>{"b", "c", "d", "e", "a"}));
    apply_combine_action(s, MoveRows{4, 0});
    EXPECT_EQ(names(s).front(), "a");
    const std::size_t steps = s.undo.size();
    apply_combine_action(s, MoveRows{0, 0});
    EXPECT_EQ(s.undo.size(), steps);
}

TEST(CombineSort, TogglesAndKeepsRowsWithoutATimeLast) {
    CombineState s = listed({file_row(0, "file10", 3), file_row(1, "file2", 1), file_row(2, "File1", 2)});
    const auto at = [](int seconds) { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds)); };
    s.rows[0].modified = at(50);
    s.rows[2].modified = at(10);
    apply_combine_action(s, SortBy{SortKey::Name});
    EXPECT_EQ(names(s), (std::vector<std::string>{"File1", "file2", "file10"}));
    apply_combine_action(s, SortBy{SortKey::Name});
    EXPECT_EQ(s.sort_direction, SortDirection::Descending);
    EXPECT_EQ(names(s), (std::vector<std::string>{"file10", "file2", "File1"}));
    apply_combine_action(s, SortBy{SortKey::Modified});
    EXPECT_EQ(s.sort_direction, SortDirection::Ascending);
    EXPECT_EQ(names(s), (std::vector<std::string>{"File1", "file10", "file2"}));
    apply_combine_action(s, SortBy{SortKey::Modified});
    EXPECT_EQ(names(s), (std::vector<std::string>{"file10", "File1", "file2"}));
    apply_combine_action(s, SortBy{SortKey::Pages});
    EXPECT_EQ(names(s), (std::vector<std::string>{"file2", "File1", "file10"}));
    s.rows[1].warnings = {"Protected"};
    s.rows[2].status = "Can't be read: x";
    apply_combine_action(s, SortBy{SortKey::Warnings});
    EXPECT_EQ(names(s), (std::vector<std::string>{"file10", "File1", "file2"}));
}

TEST(CombineActions, OnlyReadableFilesOfTwoTo2000PagesExpand) {
    CombineState s = listed({file_row(0, "one", 1), file_row(1, "two", 2), file_row(2, "big", 2001),
                             file_row(3, "max", 2000), file_row(4, "cut", 50, "3-5"), file_row(5, "bad", 50, "60"),
                             file_row(6, "locked", 10)});
    s.rows[6].lock = InputLock::NeedsPassword;
    s.rows[6].status = "Password-protected";
    apply_combine_action(s, ExpandAll{true});
    EXPECT_EQ(s.expanded, (Ids{1, 3, 4}));
    s.focus = 4;
    apply_combine_action(s, Expand{4, false});
    EXPECT_EQ(s.expanded, (Ids{1, 3}));
    EXPECT_EQ(s.scroll_to_row, 4u);
}

TEST(CombineActions, UnlockOpensThePromptForTheRightRows) {
    CombineState s = five();
    s.selected = {1, 3};
    apply_combine_action(s, Unlock{5, 6, 3});
    ASSERT_TRUE(s.unlock_prompt);
    EXPECT_EQ(s.unlock_prompt->ids, (std::vector<std::uint64_t>{1, 3}));
    apply_combine_action(s, Unlock{0, 0, 4});  // an unselected row alone, selected now
    EXPECT_EQ(s.unlock_prompt->ids, (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(s.selected, (Ids{4}));
    s.unlock_prompt.reset();
    s.selected.clear();
    apply_combine_action(s, Unlock{0, 0, std::nullopt});
    EXPECT_FALSE(s.unlock_prompt);
}

TEST(PagePlan, DraggingAPageSplitsAndDraggingItBackMerges) {
    CombineState s = listed({file_row(0, "a.pdf", 5), file_row(1, "b.pdf", 3)});
    // Page 2 of a.pdf between pages 1 and 2 of b.pdf: plan items a1..a5 b1 b2 b3, target 6.
    apply_combine_action(s, DropPages{s.revision, 6, 0, 1});
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(rows_and_ranges(s), (Rows{{"a.pdf", "1, 3-5"}, {"b.pdf", "1"}, {"a.pdf", "2"}, {"b.pdf", "2-3"}}));
    EXPECT_EQ(s.rows[2].id, 2u);  // new rows take new ids
    EXPECT_EQ(s.rows[3].id, 3u);
    EXPECT_EQ(s.rows[2].source_key, 0u);
    EXPECT_EQ(s.undo.size(), 1u);
    // Back before a.pdf's page 3: items a1 a3 a4 a5 b1 a2 b2 b3, target 1.
    apply_combine_action(s, DropPages{s.revision, 1, 2, 0});
    EXPECT_EQ(rows_and_ranges(s), (Rows{{"a.pdf", ""}, {"b.pdf", ""}}));
    const std::size_t steps = s.undo.size();
    apply_combine_action(s, DropPages{s.revision, 1, 0, 1});  // onto its own place
    EXPECT_EQ(s.undo.size(), steps);
}

TEST(PagePlan, RemovingPagesAndRowsThatNeverSplit) {
    CombineState s = listed({file_row(0, "a.pdf", 5), file_row(1, "b.pdf", 3), file_row(2, "c.pdf", 4, "9")});
    s.selected_pages = {{1, 0}, {1, 1}, {1, 2}};
    apply_combine_action(s, RemoveSelected{});
    EXPECT_EQ(names(s), (std::vector<std::string>{"a.pdf", "c.pdf"}));  // every page of b.pdf: its row goes
    EXPECT_EQ(s.rows[1].range.page_range, "9");  // a selection with a message stays whole
    // Pages moved into falling order read as a falling run.
    apply_combine_action(s, DropPages{s.revision, 2, 0, 4});
    apply_combine_action(s, DropPages{s.revision, 3, 0, 4});
    EXPECT_EQ(s.rows[0].range.page_range, "1-2, 5-3");
}

TEST(PagePlan, PageListTexts) {
    EXPECT_EQ(page_list_text({0, 1, 2, 5}, 8), "1-3, 6");
    EXPECT_EQ(page_list_text({0, 1, 2}, 3), "");
    EXPECT_EQ(page_list_text({5, 4, 3}, 8), "6-4");
    EXPECT_EQ(page_list_text({1, 1}, 3), "2, 2");
}

TEST(CombineAdding, RowsGetTheirOwnIdsAndOneUndoStepPerAdd) {
    CombineState s;
    const auto source = [](std::string name, std::size_t size) {
        PreparedSource p{{std::nullopt, std::move(name), std::nullopt, {}, std::nullopt},
                         base::SharedBytes(base::ByteVec(size, 'x')), InputCheck{}};
        p.check->page_count = 1;
        return p;
    };
    std::vector<PreparedSource> first;
    first.push_back(source("same.pdf", 30));
    first.push_back(source("same.pdf", 30));
    add_prepared_sources(s, std::move(first));
    EXPECT_TRUE(s.open && s.active);
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_NE(s.rows[0].source_key, s.rows[1].source_key);
    // While sorted by size new rows take their place in the order.
    sort_combine_files(s, SortKey::Size, SortDirection::Ascending);
    std::vector<PreparedSource> second;
    second.push_back(source("small.pdf", 10));
    PreparedSource refused = source("locked.pdf", 5);
    refused.check = std::unexpected(CheckFailure{});
    second.push_back(std::move(refused));
    EXPECT_EQ(add_prepared_sources(s, std::move(second)), (std::vector<std::string>{"locked.pdf"}));
    EXPECT_EQ(names(s), (std::vector<std::string>{"small.pdf", "same.pdf", "same.pdf"}));
    EXPECT_EQ(s.rows[0].id, 2u);
    step_combine_history(s, HistoryStep::Undo);
    EXPECT_EQ(s.rows.size(), 2u);

    // Closing starts again from id 0 with a higher revision.
    const CombineState fresh = closed_state(s);
    EXPECT_EQ(fresh.revision, s.revision + 1);
    EXPECT_EQ(fresh.next_id, 0u);
    EXPECT_FALSE(fresh.open);
}

TEST(CombineRun, LeavesOutUnreadableRowsAndCountsSources) {
    CombineState s = listed({file_row(0, "Report.PDF", 5, " "), file_row(1, "notes.final", 3, "1-2"),
                             file_row(2, "damaged.pdf", 0), file_row(3, "Report.PDF", 5)});
    s.rows[2].status = "Can't be read: x";
    s.rows[3].source_key = 0;
    s.rows[1].lock = InputLock::NeedsPassword;
    s.rows[1].status = "Password-protected";
    auto run = combine_run_inputs(s);
    ASSERT_TRUE(run);
    ASSERT_EQ(run->inputs.size(), 3u);
    EXPECT_EQ(run->inputs[0].name, "Report");
    EXPECT_EQ(run->inputs[0].pages, std::nullopt);
    EXPECT_EQ(run->inputs[1].name, "notes.final");
    EXPECT_EQ(run->inputs[1].pages, "1-2");
    EXPECT_EQ(run->keys, (std::vector<std::uint64_t>{0, 1, 0}));
    EXPECT_EQ(run->sources, 2u);
    CombineState only_bad = listed({file_row(0, "x.pdf", 0)});
    only_bad.rows[0].status = "Can't be read: x";
    EXPECT_FALSE(combine_run_inputs(only_bad));
}

}  // namespace
}  // namespace zantorel::gui::combine
