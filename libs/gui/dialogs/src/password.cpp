#include "zantorel/gui/dialogs/password.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"

namespace zantorel::gui {

namespace {

constexpr float card_width = 400;

// A masked single-line field over the secret's buffer; answers whether it changed.
bool secret_field(Context& ctx, const char* label, SecretText& secret, std::string_view hint, float width, bool masked,
                  WidgetId& id) {
    id = ImGui::GetID(label);
    const std::string hint_text(hint);
    ImGui::SetNextItemWidth(width);
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_NoUndoRedo;
    if (masked) flags |= ImGuiInputTextFlags_Password;
    const bool changed = ImGui::InputTextWithHint(label, hint_text.c_str(), secret.buffer(), SecretText::buffer_size(), flags);
    report_text_field(ctx, id, true, secret.view(), hint, masked);
    return changed;
}

// A wrapped line of the card's text, a label node for the control channel as well.
void card_text(Context& ctx, std::string_view text) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + card_width);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ctx.note_text(text);
    describe_widget(ctx, ImGui::GetID(text.data(), text.data() + text.size()), [&] {
        WidgetDescription d;
        d.role = WidgetRole::Label;
        d.label = std::string(text);
        return d;
    });
}

}  // namespace

PasswordAnswer password_prompt_body(Context& ctx, std::string_view title, std::string_view message,
                                    SecretText& password, const std::optional<std::string>& error,
                                    std::string_view submit_label) {
    PasswordAnswer answer = PasswordAnswer::None;
    const DialogStyle style = apply_dialog_style(ctx);
    ImGui::Dummy(ImVec2(card_width, 0));
    prompt_title_row(ctx, "lock", title, 17);
    describe_widget(ctx, ImGui::GetID(title.data(), title.data() + title.size()), [&] {
        WidgetDescription d;
        d.role = WidgetRole::Label;
        d.label = std::string(title);
        return d;
    });
    ImGui::Dummy(ImVec2(0, 6 - ImGui::GetStyle().ItemSpacing.y));
    card_text(ctx, message);
    ImGui::Dummy(ImVec2(0, 8 - ImGui::GetStyle().ItemSpacing.y));
    // The field keeps the keyboard focus, so typing always goes into it.
    const WidgetId field = ImGui::GetID("##password");
    // The field of the topmost card keeps the keyboard focus (a card below another
    // asking for it would raise itself over the one on top).
    ImGuiContext& g = *GImGui;
    const bool topmost = g.OpenPopupStack.Size > 0 && g.OpenPopupStack.back().Window == ImGui::GetCurrentWindow();
    if (ImGui::GetActiveID() != field && topmost) ImGui::SetKeyboardFocusHere();
    WidgetId id = 0;
    secret_field(ctx, "##password", password, i18n::tr("Password"), card_width, true, id);
    // Enter in the field (which then lets go of the focus) submits.
    if ((ImGui::IsItemActive() || ImGui::IsItemDeactivated()) && consume_key(ctx.input(), Modifiers::none(), Key::Enter))
        answer = PasswordAnswer::Submit;
    if (error) {
        ImGui::Dummy(ImVec2(0, 4 - ImGui::GetStyle().ItemSpacing.y));
        const std::string_view shown = i18n::tr(*error);
        ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(error_red));
        card_text(ctx, shown);
        ImGui::PopStyleColor();
    }
    ImGui::Dummy(ImVec2(0, 12 - ImGui::GetStyle().ItemSpacing.y));
    const FooterButton buttons[] = {{submit_label, true, 0}, {i18n::tr("Cancel"), false, 0}};
    if (std::optional<std::size_t> clicked = prompt_footer(ctx, card_width, buttons))
        answer = *clicked == 0 ? PasswordAnswer::Submit : PasswordAnswer::Cancel;
    return answer;
}

}  // namespace zantorel::gui
