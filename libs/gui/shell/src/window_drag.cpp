#include "zantorel/gui/shell/window_drag.hpp"

#include <algorithm>

namespace zantorel::gui::shell {

namespace {

struct Edges {
    bool left = false, right = false, top = false, bottom = false;
};

Edges edges_of(ResizeDirection d) {
    switch (d) {
        case ResizeDirection::North: return {false, false, true, false};
        case ResizeDirection::South: return {false, false, false, true};
        case ResizeDirection::East: return {false, true, false, false};
        case ResizeDirection::West: return {true, false, false, false};
        case ResizeDirection::NorthEast: return {false, true, true, false};
        case ResizeDirection::SouthEast: return {false, true, false, true};
        case ResizeDirection::NorthWest: return {true, false, true, false};
        case ResizeDirection::SouthWest: return {true, false, false, true};
    }
    return {};
}

// One axis: the start edge and length after the near (left/top) or far edge moved by d.
void resize_axis(int& position, int& length, int start_position, int start_length, int d, bool near, bool far,
                 int minimum) {
    const int least = std::max(minimum, 1);
    if (far) length = std::max(start_length + d, least);
    if (near) {
        length = std::max(start_length - d, least);
        position = start_position + start_length - length;  // the far edge stays
    }
}

}  // namespace

WindowBox dragged_window_box(const WindowDrag& drag, int x, int y, int min_width, int min_height) {
    const int dx = x - drag.pointer_x, dy = y - drag.pointer_y;
    WindowBox box = drag.start;
    if (!drag.edge) {
        box.x += dx;
        box.y += dy;
        return box;
    }
    const Edges e = edges_of(*drag.edge);
    resize_axis(box.x, box.width, drag.start.x, drag.start.width, dx, e.left, e.right, std::min(min_width, drag.start.width));
    resize_axis(box.y, box.height, drag.start.y, drag.start.height, dy, e.top, e.bottom,
                std::min(min_height, drag.start.height));
    return box;
}

std::optional<WindowDrag> drag_for(const WindowCommand& command, WindowBox window, int pointer_x, int pointer_y) {
    if (command.kind == WindowCommandKind::StartMove) return WindowDrag{std::nullopt, window, pointer_x, pointer_y};
    if (command.kind == WindowCommandKind::StartResize) return WindowDrag{command.direction, window, pointer_x, pointer_y};
    return std::nullopt;
}

}  // namespace zantorel::gui::shell
