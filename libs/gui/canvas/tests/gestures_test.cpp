// Wheel page turning and middle-button panning.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zantorel/gui/canvas/gestures.hpp"
#include "zantorel/gui/canvas/view.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::canvas {
namespace {

TEST(PageTurn, WheelNotchesTurnAtOnceOnlyAtTheEdge) {
    PageTurnState s;
    EXPECT_EQ(classify_page_turn(s, WheelUnit::Lines, -1, TouchPhase::Move, 10.0, false), PageTurn::None);
    EXPECT_EQ(s.accumulated, 0);
    EXPECT_EQ(classify_page_turn(s, WheelUnit::Lines, -1, TouchPhase::Move, 10.5, true), PageTurn::Forward);
    EXPECT_EQ(classify_page_turn(s, WheelUnit::Lines, 1, TouchPhase::Move, 11.0, true), PageTurn::Backward);
    EXPECT_EQ(classify_page_turn(s, WheelUnit::Pages, -0.1f, TouchPhase::Move, 12.0, true), PageTurn::Forward);
    // A fine wheel (SDL's precise line deltas) is no notch: half a line gathers 20 points.
    PageTurnState fine;
    EXPECT_EQ(classify_page_turn(fine, WheelUnit::Lines, -0.5f, TouchPhase::Move, 1.0, true), PageTurn::None);
    EXPECT_EQ(fine.accumulated, -20);
    EXPECT_EQ(classify_page_turn(fine, WheelUnit::Lines, -0.5f, TouchPhase::Move, 1.01, true), PageTurn::Forward);
}

TEST(PageTurn, PointDeltas) {
    PageTurnState s;
    classify_page_turn(s, WheelUnit::Points, -1, TouchPhase::Move, 5.0, true);
    s.accumulated = 0;
    // 0.01 s after the previous event: no notch, it adds 10 points.
    EXPECT_EQ(classify_page_turn(s, WheelUnit::Points, -10, TouchPhase::Move, 5.01, true), PageTurn::None);
    EXPECT_EQ(s.accumulated, -10);
    // Too soon after the last scroll for a notch: -100 adds 40 points, a turn by itself.
    PageTurnState big;
    big.last_event_at = big.last_scroll_at = 0.99;
    EXPECT_EQ(classify_page_turn(big, WheelUnit::Points, -100, TouchPhase::Move, 1.0, true), PageTurn::Forward);
    EXPECT_EQ(big.accumulated, 0);
    EXPECT_EQ(big.last_turn, PageTurn::Forward);
}

TEST(PageTurn, TrackpadSwipeTurnsOncePerDirectionThroughItsMomentum) {
    PageTurnState s;
    double t = 100.0;
    const double step = 1.0 / 60;
    EXPECT_EQ(classify_page_turn(s, WheelUnit::Points, 0, TouchPhase::Start, t, true), PageTurn::None);
    int turned_at = 0;
    for (int i = 1; i <= 30; ++i) {
        t += step;
        if (classify_page_turn(s, WheelUnit::Points, -3, TouchPhase::Move, t, true) == PageTurn::Forward) {
            EXPECT_EQ(turned_at, 0) << "a second turn in the same swipe";
            turned_at = i;
        }
    }
    EXPECT_EQ(turned_at, 14);
    t += step;
    classify_page_turn(s, WheelUnit::Points, 0, TouchPhase::End, t, true);
    t += 0.05;  // the momentum phase of the same swipe
    classify_page_turn(s, WheelUnit::Points, 0, TouchPhase::Start, t, true);
    EXPECT_EQ(s.phase_state, SwipePhase::Momentum);
    for (int i = 0; i < 30; ++i) {
        t += step;
        EXPECT_EQ(classify_page_turn(s, WheelUnit::Points, -3, TouchPhase::Move, t, true), PageTurn::None);
    }
    // Back the other way while the view stands at the top edge.
    int back_at = 0;
    for (int i = 1; i <= 20 && !back_at; ++i) {
        t += step;
        if (classify_page_turn(s, WheelUnit::Points, 3, TouchPhase::Move, t, true) == PageTurn::Backward) back_at = i;
    }
    EXPECT_EQ(back_at, 14);
    t += step;
    classify_page_turn(s, WheelUnit::Points, 0, TouchPhase::End, t, true);

    // A new swipe 0.2 s after the end may turn again in the same direction.
    t += 0.2;
    classify_page_turn(s, WheelUnit::Points, 0, TouchPhase::Start, t, true);
    EXPECT_EQ(s.phase_state, SwipePhase::Fresh);
    EXPECT_EQ(s.last_turn, PageTurn::None);
}

TEST(PageTurn, NonFiniteTimesChangeNothing) {
    PageTurnState s;
    s.accumulated = 5;
    for (double t : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(classify_page_turn(s, WheelUnit::Lines, -1, TouchPhase::Move, t, true), PageTurn::None);
        EXPECT_EQ(s.accumulated, 5);
        EXPECT_TRUE(std::isinf(s.last_event_at));
    }
    EXPECT_EQ(classify_page_turn(s, WheelUnit::Lines, std::numeric_limits<float>::quiet_NaN(), TouchPhase::Move, 1.0,
                                 true),
              PageTurn::None);
}

TEST(Pan, DragFollowsThePointerUntilTheButtonIsUp) {
    GestureState g;
    g.auto_scrolling = true;
    auto input = [](Vec2 pointer, bool pressed, bool down, bool released, bool focused, bool accepted) {
        PanInput in;
        in.pointer = pointer;
        in.pressed = pressed;
        if (pressed) in.press = pointer;
        in.down = down;
        in.released = released;
        in.window_focused = focused;
        in.press_accepted = accepted;
        return in;
    };
    PanInput in = input({10, 10}, true, true, false, true, true);
    EXPECT_EQ(middle_button_pan(g, in), (Vec2{0, 0}));
    EXPECT_TRUE(g.panning);
    EXPECT_FALSE(g.auto_scrolling);
    EXPECT_TRUE(g.middle_in_use);
    in = input({15, 30}, false, true, false, true, false);
    EXPECT_EQ(middle_button_pan(g, in), (Vec2{5, 20}));
    in = input({16, 30}, false, false, true, true, false);
    EXPECT_EQ(middle_button_pan(g, in), (Vec2{1, 0}));  // the release frame still moves
    EXPECT_FALSE(g.panning);
    in = input({20, 30}, false, false, false, true, false);
    EXPECT_EQ(middle_button_pan(g, in), (Vec2{0, 0}));
    EXPECT_FALSE(g.middle_in_use);

    // A press that a panel above the pages took starts nothing; losing focus ends a drag.
    in = input({1, 1}, true, true, false, true, false);
    middle_button_pan(g, in);
    EXPECT_FALSE(g.panning);
    EXPECT_TRUE(g.middle_in_use);
    g.panning = true;
    in = input({1, 1}, false, true, false, false, false);
    EXPECT_EQ(middle_button_pan(g, in), (Vec2{0, 0}));
    EXPECT_FALSE(g.panning);
}

TEST(Pan, ToolkitPressesOverPanelsOrWithAFocusedFieldStartNoDrag) {
    gui::testing::Harness h;
    GestureState g;
    Vec2 moved;
    std::string field = "text";
    bool with_field = false;
    auto draw = [&](Context& ui) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({800, 600});
        ImGui::Begin("pages", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
        moved = middle_button_pan(g, ui, Rect{{0, 0}, {800, 600}});
        show_pan_pointer(g, ui, Rect{{0, 0}, {800, 600}});
        ImGui::End();
        ImGui::SetNextWindowPos({100, 100});
        ImGui::SetNextWindowSize({200, 200});
        ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
        if (with_field) {
            static char buffer[16] = "text";
            ImGui::InputText("##field", buffer, sizeof buffer);
        }
        ImGui::End();
    };
    h.frame(draw);
    h.move_to({50, 50});
    h.button({50, 50}, true, PointerButton::Middle);
    h.frame(draw);
    EXPECT_TRUE(g.panning);
    h.move_to({60, 70});
    h.frame(draw);
    EXPECT_EQ(moved, (Vec2{10, 20}));
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
    h.button({60, 70}, false, PointerButton::Middle);
    h.frame(draw);
    h.frame(draw);
    EXPECT_FALSE(g.panning);

    h.move_to({150, 150});
    h.button({150, 150}, true, PointerButton::Middle);
    h.frame(draw);
    EXPECT_FALSE(g.panning);
    EXPECT_TRUE(g.middle_in_use);
    h.button({150, 150}, false, PointerButton::Middle);
    h.frame(draw);

    // With a text field holding the keyboard, a press on the pages starts nothing.
    with_field = true;
    h.frame(draw);
    h.click({150, 115});
    h.frames_until_idle(draw);
    h.move_to({50, 50});
    h.button({50, 50}, true, PointerButton::Middle);
    h.frame(draw);
    EXPECT_FALSE(g.panning);
}

}  // namespace
}  // namespace zantorel::gui::canvas
