// The action of a push button, read while the field tree is walked.
#pragma once

#include <optional>
#include <vector>

#include "widget_pages.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/forms/button_action.hpp"

namespace zantorel::forms::detail {

// The field's ZTXfaImage mark, else the action under A, AA U or (for buttons whose
// reset or submit action only a widget's AA D carries) AA D of the field and then
// of each widget.
std::optional<ButtonAction> read_button_action(const cos::Document& document, const cos::Dictionary& field,
                                               const std::vector<cos::ObjectId>& widgets, const IdIndex& pages);

}  // namespace zantorel::forms::detail
