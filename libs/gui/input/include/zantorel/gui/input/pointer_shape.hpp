// The pointer shape an interface area asks for in one frame. The toolkit's own cursors
// cover most; the shell gives the window the shapes the toolkit lacks (the crosshair and
// the two hands) from the system's cursors, and hides the pointer for Hidden.
#pragma once

#include <cstdint>
#include <optional>

namespace zantorel::gui {

enum class PointerShape : std::uint8_t {
    Arrow, Text, Crosshair, PointingHand, OpenHand, Grabbing, NotAllowed,
    // Moving a thing in any direction, and the resize arrows: left-right, up-down, the
    // diagonal from top-left to bottom-right and the one from top-right to bottom-left.
    Move, ResizeHorizontal, ResizeVertical, ResizeFalling, ResizeRising,
    // No pointer at all, while something drawn under it (a picture about to be placed)
    // stands in for it.
    Hidden,
};

// Asks for a shape in the current frame; a later request in the frame wins.
void request_pointer_shape(PointerShape shape);
// The shape asked for since the last call, taken once a frame by the shell.
std::optional<PointerShape> take_pointer_shape();

}  // namespace zantorel::gui
