#include "zantorel/gui/canvas/gestures.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zantorel::gui::canvas {

namespace {

constexpr double kIdleAfter = 1.0;           // seconds without events that end any gesture
constexpr double kMomentumWindow = 0.1;      // a restart within this continues the swipe
constexpr double kNotchPause = 0.15;         // a notch needs this pause after the last scroll
constexpr double kPointNotchGap = 0.02;      // point-unit notches arrive at most this often
constexpr float kPointNotchDelta = 8.0f;
constexpr float kTurnDistance = 40.0f;       // points gathered for one turn; also a line's step

PageTurn direction_of(float delta) { return delta < 0 ? PageTurn::Forward : PageTurn::Backward; }

bool is_notch(const PageTurnState& s, WheelUnit unit, float delta, double time, double gap) {
    if (s.phase_state != SwipePhase::Idle || !(time - s.last_scroll_at > kNotchPause)) return false;
    switch (unit) {
        case WheelUnit::Pages: return true;
        case WheelUnit::Lines: return std::fabs(delta) >= 1.0f;
        case WheelUnit::Points: return std::fabs(delta) >= kPointNotchDelta && gap >= kPointNotchGap;
    }
    return false;
}

PageTurn end_gesture(PageTurnState& s, double time) {
    s.pending_momentum = s.phase_state == SwipePhase::Fresh;
    s.ended_at = time;
    s.phase_state = SwipePhase::Idle;
    return PageTurn::None;
}

PageTurn start_gesture(PageTurnState& s, double time) {
    const bool momentum = std::exchange(s.pending_momentum, false);
    if (momentum && time - s.ended_at <= kMomentumWindow) {
        s.phase_state = SwipePhase::Momentum;
    } else {
        s.accumulated = 0;
        s.last_turn = PageTurn::None;
        s.phase_state = SwipePhase::Fresh;
    }
    return PageTurn::None;
}

PageTurn accumulate(PageTurnState& s, WheelUnit unit, float delta, double time, double gap, bool at_edge) {
    if (s.phase_state == SwipePhase::Idle && gap > kNotchPause) {
        s.accumulated = 0;
        s.last_turn = PageTurn::None;
    }
    s.last_scroll_at = time;
    if (!at_edge) {
        s.accumulated = 0;
        return PageTurn::None;
    }
    const PageTurn d = direction_of(delta);
    if (s.last_turn == d) return PageTurn::None;
    const float step = unit == WheelUnit::Points ? delta : delta * kTurnDistance;
    s.accumulated += std::clamp(step, -kTurnDistance, kTurnDistance);
    if (std::fabs(s.accumulated) < kTurnDistance) return PageTurn::None;
    s.accumulated = 0;
    s.last_turn = d;
    return d;
}

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

PageTurn classify_page_turn(PageTurnState& s, WheelUnit unit, float delta, TouchPhase phase, double time,
                            bool at_edge) {
    if (!std::isfinite(time)) return PageTurn::None;
    const double gap = time - s.last_event_at;
    s.last_event_at = time;
    if (gap > kIdleAfter) s.phase_state = SwipePhase::Idle;
    if (phase == TouchPhase::End || phase == TouchPhase::Cancel) return end_gesture(s, time);
    if (phase == TouchPhase::Start) return start_gesture(s, time);
    if (delta == 0 || !std::isfinite(delta)) return PageTurn::None;
    if (is_notch(s, unit, delta, time, gap)) {
        if (!at_edge) return PageTurn::None;
        s.accumulated = 0;
        s.last_turn = direction_of(delta);
        return s.last_turn;
    }
    return accumulate(s, unit, delta, time, gap, at_edge);
}

Vec2 middle_button_pan(GestureState& s, const PanInput& in) {
    s.auto_scrolling = false;
    s.middle_in_use = s.panning || in.pressed || in.down || in.released;
    if (!in.window_focused) {
        s.panning = false;
        return {};
    }
    if (!s.panning && in.press && in.press_accepted) {
        s.panning = true;
        s.last_pos = *in.press;
    }
    if (s.panning && in.pointer) {
        s.panning = in.down;
        const Vec2 moved = *in.pointer - s.last_pos;
        s.last_pos = *in.pointer;
        return finite(moved) ? moved : Vec2{};
    }
    return {};
}

}  // namespace zantorel::gui::canvas
