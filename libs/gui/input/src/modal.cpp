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
constexpr int kLayoutFrames = 4;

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

// A window fitted to its contents takes the size its contents had in the frame before:
// a card that has just appeared, or whose contents grew or shrank, is drawn at its
// laid-out size only in the next frame. That frame is asked for at once, so that the
// card does not wait for the pointer to move before it shows its buttons or settles
// where a click will find them.
void ask_for_laid_out_frame(Context& ctx, const Rect& rect) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGuiStorage* kept = ImGui::GetStateStorage();
    const ImGuiID keys[4] = {ImGui::GetID("##laid-out-x0"), ImGui::GetID("##laid-out-y0"), ImGui::GetID("##laid-out-x1"),
                             ImGui::GetID("##laid-out-y1")};
    const float now[4] = {rect.min.x, rect.min.y, rect.max.x, rect.max.y};
    bool moved = window->Appearing || window->HiddenFramesCannotSkipItems > 0;
    for (int i = 0; i < 4; ++i) {
        if (kept->GetFloat(keys[i], -1e30f) != now[i]) moved = true;
        kept->SetFloat(keys[i], now[i]);
    }
    // A card that keeps changing (contents that follow its own width) is not redrawn
    // frame after frame: a few frames settle any card that can settle.
    const ImGuiID runs = ImGui::GetID("##laid-out-runs");
    const int run = moved ? kept->GetInt(runs, 0) + 1 : 0;
    kept->SetInt(runs, run);
    if (moved && run <= kLayoutFrames) ctx.request_repaint();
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
        ask_for_laid_out_frame(ctx, response.rect);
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
