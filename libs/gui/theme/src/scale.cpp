#include "zantorel/gui/theme/scale.hpp"

#include <charconv>
#include <cmath>

#include "zantorel/base/text.hpp"
#include "zantorel/gui/input/arrows_wheel.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/style.hpp"

namespace zantorel::gui {

namespace {

constexpr double query_interval = 2.0;

// Every flag the pattern names is held.
bool holds(Modifiers held, Modifiers pattern) {
    return (!pattern.alt || held.alt) && (!pattern.shift || held.shift) && (!pattern.ctrl || held.ctrl) &&
           (!pattern.command || held.command) && (!pattern.mac_cmd || held.mac_cmd) && pattern.any();
}

Modifiers merged(Modifiers a, Modifiers b) {
    return {a.alt || b.alt, a.ctrl || b.ctrl, a.shift || b.shift, a.mac_cmd || b.mac_cmd, a.command || b.command};
}

Vec2 wheel_points(const WheelEvent& w, const WheelOptions& options, float viewport_height) {
    switch (w.unit) {
        case WheelUnit::Points: return w.delta;
        case WheelUnit::Lines: return w.delta * options.line_scroll_speed;
        case WheelUnit::Pages: return w.delta * viewport_height;
    }
    return w.delta;
}

AnimationState::Saved motion_of(const Style& s) {
    return {s.animation_time, s.scroll_animation.duration_min, s.scroll_animation.duration_max,
            s.scroll_animation.points_per_second};
}

bool same_motion(const AnimationState::Saved& a, const AnimationState::Saved& b) {
    return a.animation_time == b.animation_time && a.scroll_duration_min == b.scroll_duration_min &&
           a.scroll_duration_max == b.scroll_duration_max && a.scroll_points_per_second == b.scroll_points_per_second;
}

void write_motion(Context& ctx, const AnimationState::Saved& m) {
    if (same_motion(motion_of(ctx.styles().dark), m) && same_motion(motion_of(ctx.styles().light), m)) return;
    set_motion_style(ctx, m.animation_time, m.scroll_duration_min, m.scroll_duration_max, m.scroll_points_per_second);
}

}  // namespace

std::expected<UiScale, std::string> parse_ui_scale(std::string_view text) {
    const std::string_view trimmed = base::trim_ascii(text);
    if (base::ascii_lower(trimmed) == "auto") return UiScale{UiScaleAuto{}};
    std::string_view number = trimmed;
    while (!number.empty() && number.back() == '%') number.remove_suffix(1);
    number = base::trim_ascii(number);
    if (number.size() > 1 && number.front() == '+' && number[1] != '-') number.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || ec != std::errc() || end != number.data() + number.size())
        return std::unexpected("ui-scale must be auto or a percentage, not " + std::string(trimmed));
    const auto factor = static_cast<float>(value / 100.0);
    if (!std::isfinite(factor) || factor < 0.5f || factor > 3.0f)
        return std::unexpected(std::string("ui-scale must be between 50% and 300%"));
    return UiScale{factor};
}

float wanted_zoom_factor(const UiScale& option, std::optional<float> setting, std::optional<float> native_pixels_per_point) {
    if (const float* f = std::get_if<float>(&option)) {
        float native = native_pixels_per_point.value_or(1.0f);
        if (!std::isfinite(native) || native <= 0) native = 1;
        return *f / native;
    }
    if (setting && std::isfinite(*setting) && *setting >= 0.5f && *setting <= 3.0f) return *setting;
    return 1.0f;
}

void apply_ui_scale(Context& ctx, float factor, std::optional<float>& last_applied) {
    if (!last_applied) disable_keyboard_zoom(ctx);
    if (last_applied && *last_applied == factor) return;
    // The toolkit lays out at the new scale from the next frame on, which must come
    // without waiting for input.
    if (last_applied) ctx.request_repaint();
    ctx.zoom_factor = factor;
    last_applied = factor;
}

bool refresh_system_animations(AnimationState& state, Context& ctx, AnimationSetting setting) {
    const double now = ctx.time();
    if (state.query && now - state.last_query_time >= query_interval) {
        state.last_query_time = now;
        if (const std::optional<bool> reduced = state.query()) state.system_reduced = *reduced;
    }
    const bool on = (setting == AnimationSetting::System && !state.system_reduced) || setting == AnimationSetting::On;
    if (!on) {
        if (!state.saved) state.saved = motion_of(ctx.style());
        write_motion(ctx, {0, 0, 0, unbounded_speed});
    } else if (state.saved) {
        write_motion(ctx, *state.saved);
        state.saved.reset();
    }

    FrameInput& in = ctx.input();
    WheelOptions options;
    options.line_scroll_speed = in.line_scroll_speed;
    if (!on) {
        const WheelIntake intake = wheel_intake(state.wheel_modifiers, in.events, options, in.screen_rect.height());
        set_scroll_delta(in, intake.scroll);
        in.zoom_delta = intake.zoom;
    } else {
        state.wheel_modifiers.reset();
        std::optional<Modifiers> fresh;
        store_wheel_zoom(ctx, wheel_intake(fresh, in.events, options, in.screen_rect.height()).zoom);
    }
    return on;
}

WheelIntake wheel_intake(std::optional<Modifiers>& remembered, std::span<const Event> events,
                         const WheelOptions& options, float viewport_height) {
    WheelIntake out;
    std::optional<Modifiers> last_wheel;
    for (const Event& e : events) {
        if (const auto* z = std::get_if<ZoomEvent>(&e)) {
            out.zoom *= z->factor;
            continue;
        }
        const auto* w = std::get_if<WheelEvent>(&e);
        if (!w) continue;
        switch (w->phase) {
            case TouchPhase::Start:
                remembered = w->modifiers;
                last_wheel = w->modifiers;
                break;
            case TouchPhase::Move: {
                const Modifiers mods = remembered ? merged(*remembered, w->modifiers) : w->modifiers;
                remembered = mods;
                last_wheel = mods;
                const Vec2 d = wheel_points(*w, options, viewport_height);
                if (!std::isfinite(d.x) || !std::isfinite(d.y)) break;
                const bool horizontal = holds(mods, options.horizontal_scroll_modifier);
                const bool vertical = holds(mods, options.vertical_scroll_modifier);
                if (horizontal && !vertical)
                    out.scroll.x += d.x + d.y;
                else if (vertical && !horizontal)
                    out.scroll.y += d.x + d.y;
                else
                    out.scroll = out.scroll + d;
                break;
            }
            case TouchPhase::End:
            case TouchPhase::Cancel:
                remembered.reset();
                last_wheel = w->modifiers;
                out.scroll = {};
                break;
        }
    }
    if (last_wheel && holds(*last_wheel, options.zoom_modifier)) {
        out.zoom *= std::exp((out.scroll.x + out.scroll.y) * options.scroll_zoom_speed);
        out.scroll = {};
    }
    if (!std::isfinite(out.zoom) || out.zoom <= 0) out.zoom = 1;
    return out;
}

}  // namespace zantorel::gui
