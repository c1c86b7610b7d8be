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

}  // namespace zantorel::gui::combine
