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
        case PointerShape::Move: return ImGuiMouseCursor_ResizeAll;
        case PointerShape::ResizeHorizontal: return ImGuiMouseCursor_ResizeEW;
        case PointerShape::ResizeVertical: return ImGuiMouseCursor_ResizeNS;
        case PointerShape::ResizeFalling: return ImGuiMouseCursor_ResizeNWSE;
        case PointerShape::ResizeRising: return ImGuiMouseCursor_ResizeNESW;
        case PointerShape::Hidden: return ImGuiMouseCursor_None;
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
