#include <algorithm>

#include "zantorel/gui/input/animation.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

float animate_bool(Context& ctx, WidgetId id, bool value) {
    return animate_bool_with_time(ctx, id, value, ctx.style().animation_time);
}

namespace {

// One step of a bool animation towards `value` over `seconds`, from `value_before` at
// `elapsed` seconds ago; a step short of its goal asks for another frame.
float step_towards(Context& ctx, float value_before, bool value, double elapsed, float seconds) {
    const float goal = value ? 1.0f : 0.0f;
    if (seconds <= 0) return goal;
    const float by = static_cast<float>(elapsed) / seconds;
    const float next = value ? std::min(1.0f, value_before + by) : std::max(0.0f, value_before - by);
    if (next != goal) ctx.request_repaint();
    return next;
}

}  // namespace

float animate_bool_with_time(Context& ctx, WidgetId id, bool value, float seconds) {
    auto [it, first] = ctx.bool_animations().try_emplace(id);
    Context::BoolAnimation& a = it->second;
    const double now = ctx.time();
    a.value = first ? (value ? 1.0f : 0.0f) : step_towards(ctx, a.value, value, now - a.last_time, seconds);
    a.target = value;
    a.last_time = now;
    return a.value;
}

BoolPair animate_bool_pair(Context& ctx, WidgetId id, bool first, float first_seconds, bool second,
                           float second_seconds) {
    auto [it, fresh] = ctx.bool_pair_animations().try_emplace(id);
    Context::BoolPairAnimation& a = it->second;
    const double now = ctx.time();
    if (fresh) {
        a.first = first ? 1.0f : 0.0f;
        a.second = second ? 1.0f : 0.0f;
    } else {
        a.first = step_towards(ctx, a.first, first, now - a.last_time, first_seconds);
        a.second = step_towards(ctx, a.second, second, now - a.last_time, second_seconds);
    }
    a.last_time = now;
    return {a.first, a.second};
}

}  // namespace zantorel::gui
