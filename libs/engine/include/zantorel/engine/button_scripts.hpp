// The script behind a push button, for running it whole: the form model keeps a button's
// action as the plain action its script stands for (a message, a reset, an address)
// when the script holds such a call, and a script of several statements needs more
// than that call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

// The JavaScript of the action the push button's action was read from (the form
// model's own lookup: A, else AA U, of the field, then of each widget, then AA D the
// same way); none for another kind of action, another kind of field or no such field.
std::optional<std::string> button_script(const OpenDocument& document, std::string_view field);

// Whether a script holds more than one statement: a ";" or a line break before its
// trailing semicolons and white space.
bool has_several_statements(std::string_view script);

}  // namespace zantorel::engine
