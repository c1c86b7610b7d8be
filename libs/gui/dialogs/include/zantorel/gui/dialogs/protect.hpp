// The "Protect Using Password" dialog's state, its two password boxes, the rule that
// enables "Apply", and the engine edit the state turns into.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/dialogs/secret.hpp"
#include "zantorel/gui/input/types.hpp"
#include "zantorel/gui/theme/response.hpp"

namespace zantorel::gui {

struct ProtectDialogState {
    SecretText password;          // "protect-pw"
    SecretText confirm_password;  // "protect-pw2"
    engine::ProtectOptions options;  // its two password members are not used
    bool for_opening = true;      // "Viewing"; off: "Editing"
    bool advanced_open = false;
};

// Back to the fresh state: both passwords wiped, the default choices.
void reset_protect_dialog(ProtectDialogState& state);

// How hard a password is to guess, from its length in characters and the classes of
// characters it mixes (lower case, upper case, ASCII digits, symbols).
enum class PasswordStrength : std::uint8_t { Weak, Medium, Strong };
PasswordStrength password_strength(std::string_view password);
std::string_view password_strength_word(PasswordStrength strength);  // English: "Weak", "Medium", "Strong"
Color32 password_strength_colour(PasswordStrength strength);

// Why "Apply" can't be clicked (English), none when it can, and also none while both
// boxes are empty.
std::optional<std::string_view> protect_input_message(const ProtectDialogState& state);
// The line under the boxes that says what the password will guard (English).
std::string_view protect_explanation(bool for_opening);
// The RC4 methods encrypt the metadata too: their choice goes back to all contents.
void settle_protect_options(engine::ProtectOptions& options);

// The translated label, then a masked 290-point box without hint or length limit (up to
// the secret's size) whose id comes from `id_text`.
Response protect_password_box(Context& ctx, std::string_view label, SecretText& text, std::string_view id_text);

// "Apply" is enabled when the password is not empty, equals its repetition and, unless
// the encryption is 256-bit AES, holds only characters from 32 to 126.
bool protect_input_valid(const ProtectDialogState& state);

// The "Advanced Options" grid ("protect-advanced"): the compatibility level, what is
// encrypted and, for a permissions password only, printing, changes, copying and
// screen readers. It only writes into `options`.
void protection_choice_rows(Context& ctx, engine::ProtectOptions& options, bool for_opening);

// What the dialog's buttons asked for in a frame.
struct ProtectClicks {
    bool apply = false;
    bool cancel = false;
};
// The whole body of "Protect Using Password".
ProtectClicks protect_password_dialog(Context& ctx, ProtectDialogState& state);

// The "Protect with password" edit: the six settings unchanged, the typed password as
// the open password ("Viewing") or the permissions password ("Editing").
engine::Edit protect_edit(const ProtectDialogState& state);

}  // namespace zantorel::gui
