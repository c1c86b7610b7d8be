#include "form_gesture_view.hpp"

#include <imgui.h>

#include "zantorel/gui/input/page_layer.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui::app {

void paint_form_gesture(const canvas::DocumentTab& tab, const Rect& outline) {
    ImDrawList* painter = page_layer_painter();
    painter->PushClipRect(to_toolkit(tab.viewport.min), to_toolkit(tab.viewport.max), true);
    painter->AddRectFilled(to_toolkit(outline.min), to_toolkit(outline.max), IM_COL32(20, 115, 230, 40));
    painter->AddRect(to_toolkit(outline.min), to_toolkit(outline.max), IM_COL32(20, 115, 230, 255), 0, 0, 1.5f);
    painter->PopClipRect();
}

}  // namespace zantorel::gui::app
