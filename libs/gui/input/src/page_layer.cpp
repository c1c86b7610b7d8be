#include "zantorel/gui/input/page_layer.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace zantorel::gui {

ImDrawList* page_layer_painter(const char* name) {
    ImGuiWindow* host = ImGui::GetCurrentWindow()->RootWindow;
    const ImGuiViewport* screen = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(screen->Pos);
    ImGui::SetNextWindowSize(screen->Size);
    ImGui::Begin(name, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGuiWindow* layer = ImGui::GetCurrentWindow();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    ImGui::End();
    // Just above the host: behind the first other top-level window over it, or in front
    // of all when there is none.
    const ImGuiContext& g = *GImGui;
    bool placed = false;
    for (int i = ImGui::FindWindowDisplayIndex(host) + 1; i < g.Windows.Size && !placed; ++i) {
        ImGuiWindow* w = g.Windows[i];
        if (w == layer) placed = true;
        else if (!(w->Flags & ImGuiWindowFlags_ChildWindow) && w != host) {
            ImGui::BringWindowToDisplayBehind(layer, w);
            placed = true;
        }
    }
    if (!placed) ImGui::BringWindowToDisplayFront(layer);
    return painter;
}

bool menu_open() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel); }

}  // namespace zantorel::gui
