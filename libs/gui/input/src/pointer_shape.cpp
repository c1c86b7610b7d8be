#include "zantorel/gui/input/pointer_shape.hpp"

#include <imgui.h>

namespace zantorel::gui {

namespace {

// The interface thread's request of this frame.
std::optional<PointerShape>& requested() {
    static std::optional<PointerShape> shape;
    return shape;
}

ImGuiMouseCursor toolkit_cursor(PointerShape shape) {
    switch (shape) {
        case PointerShape::Text: return ImGuiMouseCursor_TextInput;
        case PointerShape::PointingHand:
        case PointerShape::OpenHand:
        case PointerShape::Grabbing: return ImGuiMouseCursor_Hand;
        case PointerShape::NotAllowed: return ImGuiMouseCursor_NotAllowed;
        case PointerShape::Crosshair:
        case PointerShape::Arrow: break;
    }
    return ImGuiMouseCursor_Arrow;
}

}  // namespace

void request_pointer_shape(PointerShape shape) {
    requested() = shape;
    if (ImGui::GetCurrentContext()) ImGui::SetMouseCursor(toolkit_cursor(shape));
}

std::optional<PointerShape> take_pointer_shape() {
    const std::optional<PointerShape> shape = requested();
    requested().reset();
    return shape;
}

}  // namespace zantorel::gui
