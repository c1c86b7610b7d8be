#include <gtest/gtest.h>

#include "test_panels.hpp"

namespace {

using tavrin::ui::PanelCapabilities;
using A = Action;

const Rect kWindow{10, 20, 300, 200};

// Applies an action and checks that a failure leaves the layout exactly as it was.
std::optional<DockError::Kind> apply(Layout& layout, const Action& action) {
    Layout before = layout;
    auto result = layout.apply(action);
    if (result) return std::nullopt;
    EXPECT_EQ(layout, before) << "a failed action changed the layout";
    return result.error().kind;
}

TEST(DockActions, MoveCases) {
    Layout self = tree(tabs({TP::A, TP::B}));
    EXPECT_EQ(apply(self, A::Move{TP::A, TP::A, Placement::tab()}), DockError::UnsupportedPlacement);

    Layout before_itself = tree(tabs({TP::A, TP::B}, 0));
    EXPECT_EQ(apply(before_itself, A::Move{TP::B, TP::A, Placement::tab(TP::B)}), std::nullopt);
    EXPECT_EQ(before_itself, tree(tabs({TP::A, TP::B}, 0)));
    Layout apart = tree(hsplit(tabs({TP::A}), tabs({TP::B})));
    EXPECT_EQ(apply(apart, A::Move{TP::B, TP::A, Placement::tab(TP::B)}), DockError::UnsupportedPlacement);
    EXPECT_EQ(apply(apart, A::Move{TP::A, TP::B, Placement::tab(TP::C)}), DockError::MissingDestination);
    EXPECT_EQ(apply(apart, A::Move{TP::A, TP::X, Placement::tab()}), DockError::MissingDestination);
    EXPECT_EQ(apply(apart, A::Move{TP::X, TP::A, Placement::tab()}), DockError::MissingPanel);

    Layout reorder = tree(tabs({TP::A, TP::B, TP::C}));
    EXPECT_EQ(apply(reorder, A::Move{TP::C, TP::A, Placement::tab(TP::B)}), std::nullopt);
    EXPECT_EQ(reorder, tree(tabs({TP::A, TP::C, TP::B}, 1)));

    Layout collapse = tree(hsplit(tabs({TP::A}), tabs({TP::B, TP::C}, 0)));
    EXPECT_EQ(apply(collapse, A::Move{TP::A, TP::B, Placement::split(Zone::Center)}), std::nullopt);
    EXPECT_EQ(collapse, tree(tabs({TP::B, TP::A, TP::C}, 1)));

    Layout beside = tree(tabs({TP::A, TP::B}));
    EXPECT_EQ(apply(beside, A::Move{TP::A, TP::B, Placement::split(Zone::Left)}), std::nullopt);
    EXPECT_EQ(beside, tree(hsplit(tabs({TP::A}), tabs({TP::B}))));

    Layout below = tree(tabs({TP::A, TP::B}));
    EXPECT_EQ(apply(below, A::Move{TP::A, TP::B, Placement::split(Zone::Bottom)}), std::nullopt);
    EXPECT_EQ(below, tree(vsplit(tabs({TP::B}), tabs({TP::A}))));

    // A stack entry keeps its state when it lands in a stack, and becomes a tab elsewhere.
    Layout stacks = tree(hsplit(Node::stack({StackEntry{TP::A, false, 5.0f}}),
                                Node::stack({StackEntry{TP::B, true, {}}, StackEntry{TP::C, true, {}}})));
    EXPECT_EQ(apply(stacks, A::Move{TP::A, TP::B, Placement::tab(TP::C)}), std::nullopt);
    EXPECT_EQ(stacks, tree(Node::stack({StackEntry{TP::B, true, {}}, StackEntry{TP::A, false, 5.0f},
                                        StackEntry{TP::C, true, {}}})));
}

TEST(DockActions, FloatingWindowsTakeTabsOnly) {
    Layout layout{tabs({TP::Canvas, TP::B}), {Floating{{TP::A, TP::C}, 0, kWindow}}};
    EXPECT_EQ(apply(layout, A::Move{TP::B, TP::A, Placement::split(Zone::Right)}), DockError::UnsupportedPlacement);
    EXPECT_EQ(apply(layout, A::OpenAt{TP::X, TP::A, Placement::split(Zone::Right)}), DockError::UnsupportedPlacement);
    EXPECT_EQ(apply(layout, A::Move{TP::B, TP::A, Placement::split(Zone::Center)}), std::nullopt);
    EXPECT_EQ(layout, (Layout{tabs({TP::Canvas}), {Floating{{TP::A, TP::B, TP::C}, 1, kWindow}}}));

    Layout lone{tabs({TP::Canvas}), {Floating{{TP::A}, 0, kWindow}, Floating{{TP::B}, 0, kWindow}}};
    Rect moved{50, 60, 100, 100};
    EXPECT_EQ(apply(lone, A::Float{TP::A, moved}), std::nullopt);
    EXPECT_EQ(lone, (Layout{tabs({TP::Canvas}), {Floating{{TP::B}, 0, kWindow}, Floating{{TP::A}, 0, moved}}}));
    EXPECT_EQ(apply(lone, A::Float{TP::A, Rect{0, 0, 0, 10}}), DockError::InvalidGeometry);
    EXPECT_EQ(apply(lone, A::Float{TP::X, moved}), DockError::MissingPanel);
    EXPECT_EQ(apply(lone, A::MoveFloating{TP::B, moved}), std::nullopt);
    EXPECT_EQ(lone.floating[0].rect, moved);
    EXPECT_EQ(apply(lone, A::MoveFloating{TP::Canvas, moved}), DockError::MissingPanel);
}

TEST(DockActions, CloseKeepsTheActiveTab) {
    struct Case {
        std::size_t active;
        TP closed;
        Node expected;
    };
    const Case cases[] = {
        {1, TP::B, tabs({TP::A, TP::C}, 1)},
        {2, TP::C, tabs({TP::A, TP::B}, 1)},
        {2, TP::A, tabs({TP::B, TP::C}, 1)},
        {0, TP::C, tabs({TP::A, TP::B}, 0)},
    };
    for (const auto& c : cases) {
        Layout layout = tree(tabs({TP::A, TP::B, TP::C}, c.active));
        EXPECT_EQ(apply(layout, A::Close{c.closed}), std::nullopt);
        EXPECT_EQ(layout, tree(c.expected)) << "closing " << c.closed << " with active " << c.active;
    }

    Layout last = tree(tabs({TP::A}));
    EXPECT_EQ(apply(last, A::Close{TP::A}), std::nullopt);
    EXPECT_FALSE(last.root);
    EXPECT_EQ(apply(last, A::Close{TP::A}), DockError::MissingPanel);
    EXPECT_EQ(apply(last, A::Open{TP::B, std::nullopt}), std::nullopt);
    EXPECT_EQ(last, tree(tabs({TP::B})));
    EXPECT_EQ(apply(last, A::Open{TP::C, std::nullopt}), DockError::MissingDestination);
    EXPECT_EQ(apply(last, A::Open{TP::C, TP::B}), std::nullopt);
    EXPECT_EQ(last, tree(tabs({TP::B, TP::C}, 1)));

    // Closing the only panel of one side takes the split away.
    Layout split = tree(vsplit(tabs({TP::A}), hsplit(tabs({TP::B}), tabs({TP::C}))));
    EXPECT_EQ(apply(split, A::Close{TP::C}), std::nullopt);
    EXPECT_EQ(split, tree(vsplit(tabs({TP::A}), tabs({TP::B}))));
}

TEST(DockActions, OpenAndActivate) {
    Layout shown = tree(tabs({TP::A, TP::B}, 1));
    EXPECT_EQ(apply(shown, A::Open{TP::A, TP::X}), std::nullopt);
    EXPECT_EQ(shown, tree(tabs({TP::A, TP::B}, 0)));

    Layout stack = tree(Node::stack({StackEntry{TP::A, false, 4.0f}}));
    EXPECT_EQ(apply(stack, A::Open{TP::A, std::nullopt}), std::nullopt);
    EXPECT_EQ(stack, tree(Node::stack({StackEntry{TP::A, true, 4.0f}})));

    Layout window{std::nullopt, {Floating{{TP::A, TP::B}, 0, kWindow}}};
    EXPECT_EQ(apply(window, A::Activate{TP::B}), std::nullopt);
    EXPECT_EQ(window.floating[0].active, 1u);
    EXPECT_EQ(apply(window, A::Activate{TP::C}), DockError::MissingPanel);

    Layout open_at = tree(tabs({TP::A, TP::B}));
    EXPECT_EQ(apply(open_at, A::OpenAt{TP::C, TP::A, Placement::tab(TP::D)}), DockError::MissingDestination);
    EXPECT_EQ(apply(open_at, A::OpenAt{TP::C, TP::A, Placement::tab(TP::B)}), std::nullopt);
    EXPECT_EQ(open_at, tree(tabs({TP::A, TP::C, TP::B}, 1)));
    // A panel already shown is moved.
    EXPECT_EQ(apply(open_at, A::OpenAt{TP::C, TP::A, Placement::split(Zone::Top)}), std::nullopt);
    EXPECT_EQ(open_at, tree(vsplit(tabs({TP::C}), tabs({TP::A, TP::B}, 1))));
}

TEST(DockActions, SplitsAndStacks) {
    Layout group = tree(tabs({TP::A}));
    EXPECT_EQ(apply(group, A::ResizeSplit{{}, {SplitSize::Ratio, 0.3f}}), DockError::MissingDestination);
    EXPECT_EQ(apply(group, A::ResizeSplit{std::vector<bool>(64, false), {SplitSize::Ratio, 0.3f}}),
              DockError::LimitExceeded);

    Layout nested = tree(hsplit(tabs({TP::A}), vsplit(tabs({TP::B}), tabs({TP::C}))));
    EXPECT_EQ(apply(nested, A::ResizeSplit{{true}, {SplitSize::FixedSecond, 90.0f}}), std::nullopt);
    EXPECT_EQ(nested.root->as_split()->second->as_split()->size, (SplitSize{SplitSize::FixedSecond, 90.0f}));
    EXPECT_EQ(apply(nested, A::ResizeSplit{{false}, {SplitSize::Ratio, 0.3f}}), DockError::MissingDestination);
    EXPECT_EQ(apply(nested, A::ResizeSplit{{true, false, true}, {SplitSize::Ratio, 0.3f}}),
              DockError::MissingDestination);
    EXPECT_EQ(apply(nested, A::ResizeSplit{{}, {SplitSize::Ratio, 2.0f}}), DockError::InvalidGeometry);
    EXPECT_EQ(apply(nested, A::SetStackOpen{TP::A, false}), DockError::MissingPanel);

    Layout stack = tree(Node::stack({StackEntry{TP::A, true, 30.0f}, StackEntry{TP::B, true, {}}}));
    EXPECT_EQ(apply(stack, A::SetStackOpen{TP::B, false}), std::nullopt);
    EXPECT_FALSE(stack.root->as_stack()->entries[1].open);
    EXPECT_EQ(apply(stack, A::ResizeStack{TP::A, 2'000'000.0f}), DockError::InvalidGeometry);
    EXPECT_EQ(apply(stack, A::ResizeStack{TP::A, std::nullopt}), std::nullopt);
    EXPECT_EQ(stack.root->as_stack()->entries[0].height, std::nullopt);
    EXPECT_EQ(apply(stack, A::ResizeStack{TP::C, 3.0f}), DockError::MissingPanel);
    Layout empty;
    EXPECT_EQ(apply(empty, A::SetStackOpen{TP::A, true}), DockError::MissingPanel);
}

TEST(DockActions, FinalValidationRefusesADeeperTree) {
    using IntLayout = tavrin::ui::Layout<int>;
    using IntNode = tavrin::ui::Node<int>;
    IntNode node = IntNode::tabs({63});
    for (int level = 63; level >= 1; --level)
        node = IntNode::split(SplitAxis::Horizontal, {}, IntNode::tabs({level - 1}), std::move(node));
    IntLayout layout{std::move(node), {}};
    IntLayout before = layout;
    auto result = layout.apply(tavrin::ui::Action<int>::OpenAt{100, 63, tavrin::ui::Placement<int>::split(Zone::Left)});
    EXPECT_EQ(result.error().kind, DockError::LimitExceeded);
    EXPECT_EQ(layout, before);
    // The raw step itself hands back its own changed copy, never touching the caller's layout.
    auto raw = tavrin::ui::apply_dock_action(layout, tavrin::ui::Action<int>(tavrin::ui::Action<int>::Close{63}));
    ASSERT_TRUE(raw);
    EXPECT_NE(*raw, layout);
    EXPECT_EQ(layout, before);
}

TEST(DockActions, CapabilitiesAreCheckedFirst) {
    auto caps = [](TP panel) { return panel == TP::X ? PanelCapabilities::none() : PanelCapabilities{}; };
    Layout layout = tree(hsplit(tabs({TP::X}), tabs({TP::A})));
    auto checked = [&](const Action& action) -> std::optional<DockError::Kind> {
        Layout before = layout;
        auto result = layout.apply_checked(action, caps);
        if (result) return std::nullopt;
        EXPECT_EQ(layout, before);
        return result.error().kind;
    };
    EXPECT_EQ(checked(A::Close{TP::X}), DockError::NotAllowed);
    EXPECT_EQ(checked(A::Open{TP::B, TP::X}), DockError::NotAllowed);
    EXPECT_EQ(checked(A::Move{TP::A, TP::X, Placement::tab()}), DockError::NotAllowed);
    EXPECT_EQ(checked(A::Move{TP::A, TP::X, Placement::split(Zone::Center)}), DockError::NotAllowed);
    EXPECT_EQ(checked(A::Move{TP::X, TP::A, Placement::split(Zone::Left)}), DockError::NotAllowed);
    EXPECT_EQ(checked(A::Float{TP::X, kWindow}), DockError::NotAllowed);
    EXPECT_EQ(checked(A::Activate{TP::X}), std::nullopt);
    EXPECT_EQ(checked(A::OpenAt{TP::B, TP::X, Placement::split(Zone::Left)}), std::nullopt);
    EXPECT_EQ(layout, tree(hsplit(hsplit(tabs({TP::B}), tabs({TP::X})), tabs({TP::A}))));
    // An invalid layout is refused before the capabilities are asked.
    Layout invalid = tree(tabs({TP::X}, 4));
    EXPECT_EQ(invalid.apply_checked(A::Close{TP::X}, caps).error().kind, DockError::ActiveOutOfBounds);
}

TEST(DockRestore, HideAndShowAgain) {
    const Layout start = tree(hsplit(tabs({TP::Tools}), hsplit(tabs({TP::Canvas}), tabs({TP::Inspector}),
                                                                {SplitSize::FixedSecond, 330.0f}),
                                     {SplitSize::FixedFirst, 272.0f}));
    for (TP panel : {TP::Tools, TP::Inspector}) {
        Layout layout = start;
        auto location = layout.locate(panel).value();
        ASSERT_TRUE(layout.apply(A::Close{panel}));
        EXPECT_EQ(layout.restore(panel, location), tavrin::ui::DockResult{}) << panel;
        EXPECT_EQ(layout, start) << panel;
        EXPECT_EQ(layout.restore(panel, location).error().kind, DockError::DuplicatePanel);
    }

    // The right side has since become a different set of panels.
    Layout changed = tree(hsplit(tabs({TP::A}), tabs({TP::B})));
    auto a = changed.locate(TP::A).value();
    ASSERT_TRUE(changed.apply(A::Close{TP::A}));
    ASSERT_TRUE(changed.apply(A::OpenAt{TP::C, TP::B, Placement::tab()}));
    Layout before = changed;
    EXPECT_EQ(changed.restore(TP::A, a).error().kind, DockError::MissingDestination);
    EXPECT_EQ(changed, before);
}

TEST(DockRestore, StacksWindowsAndBadLocations) {
    Layout stack = tree(hsplit(tabs({TP::Canvas}), Node::stack({StackEntry{TP::A, false, 40.0f}})));
    const Layout start = stack;
    auto a = stack.locate(TP::A).value();
    ASSERT_TRUE(stack.apply(A::Close{TP::A}));
    ASSERT_TRUE(stack.restore(TP::A, a));
    EXPECT_EQ(stack, start);

    Layout window{tabs({TP::Canvas}), {Floating{{TP::A, TP::B}, 1, kWindow}}};
    auto b = window.locate(TP::B).value();
    auto wa = window.locate(TP::A).value();
    ASSERT_TRUE(window.apply(A::Close{TP::B}));
    ASSERT_TRUE(window.restore(TP::B, b));
    EXPECT_EQ(window, (Layout{tabs({TP::Canvas}), {Floating{{TP::A, TP::B}, 1, kWindow}}}));
    // Alone in its window: it gets a window of its own at the remembered place.
    ASSERT_TRUE(window.apply(A::Close{TP::B}));
    auto lone = window.locate(TP::A).value();
    ASSERT_TRUE(window.apply(A::Close{TP::A}));
    ASSERT_TRUE(window.restore(TP::A, lone));
    EXPECT_EQ(window, (Layout{tabs({TP::Canvas}), {Floating{{TP::A}, 0, kWindow}}}));
    // An anchor that no longer floats.
    Layout docked = tree(tabs({TP::Canvas, TP::A}));
    EXPECT_EQ(docked.restore(TP::B, wa).error().kind, DockError::MissingDestination);
    EXPECT_EQ(docked.restore(TP::X, b).error().kind, DockError::MissingDestination);

    Layout layout = tree(tabs({TP::Canvas}));
    Location bad;
    bad.anchor = TP::Canvas;
    bad.placement = Placement::split(Zone::Left);
    bad.size = SplitSize{SplitSize::Ratio, 3.0f};
    EXPECT_EQ(layout.restore(TP::A, bad).error().kind, DockError::InvalidGeometry);
    bad.size.reset();
    bad.sibling = {TP::Canvas, TP::Canvas};
    EXPECT_EQ(layout.restore(TP::A, bad).error().kind, DockError::UnsupportedPlacement);
    bad.sibling = {TP::B};
    EXPECT_EQ(layout.restore(TP::A, bad).error().kind, DockError::UnsupportedPlacement);
    bad.sibling.clear();
    bad.stack = tavrin::ui::StackState{true, -3.0f};
    EXPECT_EQ(layout.restore(TP::A, bad).error().kind, DockError::InvalidGeometry);
    bad.stack.reset();
    ASSERT_TRUE(layout.restore(TP::A, bad));
    EXPECT_EQ(layout, tree(hsplit(tabs({TP::A}), tabs({TP::Canvas}))));
}

}  // namespace
