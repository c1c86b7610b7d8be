// The row in which pages are chosen by typing ranges ("1, 12, 16-18"): the label
// "Selected pages", the text field and "Apply". The page organiser owns the text, parses
// it when the row asks for that and writes it back from the selection.
#pragma once

#include <cstddef>
#include <string>

#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui {

class Context;

inline constexpr std::size_t kRangeTextLimit = 16384;  // characters

// Draws the row in the caller's horizontal layout. `apply` is set in the frame in which
// the typed ranges are to be applied: the field lost the keyboard focus (Enter, Tab, a
// click elsewhere) or "Apply" was clicked, the row is enabled and the caller did not
// revert the text in this frame (Escape); otherwise it is cleared.
void organize_range_row(Context& ctx, std::string& text, WidgetId field_id, bool& apply, bool revert,
                        bool enabled = true);

}  // namespace zantorel::gui
