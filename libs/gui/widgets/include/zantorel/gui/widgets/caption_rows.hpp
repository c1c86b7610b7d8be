// The label cell that starts a row of a two-column grid in the tool dialogs and panels
// (their section captions are buttons.hpp's `hint_text`).
#pragma once

#include <string_view>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

// Starts a grid row with the translated label, aligned to the controls, and moves to
// the row's second cell. Inside a table only.
void grid_row_label(Context& ctx, std::string_view english);

}  // namespace zantorel::gui
