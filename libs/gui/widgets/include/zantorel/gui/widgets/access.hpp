// How the shared widgets describe themselves to the accessibility tree of the toolkit
// layer (and through it to the control channel's widget registry): kind, label,
// enabled, and where it applies selected or value.
#pragma once

#include <optional>
#include <string_view>

#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/theme/response.hpp"

namespace zantorel::gui {

void report_widget(Context& ctx, const Response& response, WidgetRole role, std::string_view label,
                   std::optional<bool> selected = std::nullopt, std::optional<double> value = std::nullopt);

// A text field: its text and hint. A masked field reports what it shows, one bullet
// per character, never the text itself.
void report_text_field(Context& ctx, WidgetId id, bool enabled, std::string_view text, std::string_view hint,
                       bool masked);

}  // namespace zantorel::gui
