#include "zantorel/gui/combine/actions.hpp"

#include <algorithm>
#include <map>

#include "zantorel/gui/combine/inputs.hpp"

namespace zantorel::gui::combine {

namespace {

// --- undo steps ---------------------------------------------------------------------------

void restore(CombineState& state, CombineSnapshot snapshot) {
    state.rows = std::move(snapshot.rows);
    state.selected = std::move(snapshot.selected);
    state.sort_column = snapshot.sort_column;
    state.sort_direction = snapshot.sort_direction;
}

// --- selection ------------------------------------------------------------------------------

std::set<std::uint64_t> ids_between(const CombineState& state, std::size_t a, std::size_t b) {
    if (a > b) std::swap(a, b);
    std::set<std::uint64_t> ids;
    for (std::size_t i = a; i <= b && i < state.rows.size(); ++i) ids.insert(state.rows[i].id);
    return ids;
}

void click_row(CombineState& state, const ClickRow& a) {
    if (a.index >= state.rows.size()) return;
    const std::uint64_t id = state.rows[a.index].id;
    if (a.shift) {
        std::size_t from = a.index;
        if (state.anchor)
            if (auto p = state.position(*state.anchor)) from = *p;
        std::set<std::uint64_t> range = ids_between(state, from, a.index);
        if (a.command) state.selected.insert(range.begin(), range.end());
        else state.selected = std::move(range);
    } else if (a.command) {
        if (!state.selected.erase(id)) state.selected.insert(id);
        state.anchor = id;
    } else {
        state.selected = {id};
        state.anchor = id;
    }
    state.focus = id;
}

// The target of one move of s positions over `count` items from `at`.
std::size_t step_target(std::size_t at, std::size_t count, std::size_t s, bool forward) {
    const std::size_t last = count - 1;
    if (forward) {
        if (at >= s * (last / s)) return at;
        return std::min(last, at + s);
    }
    return at >= s ? at - s : at;
}

void move_focus(CombineState& state, const MoveFocus& a) {
    const std::size_t n = state.rows.size();
    if (n == 0) return;
    const std::size_t s = std::max<std::size_t>(a.step, 1);
    std::optional<std::size_t> at = state.focus ? state.position(*state.focus) : std::nullopt;
    std::size_t target = 0;
    if (!at) {
        target = a.forward ? 0 : n - 1;
    } else if (s >= 2 && state.grid_cells.size() > n) {
        // Over the grid's items: from the focus row's last item forwards, its first backwards.
        const std::vector<std::size_t>& cells = state.grid_cells;
        std::optional<std::size_t> item;
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (cells[i] == *at) {
                if (!item || a.forward) item = i;
                if (!a.forward) break;
            }
        if (!item) target = *at;
        else target = std::min(cells[step_target(*item, cells.size(), s, a.forward)], n - 1);
    } else {
        target = step_target(*at, n, s, a.forward);
    }
    const std::uint64_t id = state.rows[target].id;
    if (a.extend) {
        std::size_t from = target;
        if (state.anchor)
            if (auto p = state.position(*state.anchor)) from = *p;
        state.selected = ids_between(state, from, target);
    } else {
        state.selected = {id};
        state.anchor = id;
    }
    state.focus = id;
    state.scroll_to_row = id;
}

// --- moving and removing rows -----------------------------------------------------------------

bool selected_at(const CombineState& state, std::size_t i) { return state.selected.contains(state.rows[i].id); }

void move_up(CombineState& state) {
    bool possible = false;
    bool unselected_before = false;
    for (std::size_t i = 0; i < state.rows.size(); ++i) {
        if (!selected_at(state, i)) unselected_before = true;
        else if (unselected_before) possible = true;
    }
    if (!possible) return;
    push_combine_undo(state);
    for (std::size_t i = 1; i < state.rows.size(); ++i)
        if (selected_at(state, i) && !selected_at(state, i - 1)) std::swap(state.rows[i], state.rows[i - 1]);
    state.sort_direction = SortDirection::None;
}

void move_down(CombineState& state) {
    bool possible = false;
    bool unselected_after = false;
    for (std::size_t i = state.rows.size(); i-- > 0;) {
        if (!selected_at(state, i)) unselected_after = true;
        else if (unselected_after) possible = true;
    }
    if (!possible) return;
    push_combine_undo(state);
    for (std::size_t i = state.rows.size(); i-- > 1;)
        if (selected_at(state, i - 1) && !selected_at(state, i)) std::swap(state.rows[i], state.rows[i - 1]);
    state.sort_direction = SortDirection::None;
}

void remove_pages_action(CombineState& state, const RemovePages& a);

void remove_selected(CombineState& state) {
    if (state.selected.empty()) {
        if (!state.selected_pages.empty()) remove_pages_action(state, RemovePages{});
        return;
    }
    push_combine_undo(state);
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < state.rows.size() && !first; ++i)
        if (selected_at(state, i)) first = i;
    std::erase_if(state.rows, [&](const CombineFile& r) { return state.selected.contains(r.id); });
    state.selected.clear();
    state.anchor.reset();
    state.focus.reset();
    if (state.rows.empty()) return;
    const std::uint64_t id = state.rows[std::min(first.value_or(0), state.rows.size() - 1)].id;
    state.selected = {id};
    state.anchor = id;
    state.focus = id;
}

void remove_row(CombineState& state, std::uint64_t id) {
    if (!state.row(id)) return;
    push_combine_undo(state);
    std::erase_if(state.rows, [&](const CombineFile& r) { return r.id == id; });
    state.selected.erase(id);
    if (state.anchor == id) state.anchor.reset();
    if (state.focus == id) state.focus.reset();
}

// Moves the rows with these ids (in their list order) to place t.
void move_rows_to(CombineState& state, const std::set<std::uint64_t>& moved, std::size_t t) {
    t = std::min(t, state.rows.size());
    std::vector<CombineFile> taken, rest;
    std::size_t before = 0;
    for (std::size_t i = 0; i < state.rows.size(); ++i) {
        if (moved.contains(state.rows[i].id)) {
            if (i < t) ++before;
            taken.push_back(state.rows[i]);
        } else {
            rest.push_back(state.rows[i]);
        }
    }
    const std::size_t at = std::min(t - before, rest.size());
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(at), taken.begin(), taken.end());
    bool same = true;
    for (std::size_t i = 0; i < rest.size(); ++i) same = same && rest[i].id == state.rows[i].id;
    if (same) return;
    push_combine_undo(state);
    state.rows = std::move(rest);
    state.selected = moved;
    state.sort_direction = SortDirection::None;
}

void move_rows(CombineState& state, const MoveRows& a) {
    if (a.from >= state.rows.size() || a.to >= state.rows.size()) return;
    const std::uint64_t id = state.rows[a.from].id;
    const std::set<std::uint64_t> moved = state.selected.contains(id) ? state.selected : std::set<std::uint64_t>{id};
    if (moved.contains(state.rows[a.to].id)) return;
    move_rows_to(state, moved, a.from < a.to ? a.to + 1 : a.to);
}

void drop_rows(CombineState& state, const DropRows& a) {
    if (a.revision != state.revision || !state.row(a.id)) return;
    const std::set<std::uint64_t> moved =
        state.selected.contains(a.id) ? state.selected : std::set<std::uint64_t>{a.id};
    move_rows_to(state, moved, a.to);
}

// --- preview and expanding ------------------------------------------------------------------------

void open_preview(CombineState& state, std::uint64_t id, std::uint64_t position) {
    if (!state.row(id)) return;
    state.preview = CombinePreview{id, position};
}

void preview_focused(CombineState& state) {
    std::optional<std::uint64_t> id;
    if (state.focus && state.selected.contains(*state.focus)) id = state.focus;
    for (std::size_t i = 0; i < state.rows.size() && !id; ++i)
        if (selected_at(state, i)) id = state.rows[i].id;
    std::optional<PagePosition> candidate;
    if (state.focused_card && state.selected_pages.contains(*state.focused_card)) candidate = state.focused_card;
    if (!candidate)
        for (const CombineFile& r : state.rows) {
            for (const PagePosition& p : state.selected_pages)
                if (p.first == r.id) {
                    candidate = p;
                    break;
                }
            if (candidate) break;
        }
    if (!id && candidate) id = candidate->first;
    if (!id) return;
    CombineFile* row = state.row(*id);
    if (!row || !row->readable()) return;
    auto pages = row->range.page_list();
    if (!pages || pages->empty()) return;
    const std::uint64_t position = candidate && candidate->first == *id ? candidate->second : 0;
    state.preview = CombinePreview{*id, position};
}

void expand(CombineState& state, const Expand& a) {
    CombineFile* row = state.row(a.id);
    if (a.expand) {
        if (row && qualifies_for_expanding(*row)) state.expanded.insert(a.id);
        return;
    }
    state.expanded.erase(a.id);
    state.scroll_to_row = a.id;
}

void expand_all(CombineState& state, bool expand) {
    if (!expand) {
        state.expanded.clear();
        state.scroll_to_row = state.focus;
        return;
    }
    state.expanded.clear();
    for (CombineFile& r : state.rows)
        if (qualifies_for_expanding(r)) state.expanded.insert(r.id);
}

// --- page actions -----------------------------------------------------------------------------------

// Every page card of the expanded rows, in row order and position order.
std::vector<PagePosition> expanded_cards(CombineState& state) {
    std::vector<PagePosition> cards;
    for (CombineFile& r : state.rows) {
        if (!state.expanded.contains(r.id)) continue;
        auto pages = r.range.pages();
        if (!pages) continue;
        for (std::uint64_t k = 0; k < pages->count; ++k) cards.emplace_back(r.id, k);
    }
    return cards;
}

void click_page(CombineState& state, const ClickPage& a) {
    const PagePosition pair{a.id, a.position};
    state.selected.clear();
    state.focus = a.id;
    if (a.shift && state.page_anchor) {
        const std::vector<PagePosition> cards = expanded_cards(state);
        const auto anchor = std::find(cards.begin(), cards.end(), *state.page_anchor);
        const auto clicked = std::find(cards.begin(), cards.end(), pair);
        if (anchor != cards.end() && clicked != cards.end()) {
            auto [lo, hi] = std::minmax(anchor, clicked);
            std::set<PagePosition> range(lo, hi + 1);
            if (a.command) state.selected_pages.insert(range.begin(), range.end());
            else state.selected_pages = std::move(range);
            return;
        }
    }
    if (a.command) {
        if (!state.selected_pages.erase(pair)) state.selected_pages.insert(pair);
    } else {
        state.selected_pages = {pair};
    }
    state.page_anchor = pair;
}

void take_page_plan(CombineState& state, const PagePlan& plan) {
    push_combine_undo(state);
    apply_page_plan(state, plan);
    state.selected_pages.clear();
    state.page_anchor.reset();
    state.sort_direction = SortDirection::None;
}

void drop_pages(CombineState& state, const DropPages& a) {
    if (a.revision != state.revision) return;
    const PagePosition dragged{a.id, a.position};
    const std::set<PagePosition> moved =
        state.selected_pages.contains(dragged) ? state.selected_pages : std::set<PagePosition>{dragged};
    if (auto plan = move_pages(page_segments(state), moved, a.to, state.next_id)) take_page_plan(state, *plan);
}

void remove_pages_action(CombineState& state, const RemovePages& a) {
    const std::set<PagePosition> removed = a.single ? std::set<PagePosition>{*a.single} : state.selected_pages;
    if (removed.empty()) return;
    if (auto plan = remove_pages(page_segments(state), removed, state.next_id)) take_page_plan(state, *plan);
}

void sort_by(CombineState& state, SortKey column) {
    push_combine_undo(state);
    const SortDirection direction =
        column == state.sort_column && state.sort_direction == SortDirection::Ascending ? SortDirection::Descending
                                                                                         : SortDirection::Ascending;
    sort_combine_files(state, column, direction);
}

void unlock(CombineState& state, const Unlock& a) {
    std::vector<std::uint64_t> ids;
    const auto selected_in_order = [&] {
        for (const CombineFile& r : state.rows)
            if (state.selected.contains(r.id)) ids.push_back(r.id);
    };
    if (a.index && *a.index < state.rows.size()) {
        const std::uint64_t id = state.rows[*a.index].id;
        if (state.selected.contains(id)) {
            selected_in_order();
        } else {
            ids.push_back(id);
            state.selected = {id};
            state.anchor = id;
            state.focus = id;
        }
    } else if (!a.index) {
        selected_in_order();
    }
    open_unlock_prompt(state, std::move(ids), a.x, a.y);
}

struct Apply {
    CombineState& state;
    void operator()(const ClickRow& a) const { click_row(state, a); }
    void operator()(const SelectAll&) const {
        for (const CombineFile& r : state.rows) state.selected.insert(r.id);
    }
    void operator()(const MoveFocus& a) const { move_focus(state, a); }
    void operator()(const MoveUp&) const { move_up(state); }
    void operator()(const MoveDown&) const { move_down(state); }
    void operator()(const RemoveSelected&) const { remove_selected(state); }
    void operator()(const Remove& a) const { remove_row(state, a.id); }
    void operator()(const Preview& a) const { open_preview(state, a.id, 0); }
    void operator()(const PreviewFocused&) const { preview_focused(state); }
    void operator()(const PreviewPage& a) const { open_preview(state, a.id, a.position); }
    void operator()(const Expand& a) const { expand(state, a); }
    void operator()(const ExpandAll& a) const { expand_all(state, a.expand); }
    void operator()(const ClickPage& a) const { click_page(state, a); }
    void operator()(const DropPages& a) const { drop_pages(state, a); }
    void operator()(const RemovePages& a) const { remove_pages_action(state, a); }
    void operator()(const MoveRows& a) const { move_rows(state, a); }
    void operator()(const DropRows& a) const { drop_rows(state, a); }
    void operator()(const SortBy& a) const { sort_by(state, a.column); }
    void operator()(const Unlock& a) const { unlock(state, a); }
};

bool page_action(const CombineAction& action) {
    return std::holds_alternative<ClickPage>(action) || std::holds_alternative<DropPages>(action) ||
           std::holds_alternative<RemovePages>(action);
}

// --- sorting ----------------------------------------------------------------------------------------------

int problem_grade(CombineFile& row) {
    if (row.status || !row.range.pages()) return 0;
    return row.warnings.empty() ? 2 : 1;
}

}  // namespace

void apply_combine_action(CombineState& state, const CombineAction& action) {
    if (std::holds_alternative<ClickRow>(action) || std::holds_alternative<SelectAll>(action) ||
        std::holds_alternative<MoveFocus>(action))
        state.selected_pages.clear();
    std::visit(Apply{state}, action);
    if (page_action(action)) return;
    if (!state.selected.empty()) {
        state.selected_pages.clear();
        state.page_anchor.reset();
    }
    normalise_rows(state);
}

CombineSnapshot take_snapshot(const CombineState& state) {
    return CombineSnapshot{state.rows, state.selected, state.sort_column, state.sort_direction};
}

void push_combine_undo(CombineState& state) {
    push_combine_snapshot(state, take_snapshot(state));
    state.pending_snapshot.reset();
}

void push_combine_snapshot(CombineState& state, CombineSnapshot snapshot) {
    ++state.revision;
    state.undo.push_back(std::move(snapshot));
    while (state.undo.size() > kUndoLimit) state.undo.pop_front();
    state.redo.clear();
}

bool step_combine_history(CombineState& state, HistoryStep step) {
    if (state.drag) return false;
    CombineSnapshot taken;
    if (step == HistoryStep::Undo) {
        if (state.undo.empty()) return false;
        taken = std::move(state.undo.back());
        state.undo.pop_back();
        state.redo.push_back(take_snapshot(state));
    } else {
        if (state.redo.empty()) return false;
        taken = std::move(state.redo.back());
        state.redo.pop_back();
        state.undo.push_back(take_snapshot(state));
    }
    restore(state, std::move(taken));
    state.expanded_pages.clear();
    state.expanded_page_count = 0;
    state.pending_snapshot.reset();
    ++state.revision;
    return true;
}

void sort_combine_files(CombineState& state, SortKey column, SortDirection direction) {
    state.sort_column = column;
    state.sort_direction = direction;
    if (direction == SortDirection::None) return;
    const bool descending = direction == SortDirection::Descending;
    // Grades are read once: reading a Pages text fills its cache.
    std::map<std::uint64_t, int> grades;
    if (column == SortKey::Warnings)
        for (CombineFile& r : state.rows) grades[r.id] = problem_grade(r);
    const auto by_name = [](const CombineFile& a, const CombineFile& b) { return compare_natural(a.name, b.name) < 0; };
    // -1, 0 or 1 for a before, tied with or after b by the column alone.
    const auto key_order = [&](const CombineFile& a, const CombineFile& b) -> int {
        const auto three = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
        switch (column) {
            case SortKey::Name: {
                const auto c = compare_natural(a.name, b.name);
                return c < 0 ? -1 : (c > 0 ? 1 : 0);
            }
            case SortKey::Pages: return three(a.range.page_count, b.range.page_count);
            case SortKey::Size: return three(a.pdf_bytes.size(), b.pdf_bytes.size());
            case SortKey::Modified: return three(*a.modified, *b.modified);
            case SortKey::Warnings: return three(grades[a.id], grades[b.id]);
        }
        return 0;
    };
    std::stable_sort(state.rows.begin(), state.rows.end(), [&](const CombineFile& a, const CombineFile& b) {
        if (column == SortKey::Modified && (!a.modified || !b.modified)) {
            if (a.modified != b.modified) return a.modified.has_value();
            return by_name(a, b);
        }
        int order = key_order(a, b);
        if (descending) order = -order;
        if (order != 0) return order < 0;
        return by_name(a, b);
    });
}

bool qualifies_for_expanding(CombineFile& row) {
    if (!row.readable()) return false;
    const PageRangeResult pages = row.range.pages();
    return pages && pages->count >= kMinExpandablePages && pages->count <= kMaxExpandablePages;
}

void open_unlock_prompt(CombineState& state, std::vector<std::uint64_t> ids, float x, float y) {
    if (ids.empty()) return;
    UnlockPrompt prompt;
    prompt.ids = std::move(ids);
    prompt.x = x;
    prompt.y = y;
    state.unlock_prompt = std::move(prompt);
}

// --- the page plan ------------------------------------------------------------------------------------------

std::vector<PageSegment> page_segments(const CombineState& state) {
    std::vector<PageSegment> segments;
    for (const CombineFile& r : state.rows) {
        PageSegment segment{std::nullopt, r.id, r.source_key};
        if (r.readable())
            if (auto pages = r.range.page_list(); pages && !pages->empty()) segment.pages = std::move(*pages);
        segments.push_back(std::move(segment));
    }
    return segments;
}

std::vector<PlanItem> plan_items(const std::vector<PageSegment>& segments) {
    std::vector<PlanItem> items;
    for (const PageSegment& s : segments) {
        if (!s.pages) {
            items.push_back({s.source_key, s.id, std::nullopt, 0});
            continue;
        }
        for (std::size_t k = 0; k < s.pages->size(); ++k) items.push_back({s.source_key, s.id, k, (*s.pages)[k]});
    }
    return items;
}

PagePlan build_plan(const std::vector<PlanItem>& items, const std::vector<PageSegment>& segments,
                    std::uint64_t next_id) {
    (void)segments;
    PagePlan plan{{}, next_id};
    std::set<std::uint64_t> used;
    std::vector<const PlanItem*> run;
    const auto write_run = [&] {
        if (run.empty()) return;
        std::optional<std::uint64_t> id;
        for (const PlanItem* item : run)
            if (!used.contains(item->id)) {
                id = item->id;
                break;
            }
        if (!id) id = plan.next_id++;
        used.insert(*id);
        std::vector<std::uint64_t> pages;
        for (const PlanItem* item : run) pages.push_back(item->page);
        plan.segments.push_back({std::move(pages), *id, run.front()->source_key});
        run.clear();
    };
    for (const PlanItem& item : items) {
        if (!item.position) {
            write_run();
            plan.segments.push_back({std::nullopt, item.id, item.source_key});
            used.insert(item.id);
            continue;
        }
        if (!run.empty() && run.front()->source_key != item.source_key) write_run();
        run.push_back(&item);
    }
    write_run();
    return plan;
}

std::optional<PagePlan> move_pages(const std::vector<PageSegment>& segments, const std::set<PagePosition>& moved,
                                   std::size_t to, std::uint64_t next_id) {
    std::vector<PlanItem> items = plan_items(segments);
    const std::size_t target = std::min(to, items.size());
    std::size_t t = target;
    std::vector<PlanItem> taken, rest;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PlanItem& item = items[i];
        if (item.position && moved.contains({item.id, *item.position})) {
            if (i < target) --t;
            taken.push_back(item);
        } else {
            rest.push_back(item);
        }
    }
    if (taken.empty()) return std::nullopt;
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(std::min(t, rest.size())), taken.begin(), taken.end());
    PagePlan plan = build_plan(rest, segments, next_id);
    if (plan.segments == segments) return std::nullopt;
    return plan;
}

std::optional<PagePlan> remove_pages(const std::vector<PageSegment>& segments, const std::set<PagePosition>& removed,
                                     std::uint64_t next_id) {
    std::vector<PlanItem> items = plan_items(segments);
    std::erase_if(items, [&](const PlanItem& item) { return item.position && removed.contains({item.id, *item.position}); });
    PagePlan plan = build_plan(items, segments, next_id);
    if (plan.segments == segments) return std::nullopt;
    return plan;
}

void apply_page_plan(CombineState& state, const PagePlan& plan) {
    std::vector<CombineFile> rows;
    std::set<std::uint64_t> expanded;
    for (const PageSegment& segment : plan.segments) {
        const CombineFile* base = state.row(segment.id);
        if (!base)
            for (const CombineFile& r : state.rows)
                if (r.source_key == segment.source_key) {
                    base = &r;
                    break;
                }
        if (!base) continue;
        CombineFile row = *base;
        row.id = segment.id;
        row.source_key = segment.source_key;
        if (segment.pages) {
            auto had = base->range.page_list();
            if (!had || *had != *segment.pages) {
                row.range.page_range = page_list_text(*segment.pages, row.range.page_count);
                row.range.page_range_cache.reset();
            }
        }
        for (std::uint64_t e : state.expanded)
            if (const CombineFile* old = state.row(e); old && old->source_key == row.source_key) expanded.insert(row.id);
        rows.push_back(std::move(row));
    }
    state.rows = std::move(rows);
    state.next_id = std::max(state.next_id, plan.next_id);
    state.expanded = std::move(expanded);
    std::erase_if(state.selected, [&](std::uint64_t id) { return !state.row(id); });
}

std::string page_list_text(const std::vector<std::uint64_t>& pages, std::uint64_t page_count) {
    bool every = pages.size() == page_count;
    for (std::size_t i = 0; every && i < pages.size(); ++i) every = pages[i] == i;
    if (every) return {};
    std::string out;
    std::size_t i = 0;
    while (i < pages.size()) {
        std::size_t j = i;
        // A run goes up by one, or down by one, from each page to the next.
        if (j + 1 < pages.size() && (pages[j + 1] == pages[j] + 1 || pages[j + 1] + 1 == pages[j])) {
            const bool up = pages[j + 1] == pages[j] + 1;
            while (j + 1 < pages.size() && (up ? pages[j + 1] == pages[j] + 1 : pages[j + 1] + 1 == pages[j])) ++j;
        }
        if (!out.empty()) out += ", ";
        out += std::to_string(pages[i] + 1);
        if (j > i) out += "-" + std::to_string(pages[j] + 1);
        i = j + 1;
    }
    return out;
}

void normalise_rows(CombineState& state) {
    std::map<std::uint64_t, int> per_key;
    bool shared = false;
    for (const CombineFile& r : state.rows) shared = shared || ++per_key[r.source_key] > 1;
    if (!shared) return;
    const std::vector<PageSegment> segments = page_segments(state);
    PagePlan plan = build_plan(plan_items(segments), segments, state.next_id);
    if (plan.segments != segments) apply_page_plan(state, plan);
}

std::vector<const CombineFile*> combinable_rows(const CombineState& state) {
    std::vector<const CombineFile*> out;
    for (const CombineFile& r : state.rows)
        if (!r.unreadable()) out.push_back(&r);
    return out;
}

std::vector<std::size_t> positions_of(const CombineState& state, const std::set<std::uint64_t>& ids) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < state.rows.size(); ++i)
        if (ids.contains(state.rows[i].id)) out.push_back(i);
    return out;
}

}  // namespace zantorel::gui::combine
