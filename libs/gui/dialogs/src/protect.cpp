#include "zantorel/gui/dialogs/protect.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui {

Response protect_password_box(Context& ctx, std::string_view label, SecretText& text, std::string_view id_text) {
    const std::string_view shown = i18n::tr(label);
    ctx.note_text(shown);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    const std::string id = "##" + std::string(id_text);
    ImGui::SetNextItemWidth(290);
    ImGui::InputText(id.c_str(), text.buffer(), SecretText::buffer_size(),
                     ImGuiInputTextFlags_Password | ImGuiInputTextFlags_NoUndoRedo);
    Response r = last_item_response();
    r.clicked = false;
    r.focused = ImGui::IsItemActive();
    report_text_field(ctx, r.id, true, text.view(), "", true);
    return r;
}

bool protect_apply_enabled(const ProtectDialogState& state) {
    const std::string_view password = state.password.view();
    if (password.empty() || password != state.confirm_password.view()) return false;
    if (state.options.method == crypt::EncryptionMethod::Aes256) return true;  // 256-bit AES takes any characters
    for (char c : password)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return false;
    return true;
}

engine::Edit protect_edit(const ProtectDialogState& state) {
    engine::ProtectOptions options = state.options;
    const std::string password(state.password.view());
    options.open_password.reset();
    options.permissions_password.reset();
    if (state.for_opening)
        options.open_password = password;
    else
        options.permissions_password = password;
    return engine::Edit(engine::edits::ProtectWithPassword{std::move(options)});
}

}  // namespace zantorel::gui
