// Drop targets and the hit test that turns a pointer position into a placement while a
// tab is dragged. Plain values; the surface registers the targets while it draws.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <variant>

#include "tavrin/ui/docking/geometry.hpp"

namespace tavrin::ui {

// A tab group or stack entry that a dragged tab may be dropped on.
template <class P>
struct DropTarget {
    struct Tab {
        P panel;
        Rect rect;  // empty for a tab hidden behind the overflow button
    };
    std::vector<Tab> tabs;
    Rect group;
    std::optional<Rect> header;
    bool docked = true;  // in the tree rather than a floating window
    bool accepts_tabs = false;
    P panel;  // the target's active panel
};

template <class P>
struct DropHit {
    struct Zoned {
        Rect preview;
        Zone zone;
        P anchor;
    };
    struct TabInsertion {
        Rect bar;
        Rect preview;
        std::optional<P> before;
        P anchor;
    };
    std::variant<std::monostate, Zoned, TabInsertion> value;

    bool none() const { return std::holds_alternative<std::monostate>(value); }
    // The placement and anchor of the hit, for a `Move`.
    std::optional<std::pair<Placement<P>, P>> placement() const {
        if (auto* zoned = std::get_if<Zoned>(&value)) return std::pair{Placement<P>::split(zoned->zone), zoned->anchor};
        if (auto* tab = std::get_if<TabInsertion>(&value)) return std::pair{Placement<P>::tab(tab->before), tab->anchor};
        return std::nullopt;
    }
};

inline constexpr float kInsertionBarWidth = 2.0f;
inline constexpr std::size_t kMaxDropTargets = 4096;

namespace detail {

template <class P>
DropHit<P> hit_target(const P& dragged, float x, float y, const DropTarget<P>& target) {
    if (target.tabs.size() > kMaxGroupPanels) return {};
    bool only_dragged = std::all_of(target.tabs.begin(), target.tabs.end(),
                                    [&](const auto& tab) { return tab.panel == dragged; });
    if (target.panel == dragged && only_dragged) return {};
    P anchor = target.panel;
    if (anchor == dragged)
        for (const auto& tab : target.tabs)
            if (!(tab.panel == dragged)) {
                anchor = tab.panel;
                break;
            }
    if (target.header && drawable(*target.header) && contains(*target.header, x, y)) {
        if (!target.accepts_tabs) return {};
        const Rect& header = *target.header;
        std::optional<P> before;
        std::optional<float> edge;
        float rightmost = header.x;
        bool any_valid = false;
        for (const auto& tab : target.tabs) {
            if (!drawable(tab.rect)) continue;
            rightmost = any_valid ? std::max(rightmost, tab.rect.x + tab.rect.width) : tab.rect.x + tab.rect.width;
            any_valid = true;
            if (!edge && tab.rect.x + tab.rect.width / 2 > x) {
                before = tab.panel;
                edge = tab.rect.x;
            }
        }
        float at = edge ? *edge : std::min(rightmost, header.x + header.width);
        float bar_x = std::max(header.x, std::min(at - kInsertionBarWidth / 2, header.x + header.width - kInsertionBarWidth));
        Rect bar{bar_x, header.y, kInsertionBarWidth, header.height};
        return {typename DropHit<P>::TabInsertion{bar, target.group, before, anchor}};
    }
    if (target.docked) {
        auto zone = zone_at(target.group, 0, x, y);
        if (!zone) return {};
        if (*zone != Zone::Center) return {typename DropHit<P>::Zoned{*zone_preview(target.group, *zone), *zone, anchor}};
    }
    if (!target.accepts_tabs) return {};
    for (const auto& tab : target.tabs)
        if (tab.panel == dragged) return {};
    return {typename DropHit<P>::Zoned{target.group, Zone::Center, anchor}};
}

}  // namespace detail

// The topmost target under the pointer decides; targets are in registration order (the
// tree first, then the floating windows back to front).
template <class P>
DropHit<P> hit_test(const P& dragged, float x, float y, std::span<const DropTarget<P>> targets) {
    if (!std::isfinite(x) || !std::isfinite(y) || targets.size() > kMaxDropTargets) return {};
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        if (!drawable(it->group) || !contains(it->group, x, y)) continue;
        return detail::hit_target(dragged, x, y, *it);
    }
    return {};
}

}  // namespace tavrin::ui
