// What the user does in the Combine Files view, as one action a frame applied to the
// state after drawing: selecting, moving, removing, sorting, expanding, previewing and
// the grid's page operations, each changing action behind one undo step. The page plan
// turns page operations back into rows: it splits a file where its pages part and
// merges rows of one file that meet again, after every action.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/gui/combine/state.hpp"

namespace zantorel::gui::combine {

struct ClickRow {
    std::size_t index = 0;
    bool shift = false;
    bool command = false;
};
struct SelectAll {};
struct MoveFocus {
    bool forward = true;
    std::size_t step = 1;
    bool extend = false;
};
struct MoveUp {};
struct MoveDown {};
struct RemoveSelected {};
struct Remove {
    std::uint64_t id = 0;
};
struct Preview {
    std::uint64_t id = 0;
};
struct PreviewFocused {};
struct PreviewPage {
    std::uint64_t id = 0;
    std::uint64_t position = 0;
};
struct Expand {
    std::uint64_t id = 0;
    bool expand = true;
};
struct ExpandAll {
    bool expand = true;
};
struct ClickPage {
    std::uint64_t id = 0;
    std::uint64_t position = 0;
    bool shift = false;
    bool command = false;
};
// Pages dragged to place `to` of the whole list's plan items; `revision` is the list
// revision when the drag began.
struct DropPages {
    std::uint64_t revision = 0;
    std::size_t to = 0;
    std::uint64_t id = 0;
    std::uint64_t position = 0;
};
struct RemovePages {
    std::optional<PagePosition> single;
};
struct MoveRows {
    std::size_t from = 0;
    std::size_t to = 0;
};
struct DropRows {
    std::uint64_t id = 0;
    std::uint64_t revision = 0;
    std::size_t to = 0;
};
struct SortBy {
    SortKey column = SortKey::Name;
};
struct Unlock {
    float x = 0, y = 0;
    std::optional<std::size_t> index;
};

using CombineAction = std::variant<ClickRow, SelectAll, MoveFocus, MoveUp, MoveDown, RemoveSelected, Remove, Preview,
                                   PreviewFocused, PreviewPage, Expand, ExpandAll, ClickPage, DropPages, RemovePages,
                                   MoveRows, DropRows, SortBy, Unlock>;

void apply_combine_action(CombineState& state, const CombineAction& action);

// --- undo steps --------------------------------------------------------------------------

CombineSnapshot take_snapshot(const CombineState& state);
// Pushes a snapshot of now and drops the pending one.
void push_combine_undo(CombineState& state);
// Raises the revision, keeps at most 100 steps and empties redo.
void push_combine_snapshot(CombineState& state, CombineSnapshot snapshot);

enum class HistoryStep : std::uint8_t { Undo, Redo };
// One step back or forward; nothing while a drag lasts or when the stack is empty.
// True when the list changed.
bool step_combine_history(CombineState& state, HistoryStep step);

// --- sorting, expanding, the prompt --------------------------------------------------------

// A stable sort by the column; equal keys by name ascending, rows without a time after
// every row with one in both directions. The column and direction are kept.
void sort_combine_files(CombineState& state, SortKey column, SortDirection direction);

inline constexpr std::uint64_t kMinExpandablePages = 2;
inline constexpr std::uint64_t kMaxExpandablePages = 2000;
// Readable, and its Pages text selects 2 to 2000 pages.
bool qualifies_for_expanding(CombineFile& row);

// Opens the unlock prompt for the rows (nothing for none), replacing one that is open.
void open_unlock_prompt(CombineState& state, std::vector<std::uint64_t> ids, float x, float y);

// --- the page plan ---------------------------------------------------------------------------

// A row as the plan reads it: its taken pages when it is readable and its selection
// valid and not empty; otherwise none, and the row moves only as a whole.
struct PageSegment {
    std::optional<std::vector<std::uint64_t>> pages;
    std::uint64_t id = 0;
    std::uint64_t source_key = 0;
    friend bool operator==(const PageSegment&, const PageSegment&) = default;
};
// A page of a row with pages, or a whole row.
struct PlanItem {
    std::uint64_t source_key = 0;
    std::uint64_t id = 0;
    std::optional<std::uint64_t> position;  // none: the whole row
    std::uint64_t page = 0;
};
// Segments and the next row id after any new rows they need.
struct PagePlan {
    std::vector<PageSegment> segments;
    std::uint64_t next_id = 0;
};

std::vector<PageSegment> page_segments(const CombineState& state);
std::vector<PlanItem> plan_items(const std::vector<PageSegment>& segments);
PagePlan build_plan(const std::vector<PlanItem>& items, const std::vector<PageSegment>& segments,
                    std::uint64_t next_id);
// Each none when the plan would not change.
std::optional<PagePlan> move_pages(const std::vector<PageSegment>& segments, const std::set<PagePosition>& moved,
                                   std::size_t to, std::uint64_t next_id);
std::optional<PagePlan> remove_pages(const std::vector<PageSegment>& segments, const std::set<PagePosition>& removed,
                                     std::uint64_t next_id);
// Rebuilds the rows in the plan's order.
void apply_page_plan(CombineState& state, const PagePlan& plan);
// "1-3, 6" for pages 0, 1, 2, 5; empty for every page in order; falling runs read 6-4.
std::string page_list_text(const std::vector<std::uint64_t>& pages, std::uint64_t page_count);
// Merges rows of one source that meet and splits none; pushes no undo step.
void normalise_rows(CombineState& state);

// --- what other parts ask of the list ---------------------------------------------------------

// Rows that go into the combined file: all but those that can't be read.
std::vector<const CombineFile*> combinable_rows(const CombineState& state);
// The positions (from 0) of the rows whose id is in the set, in row order.
std::vector<std::size_t> positions_of(const CombineState& state, const std::set<std::uint64_t>& ids);

}  // namespace zantorel::gui::combine
