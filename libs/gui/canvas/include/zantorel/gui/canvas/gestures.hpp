// Two pointer gestures of the page view: turning pages by scrolling past a page's
// edge in the page-by-page layouts, and dragging the pages with the middle button.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "zantorel/gui/input/events.hpp"

namespace zantorel::gui::canvas {

// The answer of the page-turn classifier; the values are what the control channel shows.
enum class PageTurn : std::uint8_t { Backward = 0, Forward = 1, None = 2 };

enum class SwipePhase : std::uint8_t { Fresh = 0, Momentum = 1, Idle = 2 };

// A tab's wheel and swipe accumulator.
struct PageTurnState {
    bool pending_momentum = false;  // the gesture that ended last was a fresh one
    double ended_at = 0;            // when that gesture ended
    double last_event_at = -std::numeric_limits<double>::infinity();
    double last_scroll_at = -std::numeric_limits<double>::infinity();
    float accumulated = 0;          // points gathered toward a turn
    PageTurn last_turn = PageTurn::None;  // one turn per direction and gesture
    SwipePhase phase_state = SwipePhase::Idle;
};

// Decides for one wheel event whether it turns the page. `delta` is negative toward
// the end of the document; `at_edge` tells that the view stands at the page's edge in
// the direction of the scroll.
PageTurn classify_page_turn(PageTurnState& state, WheelUnit unit, float delta, TouchPhase phase, double time,
                            bool at_edge);

// A tab's middle-button drag.
struct GestureState {
    bool auto_scrolling = false;  // reported by the control channel; nothing sets it
    bool panning = false;
    Vec2 last_pos;
    bool middle_in_use = false;   // the middle button took part in this frame's input

    // Not panning, not auto-scrolling, not in use.
    void reset() { *this = GestureState{}; }
};

// What one frame's input says about the middle button, as the page view gathers it.
struct PanInput {
    std::optional<Vec2> pointer;         // when known and finite
    bool pressed = false;                // the middle button went down in this frame
    std::optional<Vec2> press;           // first middle press of the frame with a finite position
    bool down = false;
    bool released = false;
    bool window_focused = true;
    // The press may start a drag: no widget has the keyboard focus, the press lies in
    // the page view, and no floating panel or menu above the pages took it.
    bool press_accepted = false;
};

// The distance to scroll for this frame's middle-button drag; (0, 0) when none runs.
Vec2 middle_button_pan(GestureState& state, const PanInput& input);

}  // namespace zantorel::gui::canvas
