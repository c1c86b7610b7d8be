// The "Protect Using Password" dialog's state, its two password boxes, the rule that
// enables "Apply", and the engine edit the state turns into.
#pragma once

#include <string_view>

#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/dialogs/secret.hpp"
#include "zantorel/gui/theme/response.hpp"

namespace zantorel::gui {

struct ProtectDialogState {
    SecretText password;          // "protect-pw"
    SecretText confirm_password;  // "protect-pw2"
    engine::ProtectOptions options;  // its two password members are not used
    bool for_opening = true;      // "Viewing"; off: "Editing"
    bool advanced_open = false;
};

// The translated label, then a masked 290-point box without hint or length limit (up to
// the secret's size) whose id comes from `id_text`.
Response protect_password_box(Context& ctx, std::string_view label, SecretText& text, std::string_view id_text);

// "Apply" is enabled when the password is not empty, equals its repetition and, unless
// the encryption is 256-bit AES, holds only characters from 32 to 126.
bool protect_apply_enabled(const ProtectDialogState& state);

// The "Protect with password" edit: the six settings unchanged, the typed password as
// the open password ("Viewing") or the permissions password ("Editing").
engine::Edit protect_edit(const ProtectDialogState& state);

}  // namespace zantorel::gui
