// Bool animations keyed by widget id, driven by the frame time.
#pragma once

#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui {

class Context;

// How far the animation of `id` towards `value` has come: 0 (false) .. 1 (true), over
// the style's animation time. The first call for an id answers at once; with an
// animation time of 0 (motion effects off) every change is instant. While it runs, a
// repaint is requested.
float animate_bool(Context& ctx, WidgetId id, bool value);
float animate_bool_with_time(Context& ctx, WidgetId id, bool value, float seconds);

}  // namespace zantorel::gui
