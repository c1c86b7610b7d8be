// Widget descriptions for the test panels of the control channel's tests.
#pragma once

#include <string>

#include <imgui.h>

#include "zantorel/gui/input/access.hpp"

namespace zantorel::gui::control {

inline WidgetDescription described(WidgetRole role, bool enabled, std::string label) {
    WidgetDescription d;
    d.role = role;
    d.enabled = enabled;
    d.label = std::move(label);
    return d;
}

// A text field labelled "Name" holding `text`; answers its id.
inline WidgetId name_field(Context& ctx, char* text, std::size_t size) {
    ImGui::InputText("Name", text, size);
    const WidgetId id = ImGui::GetItemID();
    describe_widget(ctx, id, [&] {
        WidgetDescription d = described(WidgetRole::TextField, true, "Name");
        d.text = text;
        return d;
    });
    return id;
}

}  // namespace zantorel::gui::control
