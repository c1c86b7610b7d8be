#include "zantorel/gui/widgets/toolkit_item.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/theme/response.hpp"
#include "zantorel/gui/widgets/access.hpp"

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

void toolkit_label(Context& ctx, std::string_view text) {
    ctx.note_text(text);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    describe_widget(ctx, ImGui::GetID(text.data(), text.data() + text.size()), [&] {
        WidgetDescription d;
        d.role = WidgetRole::Label;
        d.label = std::string(text);
        return d;
    });
}

void report_last_item(Context& ctx, WidgetRole role, std::string_view label, bool enabled,
                      std::optional<bool> selected, std::optional<double> value) {
    report_widget(ctx, last_item_response(enabled), role, label, selected, value);
}

}  // namespace zantorel::gui
