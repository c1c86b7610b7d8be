// Text fields that a label beside them names: the accessibility tree (and through it
// the control channel and a screen reader) gets the label as the field's name.
#pragma once

#include <string_view>

#include "zantorel/gui/input/access.hpp"

namespace zantorel::gui {

// As `report_text_field`, with `label` as the field's name.
void report_named_text_field(Context& ctx, WidgetId id, bool enabled, std::string_view text, std::string_view hint,
                             bool masked, std::string_view label);

}  // namespace zantorel::gui
