#include "zantorel/gui/widgets/last_item.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/theme/response.hpp"

namespace zantorel::gui {

Response last_item_response(bool enabled) {
    Response r;
    r.id = ImGui::GetItemID();
    r.rect = {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y}, {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
    r.hovered = ImGui::IsItemHovered();
    r.clicked = ImGui::IsItemClicked();
    r.enabled = enabled;
    return r;
}

}  // namespace zantorel::gui
