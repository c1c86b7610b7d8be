// What the pointer did on the page area in one frame, as the page drawing hands it to the
// tools, the text selection and the overlays of each drawn page. Plain records: the page
// view fills them from the toolkit.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "zantorel/gui/input/events.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"
#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui::canvas {

// The page area's response: the one button that covers the visible pages.
struct PageAreaResponse {
    bool hovered = false;
    bool pressed = false;          // the primary button went down this frame
    bool clicked = false;          // a primary click, or one the toolkit synthesised
    bool double_clicked = false;   // the toolkit's own multi-click reports
    bool triple_clicked = false;
    bool secondary_clicked = false;  // the right button's click, or a long touch (the context-menu gesture)
    bool long_touched = false;       // a finger rested on the page long enough
    bool drag_started = false;     // the held primary press moved past the drag threshold
    bool dragged = false;          // still dragged with the primary button
    bool drag_stopped = false;
};

// The pointer as the page handlers read it.
struct PagePointer {
    std::optional<Vec2> position;      // none while the pointer is outside the window
    std::optional<Vec2> press_origin{};  // where the held primary press began
    Modifiers modifiers{};
    double time = 0;
    double double_click_seconds = 0.3;  // the toolkit's double-click interval
    float click_distance = 6;           // the toolkit's largest distance between clicks
};

// Presses of the primary button counted into series for double, triple and quadruple clicks.
struct ClickCounter {
    std::uint32_t count = 0;
    double time = -std::numeric_limits<double>::infinity();
    std::optional<Vec2> at;
};

}  // namespace zantorel::gui::canvas
