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
constexpr int kMeasuringFrames = 4;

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
// a card that has just appeared, or whose contents grew or shrank, would be drawn at a
// size it does not have for a frame (or, with no input to ask for the next frame, until
// the pointer moves). Such a frame is a measuring pass: the card is laid out but not
// drawn, and the next frame is asked for at once. A card shows only once the frame's
// contents need the size it was given, and so do those of each scrolled area inside it.
bool measures_as_laid_out(const ImGuiWindow* window) {
    const ImVec2 reach(ImMax(window->DC.CursorMaxPos.x, window->DC.IdealMaxPos.x),
                       ImMax(window->DC.CursorMaxPos.y, window->DC.IdealMaxPos.y));
    const ImVec2 measured(IM_FLOOR(reach.x - window->DC.CursorStartPos.x), IM_FLOOR(reach.y - window->DC.CursorStartPos.y));
    const bool fits = (window->ContentSizeExplicit.x != 0 || measured.x == window->ContentSizeIdeal.x) &&
                      (window->ContentSizeExplicit.y != 0 || measured.y == window->ContentSizeIdeal.y);
    if (!fits) return false;
    for (const ImGuiWindow* child : window->DC.ChildWindows)
        if (child->Active && !measures_as_laid_out(child)) return false;
    return true;
}

// Whether this frame of the card is a measuring pass. A card that keeps changing (contents
// that follow its own size and never settle) is shown after a few such frames all the same.
bool measuring_pass(Context& ctx) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGuiStorage* kept = ImGui::GetStateStorage();
    const ImGuiID runs = ImGui::GetID("##measuring-runs");
    const bool unsettled = window->Appearing || window->Hidden || !measures_as_laid_out(window);
    const int run = unsettled ? kept->GetInt(runs, 0) + 1 : 0;
    kept->SetInt(runs, run);
    if (!unsettled || run > kMeasuringFrames) return false;
    ctx.request_repaint();
    return true;
}

// The backdrop of a card in its measuring pass: the card's own window draws the toolkit's
// dimming, and it is not drawn in that frame.
void paint_backdrop_alone() {
    ImGuiContext& g = *GImGui;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::GetForegroundDrawList()->AddRectFilled(viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x,
                                                                        viewport->Pos.y + viewport->Size.y),
                                                  ImGui::GetColorU32(ImGuiCol_ModalWindowDimBg, g.DimBgRatio));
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
        // A card not drawn in the frame before (it was just opened, or measured) was not
        // seen where it is now: a press then is not one outside it.
        ImGuiStorage* kept = ImGui::GetStateStorage();
        const ImGuiID drawn = ImGui::GetID("##drawn");
        const bool seen = !ImGui::IsWindowAppearing() && kept->GetBool(drawn, false);
        // Every card closes on a press outside it while it is the topmost one; the window
        // then says so.
        const ImGuiContext& g = *GImGui;
        const bool topmost = g.OpenPopupStack.Size > 0 && g.OpenPopupStack.back().PopupId == response.id;
        response.backdrop_clicked = seen && topmost && in.pointer.was_pressed(PointerButton::Primary) &&
                                    in.pointer.interact && !response.rect.contains(*in.pointer.interact);
        if (response.backdrop_clicked) note_closed_by_click_outside(ctx);
        response.shown = true;
        contents(response.id);
        const bool measuring = measuring_pass(ctx);
        if (measuring) {
            ImGui::GetCurrentWindow()->Hidden = true;
            paint_backdrop_alone();
        }
        kept->SetBool(drawn, !measuring && !ImGui::GetCurrentWindow()->Hidden);
        ImGui::EndPopup();
    }
    ImGui::PopID();
    return response;
}

namespace {
struct ClosedByClickOutside {};
}  // namespace

void note_closed_by_click_outside(Context& ctx) {
    ctx.memory().insert(id_of("##closed-by-click-outside"), ClosedByClickOutside{});
}

bool take_closed_by_click_outside(Context& ctx) {
    return ctx.memory().take<ClosedByClickOutside>(id_of("##closed-by-click-outside")).has_value();
}

}  // namespace zantorel::gui
