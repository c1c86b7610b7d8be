// The interface scale and the animation effects: the start option "ui-scale", the
// toolkit's zoom factor, motion on or off with the system's preference, and the wheel
// handling the interface does itself while motion is off.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/events.hpp"

namespace zantorel::gui {

// The start option "ui-scale": automatic, or a factor from 0.5 to 3.0.
struct UiScaleAuto {
    friend bool operator==(UiScaleAuto, UiScaleAuto) = default;
};
using UiScale = std::variant<UiScaleAuto, float>;

// "auto" in any case, or a percentage from 50 to 300 (blanks around it and trailing
// "%" signs ignored).
std::expected<UiScale, std::string> parse_ui_scale(std::string_view text);

// The zoom factor wanted: a factor of the start option divided by the native pixels per
// point (missing, zero, negative or not finite counts as 1); else the setting when it is
// finite and from 0.5 to 3.0; else 1.
float wanted_zoom_factor(const UiScale& option, std::optional<float> setting, std::optional<float> native_pixels_per_point);

// Sets the toolkit's zoom factor when it differs from the one last applied (keyboard
// zoom shortcuts are switched off at the first call). Points are drawn at the new
// number of pixels: the style, kept in points, scales with them, and the interface
// fonts are baked again for the new pixels per point (`InterfaceFonts::update`).
void apply_ui_scale(Context& ctx, float factor, std::optional<float>& last_applied);

enum class AnimationSetting : std::uint8_t { System, On, Off };

// Asks the system whether it wants reduced animations: true (reduce), false (not), none
// (can't tell). The program asks the desktop portal; tests/scale_test.cpp answers itself.
using ReducedMotionQuery = std::function<std::optional<bool>()>;

struct AnimationState {
    ReducedMotionQuery query;
    double last_query_time = -1e9;  // so the first frame asks
    bool system_reduced = false;    // the last known answer
    // The motion values of the style saved while animations are off.
    struct Saved {
        float animation_time = 0;
        float scroll_duration_min = 0;
        float scroll_duration_max = 0;
        float scroll_points_per_second = 0;
    };
    std::optional<Saved> saved;
    std::optional<Modifiers> wheel_modifiers;  // of the current wheel gesture
};

// Runs once per frame before anything is drawn: asks the system at most every 2 s,
// switches the style's motion off (saving it) or back on (restoring it), and splits the
// frame's wheel input into a scroll and a zoom: with motion off the interface's own
// scroll and zoom replace the layer's for this frame; with motion on the zoom is left
// under "zantorel-motion-wheel-zoom" for the page views. Answers whether motion is on.
bool refresh_system_animations(AnimationState& state, Context& ctx, AnimationSetting setting);

// The toolkit's wheel options.
struct WheelOptions {
    float line_scroll_speed = 40;               // points per line
    float scroll_zoom_speed = 1.0f / 200.0f;    // zoom = e^(points × speed)
    Modifiers zoom_modifier = Modifiers::make_command();
    Modifiers horizontal_scroll_modifier = Modifiers::make_shift();
    Modifiers vertical_scroll_modifier = Modifiers::make_alt();
};

struct WheelIntake {
    Vec2 scroll;
    float zoom = 1;
};

// The frame's scroll (points) and zoom factor from its wheel and pinch events.
WheelIntake wheel_intake(std::optional<Modifiers>& remembered, std::span<const Event> events,
                         const WheelOptions& options, float viewport_height);

}  // namespace zantorel::gui
