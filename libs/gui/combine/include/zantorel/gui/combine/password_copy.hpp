// Copies of a row's password made for one use (a check, a combine): wiped once used,
// so that no copy of a typed password stays behind in freed memory.
#pragma once

#include <optional>
#include <string>

#include "zantorel/gui/combine/password.hpp"

namespace zantorel::gui::combine {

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
