// Wrapped labels and hover texts.
#include "zantorel/gui/widgets/labels.hpp"

#include <imgui.h>

#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui {

void wrapped_label(std::string_view text, Color32 colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour));
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void tooltip_on_hover(Context& ctx, const Response& response, std::string_view text) {
    if (!text.empty() && response.hovered && tooltip_due(ctx))
        ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

}  // namespace zantorel::gui
