#include "tavrin/ui/docking/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tavrin::ui {

namespace {

float cap(float value) { return std::min(value, kMaxExtent); }

// Clamps without asserting on crossed bounds: the lower bound wins.
float clamp_to(float value, float low, float high) { return std::max(low, std::min(value, high)); }

void finish_limits(PanelSizeLimits& limits) {
    limits.max_width = std::max(limits.max_width, limits.min_width);
    limits.max_height = std::max(limits.max_height, limits.min_height);
    limits.min_width = cap(limits.min_width);
    limits.min_height = cap(limits.min_height);
    limits.max_width = cap(limits.max_width);
    limits.max_height = cap(limits.max_height);
}

}  // namespace

bool drawable(const Rect& rect) noexcept {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height) &&
           rect.width > 0 && rect.height > 0 && rect.width <= kMaxExtent && rect.height <= kMaxExtent;
}

bool contains(const Rect& rect, float x, float y) noexcept {
    return x >= rect.x && y >= rect.y && x < rect.x + rect.width && y < rect.y + rect.height;
}

Rect keep_inside(Rect rect, const Rect& bounds) noexcept {
    if (!drawable(bounds)) return rect;
    rect.width = std::min(bounds.width, std::max(rect.width, 1.0f));
    rect.height = std::min(bounds.height, std::max(rect.height, 1.0f));
    rect.x = std::min(std::max(rect.x, bounds.x), bounds.x + bounds.width - rect.width);
    rect.y = std::min(std::max(rect.y, bounds.y), bounds.y + bounds.height - rect.height);
    return rect;
}

bool usable_limits(const PanelSizeLimits& limits) noexcept {
    auto usable = [](float min, float max) {
        return std::isfinite(min) && std::isfinite(max) && min >= 0 && min <= kMaxExtent && max >= min;
    };
    return usable(limits.min_width, limits.max_width) && usable(limits.min_height, limits.max_height);
}

PanelSizeLimits tab_group_limits(std::span<const PanelSizeLimits> panels, float min_extent, float header_height,
                                 bool has_header) noexcept {
    PanelSizeLimits limits;
    for (const auto& panel : panels) {
        limits.min_width = std::max({limits.min_width, panel.min_width, min_extent});
        limits.min_height = std::max({limits.min_height, panel.min_height, min_extent});
        limits.max_width = std::min(limits.max_width, panel.max_width);
        limits.max_height = std::min(limits.max_height, panel.max_height);
    }
    limits.max_width = std::max(limits.max_width, limits.min_width);
    limits.max_height = std::max(limits.max_height, limits.min_height);
    if (has_header) {
        limits.min_height += header_height;
        limits.max_height += header_height;
    }
    finish_limits(limits);
    return limits;
}

PanelSizeLimits stack_limits(std::span<const StackItem> entries, float min_extent, float header_height) noexcept {
    PanelSizeLimits limits;
    limits.min_width = min_extent;
    limits.min_height = 0;
    for (const auto& entry : entries) {
        limits.min_width = std::max(limits.min_width, entry.limits.min_width);
        limits.max_width = std::min(limits.max_width, entry.limits.max_width);
        limits.min_height += header_height;
        if (entry.open) limits.min_height += std::max(entry.limits.min_height, min_extent);
    }
    limits.max_height = kMaxExtent;
    finish_limits(limits);
    return limits;
}

PanelSizeLimits split_limits(SplitAxis axis, const PanelSizeLimits& first, const PanelSizeLimits& second,
                             float gap) noexcept {
    PanelSizeLimits limits;
    auto along = [&](float PanelSizeLimits::*min, float PanelSizeLimits::*max) {
        limits.*min = first.*min + second.*min + gap;
        limits.*max = first.*max + second.*max + gap;
    };
    auto across = [&](float PanelSizeLimits::*min, float PanelSizeLimits::*max) {
        limits.*min = std::max(first.*min, second.*min);
        limits.*max = std::min(first.*max, second.*max);
    };
    if (axis == SplitAxis::Horizontal) {
        along(&PanelSizeLimits::min_width, &PanelSizeLimits::max_width);
        across(&PanelSizeLimits::min_height, &PanelSizeLimits::max_height);
    } else {
        along(&PanelSizeLimits::min_height, &PanelSizeLimits::max_height);
        across(&PanelSizeLimits::min_width, &PanelSizeLimits::max_width);
    }
    finish_limits(limits);
    return limits;
}

SplitGeometry split_geometry(const Rect& rect, SplitAxis axis, SplitSize size, float gap, float minimum) noexcept {
    bool horizontal = axis == SplitAxis::Horizontal;
    float extent = horizontal ? rect.width : rect.height;
    float divider = std::min(gap, extent);
    float available = extent - divider;
    float first = 0;
    switch (size.kind) {
        case SplitSize::Ratio: first = size.value * available; break;
        case SplitSize::FixedFirst: first = size.value; break;
        case SplitSize::FixedSecond: first = available - size.value; break;
    }
    float margin = std::min(minimum, available / 2);
    first = clamp_to(first, margin, available - margin);
    SplitGeometry out;
    out.first_extent = first;
    out.available = available;
    if (horizontal) {
        out.first = Rect{rect.x, rect.y, first, rect.height};
        out.divider = Rect{rect.x + first, rect.y, divider, rect.height};
        out.second = Rect{rect.x + first + divider, rect.y, rect.width - first - divider, rect.height};
    } else {
        out.first = Rect{rect.x, rect.y, rect.width, first};
        out.divider = Rect{rect.x, rect.y + first, rect.width, divider};
        out.second = Rect{rect.x, rect.y + first + divider, rect.width, rect.height - first - divider};
    }
    return out;
}

DividerBounds divider_bounds(float min_first, float max_first, float min_second, float max_second,
                             float available) noexcept {
    float scale = min_first + min_second > available ? available / std::max(min_first + min_second, 1.0f) : 1.0f;
    float lowest = std::min(min_first * scale, available);
    DividerBounds bounds;
    bounds.low = std::max(lowest, available - max_second);
    bounds.high = std::min({std::max(available - min_second * scale, lowest), available, max_first});
    if (bounds.low > bounds.high) {
        bounds.low = lowest;
        bounds.high = std::min(std::max(available - min_second * scale, bounds.low), available);
    }
    return bounds;
}

std::optional<SplitSize> size_for_extent(SplitSize::Kind kind, float extent, float available) noexcept {
    if (!std::isfinite(extent) || !std::isfinite(available) || available <= 0) return std::nullopt;
    float e = clamp_to(extent, 0, available);
    switch (kind) {
        case SplitSize::Ratio: return SplitSize{kind, e / available};
        case SplitSize::FixedFirst: return SplitSize{kind, e};
        case SplitSize::FixedSecond: return SplitSize{kind, available - e};
    }
    return std::nullopt;
}

namespace {

float shrunk_width(float desired, float cap_width) { return std::min(desired, std::max(cap_width, std::min(desired, kMinTabWidth))); }

// Shrinks the visible tabs to fit `space`: the largest common cap, found by bisection, under
// which no tab goes below its desired width or 40 points, whichever is smaller.
void shrink_to_fit(std::vector<TabLayout::Visible>& visible, std::span<const float> desired, float space) {
    float total = 0;
    float widest = kMinTabWidth;
    for (const auto& tab : visible) {
        total += desired[tab.index];
        widest = std::max(widest, desired[tab.index]);
    }
    if (total <= space) return;
    auto fits = [&](float cap_width) {
        float sum = 0;
        for (const auto& tab : visible) sum += shrunk_width(desired[tab.index], cap_width);
        return sum <= space;
    };
    float low = kMinTabWidth;
    float high = widest;
    for (int step = 0; step < 32; ++step) {
        float mid = (low + high) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid;
    }
    for (auto& tab : visible) tab.width = shrunk_width(desired[tab.index], low);
}

}  // namespace

TabLayout layout_tabs(std::span<const float> desired, std::size_t active, float available) noexcept {
    TabLayout out;
    if (desired.empty()) return out;
    float total = std::accumulate(desired.begin(), desired.end(), 0.0f);
    float total_min = 0;
    for (float w : desired) total_min += std::min(w, kMinTabWidth);
    auto all_visible = [&] {
        for (std::size_t i = 0; i < desired.size(); ++i) out.visible.push_back({i, desired[i]});
    };
    if (total <= available) {
        all_visible();
        return out;
    }
    if (desired.size() == 1) {
        out.visible.push_back({0, available});
        return out;
    }
    if (total_min <= available) {
        all_visible();
        shrink_to_fit(out.visible, desired, available);
        return out;
    }
    float overflow = std::min(kOverflowButtonWidth, available);
    float space = available - overflow;
    float running = active < desired.size() ? std::min(desired[active], kMinTabWidth) : 0.0f;
    for (std::size_t i = 0; i < desired.size(); ++i) {
        if (i == active) {
            out.visible.push_back({i, desired[i]});
            continue;
        }
        float w = std::min(desired[i], kMinTabWidth);
        if (running + w <= space) {
            running += w;
            out.visible.push_back({i, desired[i]});
        } else {
            out.hidden.push_back(i);
        }
    }
    shrink_to_fit(out.visible, desired, space);
    out.overflow_width = out.hidden.empty() ? 0.0f : overflow;
    return out;
}

std::optional<Zone> zone_at(const Rect& rect, float band, float x, float y) noexcept {
    if (!drawable(rect) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(band) || band < 0) return {};
    if (!contains(rect, x, y)) return {};
    if (y - rect.y < std::min(band, rect.height)) return Zone::Center;
    float fx = (x - rect.x) / rect.width;
    float fy = (y - rect.y) / rect.height;
    const std::pair<Zone, float> candidates[] = {
        {Zone::Left, fx}, {Zone::Right, 1 - fx}, {Zone::Top, fy}, {Zone::Bottom, 1 - fy}};
    auto best = candidates[0];
    for (const auto& candidate : candidates)
        if (candidate.second < best.second) best = candidate;
    return best.second > 0.25f ? Zone::Center : best.first;
}

std::optional<Rect> zone_preview(const Rect& rect, Zone zone) noexcept {
    if (!drawable(rect)) return {};
    float half_w = rect.width / 2;
    float half_h = rect.height / 2;
    switch (zone) {
        case Zone::Center: return rect;
        case Zone::Left: return Rect{rect.x, rect.y, half_w, rect.height};
        case Zone::Right: return Rect{rect.x + half_w, rect.y, rect.width - half_w, rect.height};
        case Zone::Top: return Rect{rect.x, rect.y, rect.width, half_h};
        case Zone::Bottom: return Rect{rect.x, rect.y + half_h, rect.width, rect.height - half_h};
    }
    return {};
}

float stack_weight(std::optional<float> height, float min_extent) noexcept {
    return std::max(height.value_or(min_extent), 1.0f);
}

StackGeometry stack_geometry(const Rect& rect, std::span<const StackItem> entries, float header_height,
                             float min_extent) noexcept {
    StackGeometry out;
    std::size_t n = entries.size();
    if (n == 0) return out;
    float total = rect.height;
    float header = std::min(header_height, total / static_cast<float>(n));
    out.body_space = std::max(total - std::min(static_cast<float>(n) * header_height, total), 0.0f);
    for (const auto& entry : entries)
        if (entry.open) out.total_weight += stack_weight(entry.height, min_extent);
    float bottom = rect.y + rect.height;
    float top = rect.y;
    for (std::size_t i = 0; i < n; ++i) {
        float body = 0;
        if (entries[i].open && out.total_weight > 0)
            body = stack_weight(entries[i].height, min_extent) * out.body_space / out.total_weight;
        float entry_bottom = std::min(top + header + body, bottom);
        float header_bottom = std::min(top + header, entry_bottom);
        StackEntryGeometry entry;
        entry.entry = Rect{rect.x, top, rect.width, entry_bottom - top};
        entry.header = Rect{rect.x, top, rect.width, header_bottom - top};
        entry.has_body = entries[i].open;
        entry.body = Rect{rect.x, header_bottom, rect.width, entry_bottom - header_bottom};
        out.entries.push_back(entry);
        top = entry_bottom;
    }
    return out;
}

StackDivider stack_divider(float body_space, float total_weight, float upper_weight, float lower_weight,
                           const PanelSizeLimits& upper, const PanelSizeLimits& lower, float min_extent) noexcept {
    StackDivider out;
    out.points_per_weight = total_weight > 0 ? body_space / total_weight : 0.0f;
    float pair = out.points_per_weight * (upper_weight + lower_weight);
    out.upper_height = out.points_per_weight * upper_weight;
    float min_upper = std::max(upper.min_height, min_extent);
    float max_upper = std::max(upper.max_height, min_upper);
    float min_lower = std::max(lower.min_height, min_extent);
    float max_lower = std::max(lower.max_height, min_lower);
    out.bounds = divider_bounds(min_upper, max_upper, min_lower, max_lower, pair);
    return out;
}

std::optional<StackResize> resize_stack(const StackDivider& divider, float upper_weight, float lower_weight,
                                        float delta) noexcept {
    float k = divider.points_per_weight;
    if (delta == 0 || !(k > 0) || !std::isfinite(delta)) return std::nullopt;
    float height = clamp_to(divider.upper_height + delta, divider.bounds.low, divider.bounds.high);
    float sum = upper_weight + lower_weight;
    float weight = upper_weight + (height - divider.upper_height) / k;
    weight = clamp_to(weight, std::max(sum - kMaxExtent, 1.0f), std::min(sum - 1.0f, kMaxExtent));
    return StackResize{weight, sum - weight};
}

Rect resize_window(const Rect& rect, const PanelSizeLimits& limits, const Rect& screen, float dx, float dy,
                   float header_height) noexcept {
    Rect out = rect;
    out.width = std::min(screen.width,
                         std::min(limits.max_width, std::max(std::max(limits.min_width, 40.0f), rect.width + dx)));
    out.height = std::min(screen.height, std::min(limits.max_height, std::max(std::max(limits.min_height,
                                                                                       header_height + 20.0f),
                                                                              rect.height + dy)));
    return out;
}

}  // namespace tavrin::ui
