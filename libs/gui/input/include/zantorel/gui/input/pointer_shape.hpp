// The pointer shape an interface area asks for in one frame. The toolkit's own cursors
// cover most; the shell gives the window the shapes the toolkit lacks (the crosshair and
// the two hands) from the system's cursors.
#pragma once

#include <cstdint>
#include <optional>

namespace zantorel::gui {

enum class PointerShape : std::uint8_t { Arrow, Text, Crosshair, PointingHand, OpenHand, Grabbing, NotAllowed };

// Asks for a shape in the current frame; a later request in the frame wins.
void request_pointer_shape(PointerShape shape);
// The shape asked for since the last call, taken once a frame by the shell.
std::optional<PointerShape> take_pointer_shape();

}  // namespace zantorel::gui
