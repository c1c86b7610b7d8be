#include <gtest/gtest.h>

#include "tavrin/ui/docking/geometry.hpp"

namespace {

using namespace tavrin::ui;

TEST(DockGeometry, SplitShares) {
    auto ratio = split_geometry(Rect{0, 0, 404, 100}, SplitAxis::Horizontal, {SplitSize::Ratio, 0.5f}, 4, 0);
    EXPECT_FLOAT_EQ(ratio.first.width, 200);
    EXPECT_FLOAT_EQ(ratio.divider.x, 200);
    EXPECT_FLOAT_EQ(ratio.divider.width, 4);
    EXPECT_FLOAT_EQ(ratio.second.x, 204);
    EXPECT_FLOAT_EQ(ratio.second.width, 200);
    EXPECT_FLOAT_EQ(ratio.available, 400);

    auto fixed = split_geometry(Rect{0, 0, 404, 100}, SplitAxis::Horizontal, {SplitSize::FixedSecond, 100}, 4, 0);
    EXPECT_FLOAT_EQ(fixed.first.width, 300);
    EXPECT_FLOAT_EQ(fixed.second.width, 100);

    auto vertical = split_geometry(Rect{10, 20, 50, 104}, SplitAxis::Vertical, {SplitSize::FixedFirst, 500}, 4, 0);
    EXPECT_FLOAT_EQ(vertical.first.height, 100);  // clamped to the available extent
    EXPECT_FLOAT_EQ(vertical.second.height, 0);
    EXPECT_FLOAT_EQ(vertical.second.y, 124);

    // A gap wider than the extent takes all of it.
    auto narrow = split_geometry(Rect{0, 0, 3, 10}, SplitAxis::Horizontal, {SplitSize::Ratio, 0.5f}, 4, 0);
    EXPECT_FLOAT_EQ(narrow.available, 0);
}

TEST(DockGeometry, DividerBounds) {
    // First child at least 240 wide: drawn 240 wide whatever the stored ratio says.
    auto wide_min = divider_bounds(240, kMaxExtent, 40, kMaxExtent, 600);
    EXPECT_FLOAT_EQ(wide_min.low, 240);
    EXPECT_FLOAT_EQ(wide_min.high, 560);
    auto scaled = divider_bounds(300, kMaxExtent, 300, kMaxExtent, 400);
    EXPECT_FLOAT_EQ(scaled.low, 200);
    EXPECT_FLOAT_EQ(scaled.high, 200);
    // The document view (at least 160) beside Tools (240 to 520) in 400 points.
    auto document_tools = divider_bounds(160, kMaxExtent, 240, 520, 400);
    EXPECT_FLOAT_EQ(document_tools.low, 160);
    EXPECT_FLOAT_EQ(document_tools.high, 160);
    // Contradicting maximums are dropped.
    auto contradiction = divider_bounds(10, 20, 10, 20, 100);
    EXPECT_FLOAT_EQ(contradiction.low, 10);
    EXPECT_FLOAT_EQ(contradiction.high, 90);

    EXPECT_EQ(size_for_extent(SplitSize::FixedSecond, 300, 400), (SplitSize{SplitSize::FixedSecond, 100}));
    EXPECT_EQ(size_for_extent(SplitSize::Ratio, 100, 400), (SplitSize{SplitSize::Ratio, 0.25f}));
    EXPECT_EQ(size_for_extent(SplitSize::FixedFirst, 500, 400), (SplitSize{SplitSize::FixedFirst, 400}));
    EXPECT_EQ(size_for_extent(SplitSize::Ratio, 100, 0), std::nullopt);
}

TEST(DockGeometry, Limits) {
    const PanelSizeLimits canvas{160, 160, kMaxExtent, kMaxExtent};
    const PanelSizeLimits tools{240, 120, 520, kMaxExtent};
    const PanelSizeLimits inspector{260, 120, 520, kMaxExtent};
    auto tools_window = tab_group_limits(std::span(&tools, 1), 96, 26, true);
    EXPECT_EQ(tools_window, (PanelSizeLimits{240, 146, 520, kMaxExtent}));
    auto canvas_group = tab_group_limits(std::span(&canvas, 1), 96, 26, false);
    EXPECT_EQ(canvas_group, (PanelSizeLimits{160, 160, kMaxExtent, kMaxExtent}));
    const PanelSizeLimits both[] = {tools, inspector};
    EXPECT_EQ(tab_group_limits(both, 96, 26, true), (PanelSizeLimits{260, 146, 520, kMaxExtent}));

    auto split = split_limits(SplitAxis::Horizontal, canvas_group, tools_window, 4);
    EXPECT_EQ(split, (PanelSizeLimits{404, 160, kMaxExtent, kMaxExtent}));
    auto column = split_limits(SplitAxis::Vertical, tools_window, tools_window, 4);
    EXPECT_EQ(column, (PanelSizeLimits{240, 296, 520, kMaxExtent}));

    const StackItem entries[] = {{true, std::nullopt, tools}, {false, std::nullopt, inspector}};
    EXPECT_EQ(stack_limits(entries, 96, 26), (PanelSizeLimits{260, 26 + 120 + 26, 520, kMaxExtent}));

    EXPECT_TRUE(usable_limits(tools));
    EXPECT_FALSE(usable_limits(PanelSizeLimits{2'000'000, 0, kMaxExtent, kMaxExtent}));
    EXPECT_FALSE(usable_limits(PanelSizeLimits{50, 0, 40, kMaxExtent}));
    EXPECT_FALSE(usable_limits(PanelSizeLimits{-1, 0, 40, kMaxExtent}));
}

TEST(DockGeometry, TabLayout) {
    const float three[] = {100, 100, 100};
    auto shrunk = layout_tabs(three, 0, 260);
    ASSERT_EQ(shrunk.visible.size(), 3u);
    for (const auto& tab : shrunk.visible) EXPECT_NEAR(tab.width, 86.67f, 0.01f);
    EXPECT_TRUE(shrunk.hidden.empty());
    EXPECT_EQ(shrunk.overflow_width, 0);

    auto roomy = layout_tabs(three, 0, 400);
    EXPECT_EQ(roomy.visible[2], (TabLayout::Visible{2, 100}));

    const float one[] = {300};
    EXPECT_EQ(layout_tabs(one, 0, 120).visible[0].width, 120);

    // Ten tabs in 150 points: the active one and two more fit with 40 points each in 128.
    std::vector<float> ten(10, 90);
    auto listed = layout_tabs(ten, 5, 150);
    ASSERT_EQ(listed.visible.size(), 3u);
    EXPECT_EQ(listed.visible[0].index, 0u);
    EXPECT_EQ(listed.visible[1].index, 1u);
    EXPECT_EQ(listed.visible[2].index, 5u);
    EXPECT_EQ(listed.hidden, (std::vector<std::size_t>{2, 3, 4, 6, 7, 8, 9}));
    EXPECT_EQ(listed.overflow_width, 22);
    float used = listed.overflow_width;
    for (const auto& tab : listed.visible) used += tab.width;
    EXPECT_NEAR(used, 150.0f, 0.01f);

    // The active tab is shown even when it is the last; a narrow later tab may still fit.
    const float mixed[] = {90, 90, 90, 30, 90};
    auto last = layout_tabs(mixed, 4, 140);
    std::vector<std::size_t> shown;
    for (const auto& tab : last.visible) shown.push_back(tab.index);
    EXPECT_EQ(shown, (std::vector<std::size_t>{0, 3, 4}));
    EXPECT_EQ(last.hidden, (std::vector<std::size_t>{1, 2}));
    // A tab never gets narrower than its desired width or 40 points.
    for (const auto& tab : last.visible) EXPECT_GE(tab.width, std::min(mixed[tab.index], kMinTabWidth));
}

TEST(DockGeometry, Zones) {
    Rect square{0, 0, 100, 100};
    EXPECT_EQ(zone_at(square, 0, 50, 50), Zone::Center);
    EXPECT_EQ(zone_at(square, 0, 20, 20), Zone::Left);  // ties keep the earlier candidate
    EXPECT_EQ(zone_at(square, 0, 90, 50), Zone::Right);
    EXPECT_EQ(zone_at(square, 0, 50, 10), Zone::Top);
    EXPECT_EQ(zone_at(square, 0, 50, 80), Zone::Bottom);
    EXPECT_EQ(zone_at(square, 0, 50, 74), Zone::Center);
    EXPECT_EQ(zone_at(square, 30, 50, 10), Zone::Center);  // inside the top band
    EXPECT_EQ(zone_at(square, 0, 150, 50), std::nullopt);
    EXPECT_EQ(zone_at(Rect{0, 0, 0, 100}, 0, 0, 50), std::nullopt);
    EXPECT_EQ(zone_at(square, -1, 50, 50), std::nullopt);

    EXPECT_EQ(zone_preview(square, Zone::Right), (Rect{50, 0, 50, 100}));
    EXPECT_EQ(zone_preview(square, Zone::Top), (Rect{0, 0, 100, 50}));
    EXPECT_EQ(zone_preview(square, Zone::Center), square);
}

TEST(DockGeometry, KeepInside) {
    Rect screen{0, 0, 1440, 920};
    EXPECT_EQ(keep_inside(Rect{124, 124, 300, 400}, screen), (Rect{124, 124, 300, 400}));
    EXPECT_EQ(keep_inside(Rect{1300, 700, 300, 400}, screen), (Rect{1140, 520, 300, 400}));
    EXPECT_EQ(keep_inside(Rect{-50, 10, 2000, 0}, screen), (Rect{0, 10, 1440, 1}));
    EXPECT_EQ(keep_inside(Rect{5, 5, 10, 10}, Rect{0, 0, 0, 10}), (Rect{5, 5, 10, 10}));
}

TEST(DockGeometry, Stacks) {
    const StackItem closed[] = {{false, {}, {}}, {false, {}, {}}, {false, {}, {}}};
    auto collapsed = stack_geometry(Rect{0, 0, 200, 300}, closed, 26, 40);
    EXPECT_FLOAT_EQ(collapsed.entries[2].entry.y, 52);
    EXPECT_FLOAT_EQ(collapsed.entries[2].entry.height, 26);
    EXPECT_EQ(collapsed.total_weight, 0);

    const StackItem middle_closed[] = {{true, 100.0f, {}}, {false, 5.0f, {}}, {true, 300.0f, {}}};
    auto stack = stack_geometry(Rect{0, 0, 200, 478}, middle_closed, 26, 40);
    EXPECT_FLOAT_EQ(stack.body_space, 400);
    EXPECT_FLOAT_EQ(stack.total_weight, 400);
    EXPECT_FLOAT_EQ(stack.entries[0].body.height, 100);
    EXPECT_FLOAT_EQ(stack.entries[1].entry.y, 126);
    EXPECT_FALSE(stack.entries[1].has_body);
    EXPECT_FLOAT_EQ(stack.entries[2].body.height, 300);
    EXPECT_FLOAT_EQ(stack.entries[2].entry.y + stack.entries[2].entry.height, 478);

    // Headers shrink when the stack is shorter than its headers.
    auto tiny = stack_geometry(Rect{0, 0, 200, 30}, middle_closed, 26, 40);
    EXPECT_FLOAT_EQ(tiny.entries[0].header.height, 10);
    EXPECT_EQ(tiny.body_space, 0);

    // The divider under the first entry shares the first and third entries' space.
    PanelSizeLimits limits{0, 0, kMaxExtent, kMaxExtent};
    auto divider = stack_divider(stack.body_space, stack.total_weight, 100, 300, limits, limits, 40);
    EXPECT_FLOAT_EQ(divider.points_per_weight, 1);
    EXPECT_FLOAT_EQ(divider.bounds.low, 40);
    EXPECT_FLOAT_EQ(divider.bounds.high, 360);
    auto resized = resize_stack(divider, 100, 300, 50).value();
    EXPECT_FLOAT_EQ(resized.upper_weight, 150);
    EXPECT_FLOAT_EQ(resized.lower_weight, 250);
    EXPECT_FLOAT_EQ(resize_stack(divider, 100, 300, -500)->upper_weight, 40);
    EXPECT_EQ(resize_stack(divider, 100, 300, 0), std::nullopt);
    EXPECT_FLOAT_EQ(stack_weight(0.2f, 40), 1);
}

TEST(DockGeometry, ResizeGrip) {
    PanelSizeLimits tools{240, 146, 520, kMaxExtent};
    Rect screen{0, 0, 1440, 920};
    Rect window{100, 100, 300, 200};
    EXPECT_EQ(resize_window(window, tools, screen, -500, -500, 26), (Rect{100, 100, 240, 146}));
    EXPECT_EQ(resize_window(window, tools, screen, 900, 2000, 26), (Rect{100, 100, 520, 920}));
    PanelSizeLimits loose{0, 0, kMaxExtent, kMaxExtent};
    EXPECT_EQ(resize_window(window, loose, screen, -500, -500, 26), (Rect{100, 100, 40, 46}));
}

}  // namespace
