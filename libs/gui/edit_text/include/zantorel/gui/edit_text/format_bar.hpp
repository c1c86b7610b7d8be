// The Tools panel's format bar while a paragraph is edited: the style controls of added
// text over the session's style, then the rows only existing text has (underline with
// line spacing, character spacing, horizontal scale).
#pragma once

#include <string>

#include "zantorel/gui/edits/typed_input.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::edit_text {

// The closed line-spacing list: "1.15×", or "Line spacing" (translated) for 0.
std::string line_spacing_text(double spacing);
// The field values as the rows store them.
double clamped_character_spacing(double points);
double clamped_horizontal_scale(double percent);

// Draws the three rows; true when one of the four values changed.
bool spacing_rows(Context& ui, edits::ParagraphEdit& session);
// The whole bar; true when anything changed, to be applied at once.
bool paragraph_format_bar(Context& ui, const ThemePalette& palette, edits::ParagraphEdit& session);

}  // namespace zantorel::gui::edit_text
