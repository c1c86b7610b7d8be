#include "zantorel/gui/canvas/camera_bar.hpp"

#include <array>
#include <string>
#include <string_view>

#include <imgui.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::canvas {

namespace {

using i18n::tr;

constexpr float kSliderWidth = 120;
constexpr float kRotateIconSize = 18;

constexpr std::array<std::string_view, 4> kModeLabels = {"Original", "Colour", "Greyscale", "Black and white"};

void separator() {
    ImGui::SameLine();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float height = ImGui::GetFrameHeight();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x + 4, at.y + 4), ImVec2(at.x + 4, at.y + height - 4),
                                        ImGui::GetColorU32(ImGuiCol_Separator));
    ImGui::Dummy(ImVec2(9, height));
    ImGui::SameLine();
}

// A frame-high button with an 18-point icon and its hover text.
bool small_icon_button(Context& ui, std::string_view icon, std::string_view hover_text, bool enabled) {
    const float side = ImGui::GetFrameHeight();
    const Response response = allocate(ui, {side, side}, Sense::Click, scoped_id("small-icon", icon), enabled);
    if (response.visible) {
        const ThemePalette palette = palette_or_light(ui);
        ImDrawList* list = ImGui::GetWindowDrawList();
        paint_chrome_fill(ui, list, animate_chrome_button(ui, response), response.rect, 4, false);
        Color32 tint = colour(palette, Swatch::Icon);
        if (!enabled) tint = tint.scaled_alpha(0.4f);
        paint_icon(ui, list, response.rect, icon, kRotateIconSize, tint);
    }
    hand_cursor_on_hover(response);
    if (response.hovered && tooltip_due(ui)) ImGui::SetTooltip("%s", std::string(hover_text).c_str());
    report_widget(ui, response, WidgetRole::Button, hover_text);
    return response.clicked;
}

void set_code(PageCommand& page_command, PageCommandCode code, bool flag = false, std::string_view command = {}) {
    page_command = PageCommand{code, flag, 0, std::string(command)};
}

void before_result(Context& ui, const std::optional<CameraCapture>& capture, PageCommand& page_command, bool enabled) {
    if (action_button(ui, tr("Enhance page"), true, enabled && capture.has_value() && !capture->enhancing).clicked)
        set_code(page_command, PageCommandCode::EnhancePhoto);
    ImGui::SameLine();
    if (action_button(ui, tr("Cancel"), false).clicked) set_code(page_command, PageCommandCode::CancelOperation);
}

CameraTreatmentChange treatment_controls(Context& ui, CameraResult& result, bool enabled) {
    CameraTreatmentChange change;
    ImGui::BeginDisabled(!enabled);
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    for (std::size_t mode = 0; mode < kModeLabels.size(); ++mode) {
        if (mode > 0) ImGui::SameLine();
        const std::string label(tr(kModeLabels[mode]));
        const bool selected = result.chosen_mode == mode;
        const ImVec2 size(ImGui::CalcTextSize(label.c_str()).x + 16, ImGui::GetFrameHeight());
        ImGui::PushID(static_cast<int>(mode));
        if (ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_None, size)) {
            result.chosen_mode = static_cast<std::uint8_t>(mode);
            change.mode_changed = true;
        }
        report_widget(ui, last_item_response(enabled), WidgetRole::SelectableLabel, label, selected);
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    ImGui::EndDisabled();
    separator();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(std::string(tr("Clean-up")).c_str());
    ImGui::SameLine();
    const bool slider_enabled = enabled && result.chosen_mode != static_cast<std::uint8_t>(CameraMode::Original);
    ImGui::BeginDisabled(!slider_enabled);
    int strength = result.chosen_strength;
    ImGui::SetNextItemWidth(kSliderWidth);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);  // a track on the bar's own fill
    const bool edited = ImGui::SliderInt("##clean-up", &strength, 0, 100, "%d", ImGuiSliderFlags_AlwaysClamp);
    ImGui::PopStyleVar();
    if (edited) result.chosen_strength = static_cast<std::uint8_t>(strength);
    report_widget(ui, last_item_response(slider_enabled), WidgetRole::Slider, tr("Clean-up"), std::nullopt,
                  result.chosen_strength);
    change.slider_released = ImGui::IsItemDeactivatedAfterEdit();
    change.slider_moved_by_keys = edited && !ImGui::IsMouseDown(ImGuiMouseButton_Left);
    ImGui::EndDisabled();
    return change;
}

void after_result(Context& ui, CameraResult& result, PageCommand& page_command, bool enabled) {
    // The treatment and the turns wait while the photo is being made again.
    enabled = enabled && !result.remaking;
    if (camera_redo_wanted(treatment_controls(ui, result, enabled), result))
        set_code(page_command, PageCommandCode::RedoPhoto);
    separator();
    if (small_icon_button(ui, "rotate-ccw", tr("Rotate counterclockwise"), enabled))
        set_code(page_command, PageCommandCode::RotatePhoto, false);
    ImGui::SameLine();
    if (small_icon_button(ui, "rotate-cw", tr("Rotate clockwise"), enabled))
        set_code(page_command, PageCommandCode::RotatePhoto, true);
    ImGui::SameLine();
    if (action_button(ui, tr("Crop pages"), false).clicked)
        set_code(page_command, PageCommandCode::CloseCameraAndRun, false, "page.crop");
    ImGui::SameLine();
    if (action_button(ui, tr("Organize pages"), false).clicked)
        set_code(page_command, PageCommandCode::CloseCameraAndRun, false, "page.organize");
    ImGui::SameLine();
    if (action_button(ui, tr("Done"), true).clicked) set_code(page_command, PageCommandCode::CancelOperation);
}

}  // namespace

Shadow camera_bar_shadow(const ThemePalette& palette) {
    return Shadow{{0, 4}, 16, 0, Color32{0, 0, 0, static_cast<std::uint8_t>(palette.dark ? 90 : 30)}};
}

bool camera_redo_wanted(const CameraTreatmentChange& change, const CameraResult& result) {
    const bool asked = change.slider_released || change.slider_moved_by_keys || change.mode_changed;
    return asked && (result.chosen_mode != result.applied_mode || result.chosen_strength != result.applied_strength);
}

void camera_bar_body(Context& ui, const std::optional<CameraCapture>& capture, std::optional<CameraResult>& result,
                     PageCommand& page_command, bool enabled, const ThemePalette&) {
    ImGui::PushID("camera-bar");
    if (result)
        after_result(ui, *result, page_command, enabled);
    else
        before_result(ui, capture, page_command, enabled);
    ImGui::PopID();
}

}  // namespace zantorel::gui::canvas
