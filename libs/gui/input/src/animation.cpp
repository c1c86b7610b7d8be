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

BoolPair animate_bool_pair(Context& ctx, WidgetId id, bool first, float first_seconds, bool second,
                           float second_seconds) {
    auto [it, fresh] = ctx.bool_pair_animations().try_emplace(id);
    Context::BoolPairAnimation& a = it->second;
    const double now = ctx.time();
    auto step = [&](float& value, bool target, float seconds) {
        const float goal = target ? 1.0f : 0.0f;
        if (fresh || seconds <= 0) {
            value = goal;
            return;
        }
        const float by = static_cast<float>(now - a.last_time) / seconds;
        value = target ? std::min(1.0f, value + by) : std::max(0.0f, value - by);
        if (value != goal) ctx.request_repaint();
    };
    step(a.first, first, first_seconds);
    step(a.second, second, second_seconds);
    a.last_time = now;
    return {a.first, a.second};
}

}  // namespace zantorel::gui
