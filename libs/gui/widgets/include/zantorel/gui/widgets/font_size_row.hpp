// The font-size row of the dialogs: an "Auto" check box and the size in points.
#pragma once

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

inline constexpr double font_size_min = 2, font_size_max = 100;
inline constexpr double font_size_after_auto = 12;  // the size "Auto" turned off starts at

// Draws "Auto" bound to `automatic` and, after it, a drag value on `size` from 2 to 100
// points at 0.25 a pixel, greyed while "Auto" is on. Turning "Auto" on sets the size to
// 0 (automatic sizing), turning it off sets 12. The size is only clamped when the user
// drags or types it.
void font_size_row(Context& ctx, bool& automatic, double& size);

}  // namespace zantorel::gui
