// A row's password: one buffer per source, shared by its rows, their undo copies and
// the render pools of its pictures, wiped when the last of them lets go. Never written
// to logs, the settings or the control channel.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/gui/dialogs/secret.hpp"

namespace zantorel::gui::combine {

using Password = std::shared_ptr<const SecretText>;
Password make_password(std::string_view text);
std::optional<std::string> password_text(const Password& password);
// Overwrites a copy made with `password_text` once it has been used, and drops it.
void wipe_password_copy(std::optional<std::string>& copy) noexcept;

// A copy of the password for one use, wiped when it goes.
class PasswordCopy {
public:
    explicit PasswordCopy(const Password& password) : text_(password_text(password)) {}
    PasswordCopy(const PasswordCopy&) = delete;
    PasswordCopy& operator=(const PasswordCopy&) = delete;
    ~PasswordCopy() { wipe_password_copy(text_); }
    const std::optional<std::string>& text() const { return text_; }

private:
    std::optional<std::string> text_;
};

}  // namespace zantorel::gui::combine
