// Reading and changing a dock layout. Validation and panel listing run every frame and
// walk with explicit stacks up to the fixed bounds; every other walk is recursive and runs
// only on a layout that passed validation, which bounds its depth.
#pragma once

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "tavrin/ui/docking/types.hpp"

namespace tavrin::ui {

template <class P>
DockResult validate_layout_bounds(const Layout<P>& layout);

namespace detail {

template <class P>
std::optional<std::size_t> index_of(const std::vector<P>& panels, const P& panel) {
    auto it = std::find(panels.begin(), panels.end(), panel);
    if (it == panels.end()) return std::nullopt;
    return static_cast<std::size_t>(it - panels.begin());
}

template <class P>
std::optional<std::size_t> entry_index(const std::vector<StackEntry<P>>& entries, const P& panel) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const StackEntry<P>& e) { return e.panel == panel; });
    if (it == entries.end()) return std::nullopt;
    return static_cast<std::size_t>(it - entries.begin());
}

// The panels of a tab group or stack in order; empty for a split.
template <class P>
std::vector<P> group_panels(const Node<P>& node) {
    if (auto* tabs = node.as_tabs()) return tabs->panels;
    std::vector<P> out;
    if (auto* stack = node.as_stack())
        for (const auto& entry : stack->entries) out.push_back(entry.panel);
    return out;
}

// Adds the panels of a subtree in walk order, taking at most `max_nodes` nodes and
// collecting up to `max_panels` panels in `out` as a whole.
template <class P>
void collect_tree_panels(const Node<P>& root, std::vector<P>& out, std::size_t max_nodes = kMaxTreeNodes,
                         std::size_t max_panels = kMaxPanels) {
    std::vector<const Node<P>*> pending{&root};
    std::size_t taken = 0;
    while (!pending.empty() && out.size() < max_panels) {
        const Node<P>* node = pending.back();
        pending.pop_back();
        if (++taken > max_nodes) break;
        if (auto* split = node->as_split()) {
            pending.push_back(&*split->second);
            pending.push_back(&*split->first);
        } else if (auto* tabs = node->as_tabs()) {
            for (const P& p : tabs->panels) {
                if (out.size() >= max_panels) break;
                out.push_back(p);
            }
        } else if (auto* stack = node->as_stack()) {
            for (const auto& entry : stack->entries) {
                if (out.size() >= max_panels) break;
                out.push_back(entry.panel);
            }
        }
    }
}

template <class P>
std::vector<P> subtree_panels(const Node<P>& node) {
    std::vector<P> out;
    collect_tree_panels(node, out);
    return out;
}

// The tab group or stack of the tree that holds the panel, depth-first.
template <class N, class P>
N* find_group(N& node, const P& panel) {
    if (auto* split = node.as_split()) {
        if (N* found = find_group(*split->first, panel)) return found;
        return find_group(*split->second, panel);
    }
    if (auto* tabs = node.as_tabs()) return index_of(tabs->panels, panel) ? &node : nullptr;
    if (auto* stack = node.as_stack()) return entry_index(stack->entries, panel) ? &node : nullptr;
    return nullptr;
}

template <class P>
const Floating<P>* find_window(const Layout<P>& layout, const P& panel) {
    for (const auto& window : layout.floating)
        if (index_of(window.panels, panel)) return &window;
    return nullptr;
}

template <class P>
Floating<P>* find_window(Layout<P>& layout, const P& panel) {
    for (auto& window : layout.floating)
        if (index_of(window.panels, panel)) return &window;
    return nullptr;
}

// The first stack entry of the panel in the tree, depth-first.
template <class P>
StackEntry<P>* find_stack_entry(Layout<P>& layout, const P& panel) {
    if (!layout.root) return nullptr;
    Node<P>* group = find_group(*layout.root, panel);
    if (!group) return nullptr;
    auto* stack = group->as_stack();
    if (!stack) return nullptr;
    return &stack->entries[*entry_index(stack->entries, panel)];
}

// Removes the entry at `index` and keeps `active` on the same panel when it is still there;
// otherwise `active` becomes the removed index, at most the last index.
template <class T>
void erase_keeping_active(std::vector<T>& items, std::size_t& active, std::size_t index) {
    bool follow = active < items.size() && active != index;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    if (follow) {
        if (active > index) --active;
    } else {
        active = items.empty() ? 0 : std::min(index, items.size() - 1);
    }
}

// Removes the panel from a subtree; returns true when the node is left empty and must go.
template <class P>
bool remove_from_node(Node<P>& node, const P& panel, std::optional<StackEntry<P>>& removed) {
    if (auto* split = node.as_split()) {
        bool first_empty = remove_from_node(*split->first, panel, removed);
        bool second_empty = remove_from_node(*split->second, panel, removed);
        if (first_empty && second_empty) return true;
        if (first_empty || second_empty) {
            Node<P> kept = std::move(first_empty ? *split->second : *split->first);
            node = std::move(kept);
        }
        return false;
    }
    if (auto* tabs = node.as_tabs()) {
        if (auto index = index_of(tabs->panels, panel)) {
            removed = StackEntry<P>{panel, true, std::nullopt};
            erase_keeping_active(tabs->panels, tabs->active, *index);
        }
        return tabs->panels.empty();
    }
    auto* stack = node.as_stack();
    if (auto index = entry_index(stack->entries, panel)) {
        removed = stack->entries[*index];
        stack->entries.erase(stack->entries.begin() + static_cast<std::ptrdiff_t>(*index));
    }
    return stack->entries.empty();
}

// Takes the panel out of the layout; returns its entry, or nothing when it was absent.
template <class P>
std::optional<StackEntry<P>> remove_panel(Layout<P>& layout, const P& panel) {
    std::optional<StackEntry<P>> removed;
    if (layout.root && remove_from_node(*layout.root, panel, removed)) layout.root.reset();
    if (removed) return removed;
    for (auto& window : layout.floating) {
        if (auto index = index_of(window.panels, panel)) {
            removed = StackEntry<P>{panel, true, std::nullopt};
            erase_keeping_active(window.panels, window.active, *index);
            break;
        }
    }
    std::erase_if(layout.floating, [](const Floating<P>& w) { return w.panels.empty(); });
    return removed;
}

template <class P>
std::size_t insertion_index(const std::vector<P>& group, const P& anchor, const Placement<P>& placement) {
    if (auto* tab = placement.as_tab()) {
        if (tab->before)
            if (auto index = index_of(group, *tab->before)) return *index;
        return group.size();
    }
    auto index = index_of(group, anchor);
    return index ? *index + 1 : group.size();
}

template <class P>
Node<P> split_beside(Node<P> group, const P& panel, Zone zone, SplitSize size) {
    SplitAxis axis = zone == Zone::Left || zone == Zone::Right ? SplitAxis::Horizontal : SplitAxis::Vertical;
    Node<P> alone = Node<P>::tabs({panel}, 0);
    if (zone == Zone::Left || zone == Zone::Top) return Node<P>::split(axis, size, std::move(alone), std::move(group));
    return Node<P>::split(axis, size, std::move(group), std::move(alone));
}

// Puts an entry relative to an anchor panel (for Move, Open and OpenAt).
template <class P>
DockResult insert_relative(Layout<P>& layout, const P& anchor, const Placement<P>& placement, StackEntry<P> entry) {
    Zone zone = placement.zone().value_or(Zone::Center);
    if (Floating<P>* window = find_window(layout, anchor)) {
        if (zone != Zone::Center) return dock_error(DockError::UnsupportedPlacement);
        std::size_t index = insertion_index(window->panels, anchor, placement);
        window->panels.insert(window->panels.begin() + static_cast<std::ptrdiff_t>(index), entry.panel);
        window->active = index;
        return {};
    }
    if (!layout.root) return dock_error(DockError::MissingDestination);
    Node<P>* group = find_group(*layout.root, anchor);
    if (!group) return dock_error(DockError::MissingDestination);
    if (zone != Zone::Center) {
        Node<P> old = std::move(*group);
        *group = split_beside(std::move(old), entry.panel, zone, SplitSize{SplitSize::Ratio, 0.5f});
        return {};
    }
    std::size_t index = insertion_index(group_panels(*group), anchor, placement);
    if (auto* tabs = group->as_tabs()) {
        tabs->panels.insert(tabs->panels.begin() + static_cast<std::ptrdiff_t>(index), entry.panel);
        tabs->active = index;
    } else {
        auto& entries = group->as_stack()->entries;
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index), std::move(entry));
    }
    return {};
}

// True when the group of the tree (or the first floating window) that holds `a` also holds `b`.
template <class P>
bool same_group(const Layout<P>& layout, const P& a, const P& b) {
    if (layout.root)
        if (const Node<P>* group = find_group(*layout.root, a)) return index_of(group_panels(*group), b).has_value();
    if (const Floating<P>* window = find_window(layout, a)) return index_of(window->panels, b).has_value();
    return false;
}

template <class P>
bool activate(Layout<P>& layout, const P& panel) {
    if (layout.root) {
        if (Node<P>* group = find_group(*layout.root, panel)) {
            if (auto* tabs = group->as_tabs()) {
                tabs->active = *index_of(tabs->panels, panel);
            } else {
                auto& entries = group->as_stack()->entries;
                entries[*entry_index(entries, panel)].open = true;
            }
            return true;
        }
    }
    if (Floating<P>* window = find_window(layout, panel)) {
        window->active = *index_of(window->panels, panel);
        return true;
    }
    return false;
}

template <class P>
DockResult move_panel(Layout<P>& layout, const typename Action<P>::Move& move) {
    if (move.panel == move.anchor) return dock_error(DockError::UnsupportedPlacement);
    if (!layout.contains(move.anchor)) return dock_error(DockError::MissingDestination);
    if (auto* tab = move.placement.as_tab(); tab && tab->before) {
        if (*tab->before == move.panel) {
            if (same_group(layout, move.panel, move.anchor)) return {};
            return dock_error(DockError::UnsupportedPlacement);
        }
        if (!same_group(layout, move.anchor, *tab->before)) return dock_error(DockError::MissingDestination);
    }
    auto removed = remove_panel(layout, move.panel);
    if (!removed) return dock_error(DockError::MissingPanel);
    return insert_relative(layout, move.anchor, move.placement, std::move(*removed));
}

// The split a path leads to from `root`; null when a step or the end is not a split.
template <class N>
N* follow_split_path(N& root, const std::vector<bool>& path) {
    N* node = &root;
    for (bool second : path) {
        auto* split = node->as_split();
        if (!split) return nullptr;
        node = second ? &*split->second : &*split->first;
    }
    return node->as_split() ? node : nullptr;
}

// Where a panel stands in a group or floating window: anchored to the group's first other
// panel, in front of the panel after it.
template <class P>
Location<P> place_in_group(const std::vector<P>& group, std::size_t index) {
    Location<P> location;
    for (const P& p : group)
        if (!(p == group[index])) {
            location.anchor = p;
            break;
        }
    std::optional<P> before;
    if (index + 1 < group.size()) before = group[index + 1];
    location.placement = Placement<P>::tab(before);
    return location;
}

template <class P>
struct ActionStep {
    Layout<P>& layout;
    using A = Action<P>;

    DockResult operator()(const typename A::Move& a) { return move_panel(layout, a); }
    DockResult operator()(const typename A::Float& a) {
        if (!valid_floating_rect(a.rect)) return dock_error(DockError::InvalidGeometry);
        if (!remove_panel(layout, a.panel)) return dock_error(DockError::MissingPanel);
        layout.floating.push_back(Floating<P>{{a.panel}, 0, a.rect});
        return {};
    }
    DockResult operator()(const typename A::Close& a) {
        if (!remove_panel(layout, a.panel)) return dock_error(DockError::MissingPanel);
        return {};
    }
    DockResult operator()(const typename A::Activate& a) {
        if (!activate(layout, a.panel)) return dock_error(DockError::MissingPanel);
        return {};
    }
    DockResult operator()(const typename A::Open& a) {
        if (layout.contains(a.panel)) return (*this)(typename A::Activate{a.panel});
        if (a.anchor)
            return insert_relative(layout, *a.anchor, Placement<P>::tab(), StackEntry<P>{a.panel, true, std::nullopt});
        if (layout.root) return dock_error(DockError::MissingDestination);
        layout.root = Node<P>::tabs({a.panel}, 0);
        return {};
    }
    DockResult operator()(const typename A::OpenAt& a) {
        if (layout.contains(a.panel)) return move_panel(layout, typename A::Move{a.panel, a.anchor, a.placement});
        if (auto* tab = a.placement.as_tab(); tab && tab->before)
            if (!same_group(layout, a.anchor, *tab->before)) return dock_error(DockError::MissingDestination);
        return insert_relative(layout, a.anchor, a.placement, StackEntry<P>{a.panel, true, std::nullopt});
    }
    DockResult operator()(const typename A::MoveFloating& a) {
        if (!valid_floating_rect(a.rect)) return dock_error(DockError::InvalidGeometry);
        Floating<P>* window = find_window(layout, a.panel);
        if (!window) return dock_error(DockError::MissingPanel);
        window->rect = a.rect;
        return {};
    }
    DockResult operator()(const typename A::ResizeSplit& a) {
        if (a.path.size() > kMaxSplitPath) return dock_error(DockError::LimitExceeded);
        if (!valid_split_size(a.size)) return dock_error(DockError::InvalidGeometry);
        if (!layout.root) return dock_error(DockError::MissingDestination);
        Node<P>* node = follow_split_path(*layout.root, a.path);
        if (!node) return dock_error(DockError::MissingDestination);
        node->as_split()->size = a.size;
        return {};
    }
    DockResult operator()(const typename A::SetStackOpen& a) {
        StackEntry<P>* entry = find_stack_entry(layout, a.panel);
        if (!entry) return dock_error(DockError::MissingPanel);
        entry->open = a.open;
        return {};
    }
    DockResult operator()(const typename A::ResizeStack& a) {
        if (!valid_stack_height(a.height)) return dock_error(DockError::InvalidGeometry);
        StackEntry<P>* entry = find_stack_entry(layout, a.panel);
        if (!entry) return dock_error(DockError::MissingPanel);
        entry->height = a.height;
        return {};
    }
};

// Applies an action in place. May leave the layout half changed on failure, so it only
// ever runs on a copy that is thrown away when it fails.
template <class P>
DockResult step_in_place(Layout<P>& layout, const Action<P>& action) {
    return std::visit(ActionStep<P>{layout}, action.value);
}

template <class P, class Capabilities>
bool allowed(const Action<P>& action, Capabilities& capabilities) {
    using A = Action<P>;
    auto caps = [&](const P& panel) -> PanelCapabilities { return capabilities(panel); };
    auto placing = [&](const P& panel, const P& anchor, const Placement<P>& placement) {
        return caps(panel).movable && (!placement.joins_group() || caps(anchor).accepts_tabs);
    };
    return std::visit(
        [&](const auto& a) -> bool {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, typename A::Move> || std::is_same_v<T, typename A::OpenAt>) {
                return placing(a.panel, a.anchor, a.placement);
            } else if constexpr (std::is_same_v<T, typename A::Float>) {
                auto c = caps(a.panel);
                return c.floatable && c.movable;
            } else if constexpr (std::is_same_v<T, typename A::MoveFloating>) {
                return caps(a.panel).movable;
            } else if constexpr (std::is_same_v<T, typename A::Close>) {
                return caps(a.panel).closable;
            } else if constexpr (std::is_same_v<T, typename A::Open>) {
                return !a.anchor || caps(*a.anchor).accepts_tabs;
            } else {
                return true;
            }
        },
        action.value);
}

// On the way back up from the panel's group: the first split whose other side holds a
// panel gives the anchor, the zone, the size and the sibling list.
template <class P>
std::optional<Location<P>> locate_in_tree(const Node<P>& node, const P& panel, bool& resolved) {
    if (auto* split = node.as_split()) {
        for (bool second : {false, true}) {
            const Node<P>& side = second ? *split->second : *split->first;
            auto found = locate_in_tree(side, panel, resolved);
            if (!found) continue;
            if (!resolved) {
                std::vector<P> other = subtree_panels(second ? *split->first : *split->second);
                if (!other.empty()) {
                    bool horizontal = split->axis == SplitAxis::Horizontal;
                    Zone zone = horizontal ? (second ? Zone::Right : Zone::Left) : (second ? Zone::Bottom : Zone::Top);
                    found->anchor = other.front();
                    found->placement = Placement<P>::split(zone);
                    found->size = split->size;
                    found->sibling = std::move(other);
                    resolved = true;
                }
            }
            return found;
        }
        return std::nullopt;
    }
    std::vector<P> group = group_panels(node);
    auto index = index_of(group, panel);
    if (!index) return std::nullopt;
    Location<P> location = place_in_group(group, *index);
    if (auto* stack = node.as_stack()) {
        const auto& entry = stack->entries[*index];
        location.stack = StackState{entry.open, entry.height};
    }
    resolved = location.anchor.has_value();
    return location;
}

// Replaces the first subtree (descending only through splits) whose panels are exactly the
// sibling set by a split of it and a new group holding only the panel.
template <class P>
bool split_beside_siblings(Node<P>& node, const std::unordered_set<P>& siblings, const P& panel, Zone zone,
                           SplitSize size) {
    std::vector<P> panels = subtree_panels(node);
    bool same = panels.size() == siblings.size() &&
                std::all_of(panels.begin(), panels.end(), [&](const P& p) { return siblings.contains(p); });
    if (same) {
        Node<P> old = std::move(node);
        node = split_beside(std::move(old), panel, zone, size);
        return true;
    }
    auto* split = node.as_split();
    if (!split) return false;
    return split_beside_siblings(*split->first, siblings, panel, zone, size) ||
           split_beside_siblings(*split->second, siblings, panel, zone, size);
}

template <class P>
bool is_lone_tab(const Node<P>& node, const P& panel) {
    auto* tabs = node.as_tabs();
    return tabs && tabs->panels.size() == 1 && tabs->panels.front() == panel;
}

// The first split that has a tab group holding only the panel as a direct child.
template <class P>
Node<P>* split_around_lone_tab(Node<P>& node, const P& panel) {
    auto* split = node.as_split();
    if (!split) return nullptr;
    if (is_lone_tab(*split->first, panel) || is_lone_tab(*split->second, panel)) return &node;
    if (Node<P>* found = split_around_lone_tab(*split->first, panel)) return found;
    return split_around_lone_tab(*split->second, panel);
}

template <class P>
DockResult restore_into_tree(Layout<P>& copy, const P& panel, const Location<P>& location) {
    if (!location.anchor) {
        if (copy.root) return dock_error(DockError::MissingDestination);
        copy.root = Node<P>::tabs({panel}, 0);
        return {};
    }
    const P& anchor = *location.anchor;
    if (!copy.contains(anchor)) return dock_error(DockError::MissingDestination);
    Zone zone = location.placement.zone().value_or(Zone::Center);
    if (zone != Zone::Center && !location.sibling.empty()) {
        if (location.sibling.size() > kMaxPanels) return dock_error(DockError::LimitExceeded);
        std::unordered_set<P> siblings(location.sibling.begin(), location.sibling.end());
        if (siblings.size() != location.sibling.size() || !siblings.contains(anchor))
            return dock_error(DockError::UnsupportedPlacement);
        if (!copy.root) return dock_error(DockError::MissingDestination);
        SplitSize size = location.size.value_or(SplitSize{SplitSize::Ratio, 0.5f});
        if (!split_beside_siblings(*copy.root, siblings, panel, zone, size))
            return dock_error(DockError::MissingDestination);
        return {};
    }
    if (auto placed = step_in_place(copy, Action<P>(typename Action<P>::OpenAt{panel, anchor, location.placement}));
        !placed)
        return placed;
    if (location.size && copy.root)
        if (Node<P>* split = split_around_lone_tab(*copy.root, panel)) split->as_split()->size = *location.size;
    return {};
}

template <class P>
void restore_stack_state(Layout<P>& copy, const P& panel, const StackState& state) {
    if (!copy.root) return;
    if (Node<P>* group = find_group(*copy.root, panel); group && is_lone_tab(*group, panel))
        *group = Node<P>::stack({StackEntry<P>{panel, true, std::nullopt}});
    if (StackEntry<P>* entry = find_stack_entry(copy, panel)) {
        entry->open = state.open;
        entry->height = state.height;
    }
}

template <class P>
DockResult commit_if_valid(Layout<P>& layout, Layout<P>&& copy) {
    if (auto valid = validate_layout_bounds(copy); !valid) return valid;
    layout = std::move(copy);
    return {};
}

}  // namespace detail

template <class P>
DockResult validate_layout_bounds(const Layout<P>& layout) {
    if (layout.floating.size() > kMaxFloatingWindows) return dock_error(DockError::LimitExceeded);
    std::unordered_set<P> seen;
    auto see = [&](const P& panel) -> DockResult {
        if (seen.size() >= kMaxPanels) return dock_error(DockError::LimitExceeded);
        if (!seen.insert(panel).second) return dock_error(DockError::DuplicatePanel);
        return {};
    };
    std::vector<std::pair<const Node<P>*, std::size_t>> pending;
    if (layout.root) pending.emplace_back(&*layout.root, 1);
    std::size_t nodes = 0;
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > kMaxTreeDepth) return dock_error(DockError::LimitExceeded);
        if (++nodes > kMaxTreeNodes) return dock_error(DockError::LimitExceeded);
        if (auto* split = node->as_split()) {
            if (!valid_split_size(split->size)) return dock_error(DockError::InvalidGeometry);
            pending.emplace_back(&*split->second, depth + 1);
            pending.emplace_back(&*split->first, depth + 1);
        } else if (auto* tabs = node->as_tabs()) {
            if (tabs->panels.size() > kMaxGroupPanels) return dock_error(DockError::LimitExceeded);
            bool empty_at_zero = tabs->panels.empty() && tabs->active == 0;
            if (tabs->active >= tabs->panels.size() && !empty_at_zero) return dock_error(DockError::ActiveOutOfBounds);
            for (const P& panel : tabs->panels)
                if (auto ok = see(panel); !ok) return ok;
        } else if (auto* stack = node->as_stack()) {
            if (stack->entries.size() > kMaxGroupPanels) return dock_error(DockError::LimitExceeded);
            for (const auto& entry : stack->entries) {
                if (!valid_stack_height(entry.height)) return dock_error(DockError::InvalidGeometry);
                if (auto ok = see(entry.panel); !ok) return ok;
            }
        }
    }
    for (const auto& window : layout.floating) {
        if (!valid_floating_rect(window.rect) || window.panels.empty()) return dock_error(DockError::InvalidGeometry);
        if (window.panels.size() > kMaxGroupPanels) return dock_error(DockError::LimitExceeded);
        if (window.active >= window.panels.size()) return dock_error(DockError::ActiveOutOfBounds);
        for (const P& panel : window.panels)
            if (auto ok = see(panel); !ok) return ok;
    }
    return {};
}

template <class P>
std::vector<P> Layout<P>::panels() const {
    std::vector<P> out;
    if (root) detail::collect_tree_panels(*root, out);
    std::size_t windows = 0;
    for (const auto& window : floating) {
        if (++windows > kMaxFloatingWindows) break;
        for (const P& panel : window.panels) {
            if (out.size() >= kMaxPanels) return out;
            out.push_back(panel);
        }
    }
    return out;
}

template <class P>
bool Layout<P>::contains(const P& panel) const {
    auto all = panels();
    return std::find(all.begin(), all.end(), panel) != all.end();
}

template <class P>
std::expected<Location<P>, DockError> Layout<P>::locate(const P& panel) const {
    if (auto valid = validate_layout_bounds(*this); !valid) return std::unexpected(valid.error());
    for (const auto& window : floating) {
        auto index = detail::index_of(window.panels, panel);
        if (!index) continue;
        Location<P> location = detail::place_in_group(window.panels, *index);
        location.floating = window.rect;
        return location;
    }
    if (root) {
        bool resolved = false;
        if (auto found = detail::locate_in_tree(*root, panel, resolved)) return *found;
    }
    return std::unexpected(DockError{DockError::MissingPanel});
}

// The raw step: applies one action to its own copy of a layout that was validated and
// returns the changed copy. The result is not validated; use `Layout::apply` for that.
template <class P>
std::expected<Layout<P>, DockError> apply_dock_action(Layout<P> copy, const Action<P>& action) {
    if (auto done = detail::step_in_place(copy, action); !done) return std::unexpected(done.error());
    return copy;
}

template <class P>
DockResult Layout<P>::apply(const Action<P>& action) {
    if (auto valid = validate_layout_bounds(*this); !valid) return valid;
    auto changed = apply_dock_action(*this, action);
    if (!changed) return std::unexpected(changed.error());
    return detail::commit_if_valid(*this, std::move(*changed));
}

template <class P>
template <class Capabilities>
DockResult Layout<P>::apply_checked(const Action<P>& action, Capabilities&& capabilities) {
    if (auto valid = validate_layout_bounds(*this); !valid) return valid;
    if (!detail::allowed(action, capabilities)) return dock_error(DockError::NotAllowed);
    auto changed = apply_dock_action(*this, action);
    if (!changed) return std::unexpected(changed.error());
    return detail::commit_if_valid(*this, std::move(*changed));
}

template <class P>
DockResult Layout<P>::restore(const P& panel, const Location<P>& location) {
    if (auto valid = validate_layout_bounds(*this); !valid) return valid;
    if (contains(panel)) return dock_error(DockError::DuplicatePanel);
    if (location.size && !valid_split_size(*location.size)) return dock_error(DockError::InvalidGeometry);
    if (location.stack && !valid_stack_height(location.stack->height)) return dock_error(DockError::InvalidGeometry);
    Layout copy = *this;
    if (location.floating) {
        if (!valid_floating_rect(*location.floating)) return dock_error(DockError::InvalidGeometry);
        if (!location.anchor) {
            copy.floating.push_back(Floating<P>{{panel}, 0, *location.floating});
        } else if (detail::find_window(copy, *location.anchor)) {
            auto open = Action<P>(typename Action<P>::OpenAt{panel, *location.anchor, location.placement});
            if (auto placed = detail::step_in_place(copy, open); !placed) return placed;
        } else {
            return dock_error(DockError::MissingDestination);
        }
    } else if (auto placed = detail::restore_into_tree(copy, panel, location); !placed) {
        return placed;
    }
    if (location.stack) detail::restore_stack_state(copy, panel, *location.stack);
    return detail::commit_if_valid(*this, std::move(copy));
}

}  // namespace tavrin::ui
