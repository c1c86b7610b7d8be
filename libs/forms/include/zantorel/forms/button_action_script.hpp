// The script behind a push button's action, found where the action itself is read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"

namespace zantorel::forms {

// The script of the action a push button's action is read from (the same lookup: A or
// AA U of the field, then of each widget, then AA D the same way), when that action is
// a JavaScript action; none otherwise, and none for a button that imports its icon.
// Whatever the program makes of the script, a plain action it carries out itself or a
// script to run, it is the document's script.
std::optional<std::string> button_action_script(const cos::Document& document, cos::ObjectId field,
                                                const std::vector<cos::ObjectId>& widgets);

}  // namespace zantorel::forms
