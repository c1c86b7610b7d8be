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

// Two bool animations of one widget kept in one entry under its id, each as
// `animate_bool_with_time` would run it on an id of its own: the first towards `first`
// over `first_seconds`, the second towards `second` over `second_seconds`.
struct BoolPair {
    float first = 0;
    float second = 0;
};
BoolPair animate_bool_pair(Context& ctx, WidgetId id, bool first, float first_seconds, bool second,
                           float second_seconds);

}  // namespace zantorel::gui
