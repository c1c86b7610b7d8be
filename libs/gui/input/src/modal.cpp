#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/input/painter.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui {

namespace {

constexpr Color32 default_fill = Color32::rgb(0xff, 0xff, 0xff);
constexpr Color32 default_border = Color32::rgb(0xda, 0xda, 0xde);

Frame modal_frame(Context& ctx) {
    std::optional<ThemePalette> palette = theme_palette(ctx);
    Frame f;
    f.fill = palette ? palette->colours[4] : default_fill;
    f.border = palette ? palette->colours[5] : default_border;
    f.border_width = 1;
    f.rounding = 10;
    f.shadow = ctx.style().window_shadow;
    return f;
}

}  // namespace

ModalResponse show_themed_modal(Context& ctx, std::string_view id_text, const std::function<void(WidgetId)>& contents) {
    const Frame frame = modal_frame(ctx);
    const std::string name(id_text);
    ModalResponse response;
    response.id = id_of(id_text);
    ctx.modals_shown().push_back(response.id);

    // The popup's id is made from the id text alone, whatever window the caller draws in.
    ImGui::PushOverrideID(0);
    if (!ImGui::IsPopupOpen(response.id, 0)) ImGui::OpenPopupEx(response.id);
    const ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
    ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20, 16));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, frame.rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_PopupBg, IM_COL32(0, 0, 0, 0));  // we paint the frame ourselves
    const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings;
    const bool open = ImGui::BeginPopupModal(name.c_str(), nullptr, flags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    if (open) {
        const ImVec2 pos = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        response.rect = {{pos.x, pos.y}, {pos.x + size.x, pos.y + size.y}};
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->PushClipRectFullScreen();
        paint_frame(list, response.rect, frame);
        list->PopClipRect();
        const FrameInput& in = ctx.input();
        response.backdrop_clicked = in.pointer.was_pressed(PointerButton::Primary) && in.pointer.interact &&
                                    !response.rect.contains(*in.pointer.interact);
        response.shown = true;
        contents(response.id);
        ImGui::EndPopup();
    }
    ImGui::PopID();
    return response;
}

}  // namespace zantorel::gui
