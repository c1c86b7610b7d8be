// The captions and label cells of the tool dialogs and panels: a section caption in
// small muted text, and the label cell that starts a row of a two-column grid.
#pragma once

#include <string_view>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

// 10 points of space, the translated text at 10.5 points in the muted text colour, 2
// points of space.
void hint_text(Context& ctx, std::string_view english);
// Starts a grid row with the translated label, aligned to the controls, and moves to
// the row's second cell. Inside a table only.
void grid_row_label(Context& ctx, std::string_view english);

}  // namespace zantorel::gui
