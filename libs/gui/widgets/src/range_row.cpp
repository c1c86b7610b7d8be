#include "zantorel/gui/widgets/range_row.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui {

namespace {

// Keeps the text at the limit: characters typed or pasted beyond it are refused.
struct Typing {
    std::string* text;
    std::size_t characters;
};

int range_text_callback(ImGuiInputTextCallbackData* data) {
    auto* typing = static_cast<Typing*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
        if (typing->characters >= kRangeTextLimit) return 1;
        ++typing->characters;
        return 0;
    }
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        typing->text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = typing->text->data();
    }
    return 0;
}

}  // namespace

void organize_range_row(Context& ctx, std::string& text, WidgetId field_id, bool& apply, bool revert, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    const std::string_view label = i18n::tr("Selected pages");
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label.data(), label.data() + label.size());
    ImGui::SameLine();
    ImGui::SetNextItemWidth(300);
    Typing typing{&text, char_count(text)};
    ImGui::PushOverrideID(field_id);
    ImGui::InputTextWithHint("##range", "1, 12, 16-18", text.data(), text.capacity() + 1,
                             ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackCharFilter,
                             range_text_callback, &typing);
    const bool left = ImGui::IsItemDeactivated();
    report_text_field(ctx, ImGui::GetItemID(), enabled, text, "1, 12, 16-18", false);
    ImGui::PopID();
    ImGui::SameLine();
    const bool clicked = action_button(ctx, i18n::tr("Apply"), false, enabled).clicked;
    ImGui::EndDisabled();
    apply = enabled && !revert && (left || clicked);
}

}  // namespace zantorel::gui
