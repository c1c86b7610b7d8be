// The password prompt (open and permissions passwords) and the password row with its
// show/hide toggle that the combine-files prompt places in its own card.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/dialogs/secret.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui {

inline constexpr Color32 error_red = Color32::rgb(209, 59, 59);

// The body of the password card, 400 points wide: "lock" and the title, the message,
// the masked field (which keeps the keyboard focus; Enter submits), the translated
// error in red, and the footer with `submit_label` (primary) and "Cancel".
PasswordAnswer password_prompt_body(Context& ctx, std::string_view title, std::string_view message,
                                    SecretText& password, const std::optional<std::string>& error,
                                    std::string_view submit_label);

// The texts of the two password prompts.
struct PasswordPromptTexts {
    std::string_view modal_id;
    std::string_view title;
    std::string_view message;  // with {name}
    std::string_view button;
};
inline constexpr PasswordPromptTexts open_password_texts{
    "password", i18n::tr_noop("Password required"), i18n::tr_noop("\xE2\x80\x9C{name}\xE2\x80\x9D is protected. Enter a password to open it."), i18n::tr_noop("Open")};
inline constexpr PasswordPromptTexts unlock_password_texts{
    "unlockdialog", i18n::tr_noop("Permissions password"),
    i18n::tr_noop("\xE2\x80\x9C{name}\xE2\x80\x9D has security restrictions. Enter its permissions password to lift them."), i18n::tr_noop("Unlock")};
inline constexpr std::string_view wrong_password_error = i18n::tr_noop("Incorrect password. Try again.");

}  // namespace zantorel::gui
