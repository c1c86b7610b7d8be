// Pieces the dialog views share.
#pragma once

#include <string_view>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::dialog_pieces {

// A plain text, described to the accessibility tree as a label.
void label(Context& ctx, std::string_view text);
// A grid with an id and the gaps between its columns and rows; its rows are begun and
// ended by the caller. `end_grid` only after `begin_grid` answered true.
bool begin_grid(std::string_view id, float column_gap, float row_gap, int columns = 2);
void end_grid();

}  // namespace zantorel::gui::dialog_pieces
