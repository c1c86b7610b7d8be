#include <algorithm>

#include "zantorel/gui/input/animation.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

float animate_bool(Context& ctx, WidgetId id, bool value) {
    return animate_bool_with_time(ctx, id, value, ctx.style().animation_time);
}

float animate_bool_with_time(Context& ctx, WidgetId id, bool value, float seconds) {
    const float target = value ? 1.0f : 0.0f;
    auto [it, first] = ctx.bool_animations().try_emplace(id);
    Context::BoolAnimation& a = it->second;
    const double now = ctx.time();
    if (first || seconds <= 0) {
        a = {target, value, now};
        return target;
    }
    const float step = static_cast<float>(now - a.last_time) / seconds;
    a.value = value ? std::min(1.0f, a.value + step) : std::max(0.0f, a.value - step);
    a.target = value;
    a.last_time = now;
    if (a.value != target) ctx.request_repaint();
    return a.value;
}

}  // namespace zantorel::gui
