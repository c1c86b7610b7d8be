#include "zantorel/gui/widgets/window_frame.hpp"

#include <imgui_internal.h>

namespace zantorel::gui {

bool KeptWindowFrame::Look::operator==(const Look& o) const {
    return pos.x == o.pos.x && pos.y == o.pos.y && size.x == o.size.x && size.y == o.size.y && rounding == o.rounding &&
           border == o.border && fill == o.fill && outline == o.outline && screen.x == o.screen.x &&
           screen.y == o.screen.y && screen.z == o.screen.z && screen.w == o.screen.w && list_flags == o.list_flags;
}

void KeptWindowFrame::draw() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImDrawList* list = window->DrawList;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // A window that is neither a child, a popup nor a tooltip: the window background colour,
    // the border colour and the screen as the clip rectangle.
    const Look look{window->Pos,
                    window->Size,
                    window->WindowRounding,
                    window->WindowBorderSize,
                    ImGui::GetColorU32(ImGuiCol_WindowBg),
                    ImGui::GetColorU32(ImGuiCol_Border),
                    ImVec4(viewport->Pos.x, viewport->Pos.y, viewport->Pos.x + viewport->Size.x,
                           viewport->Pos.y + viewport->Size.y),
                    static_cast<int>(list->Flags)};
    if (look_ == look && drawing_.replay(list)) return;
    look_ = look;
    drawing_.begin(list);
    list->PushClipRect(ImVec2(look.screen.x, look.screen.y), ImVec2(look.screen.z, look.screen.w), false);
    const ImVec2 max(look.pos.x + look.size.x, look.pos.y + look.size.y);
    list->AddRectFilled(look.pos, max, look.fill, look.rounding, 0);
    if (look.border > 0) list->AddRect(look.pos, max, look.outline, look.rounding, 0, look.border);
    list->PopClipRect();
    drawing_.end(list);
}

}  // namespace zantorel::gui
