// Pieces the dialog views share.
#pragma once

#include <string_view>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::dialog_pieces {

// A plain text, described to the accessibility tree as a label.
void label(Context& ctx, std::string_view text);

}  // namespace zantorel::gui::dialog_pieces
