// Moving and resizing the window from the program's own frame. SDL has no request that
// hands a drag to the window system, so the frame loop carries it out: while the primary
// button stays down the window's box follows the pointer on the screen.
#pragma once

#include <optional>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::shell {

// A window's place and size on the screen, in the window system's units.
struct WindowBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowBox&, const WindowBox&) = default;
};

// A drag that began with the window at `start` and the pointer at (pointer_x, pointer_y).
struct WindowDrag {
    std::optional<ResizeDirection> edge;  // none: the whole window moves
    WindowBox start;
    int pointer_x = 0;
    int pointer_y = 0;
};

// The smallest box a resize leaves, in the window system's units.
inline constexpr int kMinimumWindowWidth = 480;
inline constexpr int kMinimumWindowHeight = 320;

// The box with the pointer at (x, y): the window moved by the pointer's travel, or the
// dragged edges moved with it while the opposite edges stay; never below the smallest
// size, however far the pointer goes.
WindowBox dragged_window_box(const WindowDrag& drag, int x, int y, int min_width = kMinimumWindowWidth,
                             int min_height = kMinimumWindowHeight);

// The drag a window request starts, given the window's box and the pointer; none for
// requests that start no drag.
std::optional<WindowDrag> drag_for(const WindowCommand& command, WindowBox window, int pointer_x, int pointer_y);

}  // namespace zantorel::gui::shell
