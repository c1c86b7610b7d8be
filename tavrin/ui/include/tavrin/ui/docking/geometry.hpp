// The arithmetic of the dock surface: how splits, stacks, tab headers and drop zones divide
// their rectangles. Plain functions of numbers, shared by the surface and its tests.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "tavrin/ui/docking/types.hpp"

namespace tavrin::ui {

// A rectangle that can be drawn into: finite, width and height above 0 and at most 1,000,000.
bool drawable(const Rect& rect) noexcept;
bool contains(const Rect& rect, float x, float y) noexcept;
// Keeps a rectangle inside bounds: its size at most the bounds' size (at least 1), then moved
// inside. Bounds that are not drawable leave the rectangle unchanged.
Rect keep_inside(Rect rect, const Rect& bounds) noexcept;

// The size limits of a panel or a subtree, in points.
struct PanelSizeLimits {
    float min_width = 0;
    float min_height = 0;
    float max_width = kMaxExtent;
    float max_height = kMaxExtent;
    bool operator==(const PanelSizeLimits&) const = default;
};

// A panel's limits are usable when no minimum is above 1,000,000 and no maximum below its
// minimum; values that are not finite or negative are not usable either.
bool usable_limits(const PanelSizeLimits& limits) noexcept;

// Limits of a tab group made of panels with these limits. `header_height` is added to the
// heights when the group shows a header.
PanelSizeLimits tab_group_limits(std::span<const PanelSizeLimits> panels, float min_extent, float header_height,
                                 bool has_header) noexcept;
// One entry of a stack as the arithmetic sees it.
struct StackItem {
    bool open = true;
    std::optional<float> height;
    PanelSizeLimits limits;
};

PanelSizeLimits stack_limits(std::span<const StackItem> entries, float min_extent, float header_height) noexcept;
PanelSizeLimits split_limits(SplitAxis axis, const PanelSizeLimits& first, const PanelSizeLimits& second,
                             float gap) noexcept;

struct SplitGeometry {
    Rect first;
    Rect divider;
    Rect second;
    float first_extent = 0;
    float available = 0;  // the extent both children share
};

// How a split of `rect` is drawn for a size; `minimum` keeps both children at least that wide.
SplitGeometry split_geometry(const Rect& rect, SplitAxis axis, SplitSize size, float gap, float minimum) noexcept;

// The lowest and highest extent of the first part of a divided extent `available`; when the
// maximum-based bounds contradict the minimum-based ones, the maximums are dropped.
struct DividerBounds {
    float low = 0;
    float high = 0;
};
DividerBounds divider_bounds(float min_first, float max_first, float min_second, float max_second,
                             float available) noexcept;

// The stored size for a first extent, of the same kind as `kind`; nothing when `available` is
// not a positive finite number or the extent is not finite.
std::optional<SplitSize> size_for_extent(SplitSize::Kind kind, float extent, float available) noexcept;

inline constexpr float kMinTabWidth = 40.0f;
inline constexpr float kOverflowButtonWidth = 22.0f;
inline constexpr float kTabPadding = 24.0f;

struct TabLayout {
    struct Visible {
        std::size_t index;
        float width;
        bool operator==(const Visible&) const = default;
    };
    std::vector<Visible> visible;
    std::vector<std::size_t> hidden;
    float overflow_width = 0;
};

// Fits tabs of the desired widths into `available` points, shrinking them down to 40 points
// and listing the rest behind an overflow button; the active tab is always shown.
TabLayout layout_tabs(std::span<const float> desired, std::size_t active, float available) noexcept;

// The zone of a point in a rectangle: the top band is the centre, then the nearest edge
// within a quarter of the size, else the centre. Nothing outside or for invalid input.
std::optional<Zone> zone_at(const Rect& rect, float band, float x, float y) noexcept;
// The part of a rectangle that a drop into a zone would take.
std::optional<Rect> zone_preview(const Rect& rect, Zone zone) noexcept;

// One entry of a stack as drawn.
struct StackEntryGeometry {
    Rect entry;
    Rect header;
    Rect body;  // empty for a collapsed entry
    bool has_body = false;
};

struct StackGeometry {
    std::vector<StackEntryGeometry> entries;
    float body_space = 0;    // B: the height the open bodies share
    float total_weight = 0;  // W: the sum of the open entries' weights
};

// The weight of a stack entry: its height when set, else the minimum extent; at least 1.
float stack_weight(std::optional<float> height, float min_extent) noexcept;
StackGeometry stack_geometry(const Rect& rect, std::span<const StackItem> entries, float header_height,
                             float min_extent) noexcept;

// A stack divider between two open entries: the new weights of both after the divider moved
// by `delta`, or nothing when there is no space to share.
struct StackResize {
    float upper_weight;
    float lower_weight;
};
struct StackDivider {
    float points_per_weight = 0;  // k
    float upper_height = 0;       // k × w1
    DividerBounds bounds;
};
StackDivider stack_divider(float body_space, float total_weight, float upper_weight, float lower_weight,
                           const PanelSizeLimits& upper, const PanelSizeLimits& lower, float min_extent) noexcept;
std::optional<StackResize> resize_stack(const StackDivider& divider, float upper_weight, float lower_weight,
                                        float delta) noexcept;

// The size of a floating window after its resize grip moved by (dx, dy).
Rect resize_window(const Rect& rect, const PanelSizeLimits& limits, const Rect& screen, float dx, float dy,
                   float header_height) noexcept;

}  // namespace tavrin::ui
