#include "zantorel/gui/widgets/font_size_row.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui {

void font_size_row(Context& ctx, bool& automatic, double& size) {
    const std::string label(i18n::tr("Auto"));
    if (themed_checkbox(ctx, label.c_str(), automatic)) size = automatic ? 0 : font_size_after_auto;
    report_widget(ctx, last_item_response(), WidgetRole::Checkbox, label, automatic);
    ImGui::SameLine();
    // While "Auto" is on the size is shown greyed and never written.
    double shown = size;
    ImGui::BeginDisabled(automatic);
    ImGui::SetNextItemWidth(110);
    const bool dragged = ImGui::DragScalar("##font-size", ImGuiDataType_Double, &shown, 0.25f, &font_size_min,
                                           &font_size_max, "%.2f pt", ImGuiSliderFlags_AlwaysClamp);
    ImGui::EndDisabled();
    if (dragged && !automatic) size = std::clamp(shown, font_size_min, font_size_max);
    report_widget(ctx, last_item_response(!automatic), WidgetRole::Slider, "font-size", std::nullopt, size);
}

}  // namespace zantorel::gui
