#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_panels.hpp"

namespace {

using tavrin::ui::validate_layout_bounds;
using IntLayout = tavrin::ui::Layout<int>;
using IntNode = tavrin::ui::Node<int>;

std::optional<DockError::Kind> failure(const tavrin::ui::DockResult& result) {
    if (result) return std::nullopt;
    return result.error().kind;
}

// A chain of splits whose deepest node is on level `levels`, each level holding its own panel.
IntNode chain(int levels, int first_panel = 0) {
    IntNode node = IntNode::tabs({first_panel + levels - 1});
    for (int level = levels - 1; level >= 1; --level)
        node = IntNode::split(SplitAxis::Horizontal, {}, IntNode::tabs({first_panel + level - 1}), std::move(node));
    return node;
}

// A full binary tree of `count` nodes (odd) whose leaves are empty tab groups.
IntNode full_tree(int count) {
    if (count <= 1) return IntNode::tabs({});
    int left = (count - 1) / 2;
    if (left % 2 == 0) --left;
    return IntNode::split(SplitAxis::Horizontal, {}, full_tree(left), full_tree(count - 1 - left));
}

TEST(DockValidation, LimitsOfTheTree) {
    EXPECT_EQ(failure(validate_layout_bounds(IntLayout{chain(64), {}})), std::nullopt);
    EXPECT_EQ(failure(validate_layout_bounds(IntLayout{chain(65), {}})), DockError::LimitExceeded);
    EXPECT_EQ(failure(validate_layout_bounds(IntLayout{full_tree(8191), {}})), std::nullopt);
    EXPECT_EQ(failure(validate_layout_bounds(IntLayout{full_tree(8193), {}})), DockError::LimitExceeded);

    std::vector<int> many(4097, 7);  // duplicates too: the size is checked first
    EXPECT_EQ(failure(validate_layout_bounds(IntLayout{IntNode::tabs(many), {}})), DockError::LimitExceeded);

    // 4096 distinct panels pass; one more anywhere is over the limit.
    std::vector<int> panels(4096);
    for (int i = 0; i < 4096; ++i) panels[i] = i;
    IntLayout full{IntNode::tabs(panels), {}};
    EXPECT_EQ(failure(validate_layout_bounds(full)), std::nullopt);
    full.floating.push_back({{5000}, 0, Rect{0, 0, 10, 10}});
    EXPECT_EQ(failure(validate_layout_bounds(full)), DockError::LimitExceeded);

    IntLayout windows;
    for (int i = 0; i < 4097; ++i) windows.floating.push_back({{i}, 0, Rect{0, 0, 10, 10}});
    EXPECT_EQ(failure(validate_layout_bounds(windows)), DockError::LimitExceeded);
    EXPECT_EQ(windows.panels().size(), 4096u);
}

TEST(DockValidation, Cases) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto with_size = [](SplitSize size) { return tree(hsplit(tabs({TP::A}), tabs({TP::B}), size)); };
    auto with_window = [](Rect rect) { return Layout{std::nullopt, {Floating{{TP::A}, 0, rect}}}; };
    auto with_height = [](std::optional<float> h) { return tree(Node::stack({StackEntry{TP::A, true, h}})); };
    struct Case {
        const char* what;
        Layout layout;
        std::optional<DockError::Kind> expected;
    };
    const Case cases[] = {
        {"empty layout", Layout{}, std::nullopt},
        {"tree and window share a panel",
         Layout{tabs({TP::A}), {Floating{{TP::A}, 0, Rect{0, 0, 10, 10}}}},
         DockError::DuplicatePanel},
        {"panel twice in a stack",
         tree(Node::stack({StackEntry{TP::A, true, {}}, StackEntry{TP::A, true, {}}})),
         DockError::DuplicatePanel},
        {"active past the end", tree(tabs({TP::A, TP::B}, 2)), DockError::ActiveOutOfBounds},
        {"empty group, active 0", tree(tabs({}, 0)), std::nullopt},
        {"empty group, active 1", tree(tabs({}, 1)), DockError::ActiveOutOfBounds},
        {"empty stack", tree(Node::stack({})), std::nullopt},
        {"window without panels", Layout{std::nullopt, {Floating{{}, 0, Rect{0, 0, 10, 10}}}},
         DockError::InvalidGeometry},
        {"window active past the end", Layout{std::nullopt, {Floating{{TP::A}, 1, Rect{0, 0, 10, 10}}}},
         DockError::ActiveOutOfBounds},
        {"ratio 1", with_size({SplitSize::Ratio, 1.0f}), std::nullopt},
        {"ratio 0", with_size({SplitSize::Ratio, 0.0f}), std::nullopt},
        {"ratio -0", with_size({SplitSize::Ratio, -0.0f}), std::nullopt},
        {"ratio 1.01", with_size({SplitSize::Ratio, 1.01f}), DockError::InvalidGeometry},
        {"ratio NaN", with_size({SplitSize::Ratio, nan}), DockError::InvalidGeometry},
        {"ratio -0.5", with_size({SplitSize::Ratio, -0.5f}), DockError::InvalidGeometry},
        {"fixed 1e6", with_size({SplitSize::FixedFirst, 1'000'000.0f}), std::nullopt},
        {"fixed 1e6+1", with_size({SplitSize::FixedSecond, 1'000'001.0f}), DockError::InvalidGeometry},
        {"fixed infinite", with_size({SplitSize::FixedFirst, inf}), DockError::InvalidGeometry},
        {"window width 0", with_window(Rect{0, 0, 0, 10}), DockError::InvalidGeometry},
        {"window x -1e6", with_window(Rect{-1'000'000.0f, 0, 10, 10}), std::nullopt},
        {"window x -1e6-1", with_window(Rect{-1'000'001.0f, 0, 10, 10}), DockError::InvalidGeometry},
        {"window y NaN", with_window(Rect{0, nan, 10, 10}), DockError::InvalidGeometry},
        {"window height 1e6+1", with_window(Rect{0, 0, 10, 1'000'001.0f}), DockError::InvalidGeometry},
        {"stack height 0", with_height(0.0f), std::nullopt},
        {"stack height -1", with_height(-1.0f), DockError::InvalidGeometry},
        {"stack height infinite", with_height(inf), DockError::InvalidGeometry},
        {"stack height absent", with_height(std::nullopt), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(validate_layout_bounds(c.layout)), c.expected) << c.what;
}

TEST(DockModel, PanelsInWalkOrder) {
    Layout layout{hsplit(vsplit(tabs({TP::A, TP::B}), Node::stack({StackEntry{TP::C, false, 3.0f}})), tabs({TP::D})),
                  {Floating{{TP::X, TP::Tools}, 1, Rect{0, 0, 10, 10}}}};
    EXPECT_EQ(layout.panels(), (std::vector<TP>{TP::A, TP::B, TP::C, TP::D, TP::X, TP::Tools}));
    EXPECT_TRUE(Layout{}.panels().empty());
    EXPECT_EQ(Layout{}.locate(TP::A).error().kind, DockError::MissingPanel);
}

TEST(DockModel, LocateInGroupsAndWindows) {
    Layout group = tree(tabs({TP::A, TP::B, TP::C}));
    auto b = group.locate(TP::B).value();
    EXPECT_EQ(b.anchor, TP::A);
    EXPECT_EQ(b.placement, Placement::tab(TP::C));
    EXPECT_FALSE(b.size || b.stack || b.floating);
    EXPECT_TRUE(b.sibling.empty());
    auto c = group.locate(TP::C).value();
    EXPECT_EQ(c.anchor, TP::A);
    EXPECT_EQ(c.placement, Placement::tab());
    auto a = group.locate(TP::A).value();
    EXPECT_EQ(a.anchor, TP::B);
    EXPECT_EQ(a.placement, Placement::tab(TP::B));

    Layout floating{tabs({TP::Canvas}), {Floating{{TP::A, TP::B}, 0, Rect{5, 6, 70, 80}}}};
    auto fb = floating.locate(TP::B).value();
    EXPECT_EQ(fb.floating, (Rect{5, 6, 70, 80}));
    EXPECT_EQ(fb.anchor, TP::A);
    EXPECT_EQ(fb.placement, Placement::tab());
    Layout lone{tabs({TP::Canvas}), {Floating{{TP::A}, 0, Rect{5, 6, 70, 80}}}};
    auto la = lone.locate(TP::A).value();
    EXPECT_EQ(la.anchor, std::nullopt);
    EXPECT_FALSE(la.placement.zone());

    Layout stack = tree(hsplit(tabs({TP::Canvas}), Node::stack({StackEntry{TP::A, false, 12.0f}})));
    auto sa = stack.locate(TP::A).value();
    EXPECT_EQ(sa.stack, (tavrin::ui::StackState{false, 12.0f}));
    EXPECT_EQ(sa.placement, Placement::split(Zone::Right));

    Layout whole = tree(tabs({TP::A}));
    auto wa = whole.locate(TP::A).value();
    EXPECT_EQ(wa.anchor, std::nullopt);
    EXPECT_EQ(wa.placement, Placement::tab());
}

TEST(DockModel, LocateThroughSplits) {
    SplitSize size{SplitSize::FixedFirst, 200.0f};
    Layout layout = tree(hsplit(tabs({TP::A}), hsplit(tabs({TP::B}), tabs({TP::C})), size));
    auto a = layout.locate(TP::A).value();
    EXPECT_EQ(a.anchor, TP::B);
    EXPECT_EQ(a.placement, Placement::split(Zone::Left));
    EXPECT_EQ(a.size, size);
    EXPECT_EQ(a.sibling, (std::vector<TP>{TP::B, TP::C}));

    Layout vertical = tree(vsplit(tabs({TP::A}), tabs({TP::B})));
    EXPECT_EQ(vertical.locate(TP::B).value().placement, Placement::split(Zone::Bottom));

    // The other side of the innermost split is empty: the next split up decides.
    Layout empty_side = tree(vsplit(tabs({TP::A}), hsplit(tabs({}), tabs({TP::B}))));
    auto eb = empty_side.locate(TP::B).value();
    EXPECT_EQ(eb.placement, Placement::split(Zone::Bottom));
    EXPECT_EQ(eb.sibling, (std::vector<TP>{TP::A}));

    EXPECT_EQ(tree(tabs({TP::A}, 3)).locate(TP::A).error().kind, DockError::ActiveOutOfBounds);
    EXPECT_EQ(layout.locate(TP::X).error().kind, DockError::MissingPanel);
}

}  // namespace
