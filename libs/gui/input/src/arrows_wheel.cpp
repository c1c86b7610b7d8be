#include <array>

#include "zantorel/gui/input/arrows_wheel.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui {

namespace {

struct Arrow {
    Key key;
    Vec2 direction;
};
constexpr std::array arrows{Arrow{Key::ArrowLeft, {-1, 0}}, Arrow{Key::ArrowRight, {1, 0}},
                            Arrow{Key::ArrowUp, {0, -1}}, Arrow{Key::ArrowDown, {0, 1}}};

template <class F>
void for_each_wheel(const FrameInput& in, F&& f) {
    for (const Event& e : in.events)
        if (const auto* w = std::get_if<WheelEvent>(&e)) f(*w);
}

}  // namespace

void keep_arrow_keys(Context& ctx, WidgetId id) {
    if (ctx.focused() != id || ctx.focused_before() != id || id == 0) return;
    ctx.set_focus_filter({.id = id, .horizontal_arrows = true, .vertical_arrows = true, .tab = false, .escape = false});
}

void step_with_arrow_keys(FrameInput& in, float& x, float& y) {
    constexpr float step = 8;
    for (const Arrow& a : arrows) {
        if (!consume_key(in, Modifiers::none(), a.key)) continue;
        x += a.direction.x * step;
        y += a.direction.y * step;
    }
}

Vec2 nudge_with_arrow_keys(FrameInput& in) {
    Vec2 out;
    for (const Arrow& a : arrows) {
        if (consume_key(in, Modifiers::make_shift(), a.key))
            out = out + a.direction * 10;
        else if (consume_key(in, Modifiers::none(), a.key))
            out = out + a.direction;
    }
    return out;
}

void focus_dock_tab(Context& ctx, WidgetId surface, std::uint64_t tab_key) {
    request_focus(ctx, salted(surface, "tab", tab_key));
}

void feed_wheel_to_page_turner(const FrameInput& in, const PageTurner& turner, bool flag) {
    for_each_wheel(in, [&](const WheelEvent& w) {
        const bool held = w.modifiers.ctrl || w.modifiers.command || w.modifiers.shift;
        turner(w.unit, held ? 0.0f : w.delta.y, w.phase, in.time, flag);
    });
}

void sum_wheel_scroll(const FrameInput& in, Vec2& sum, bool& lines) {
    for_each_wheel(in, [&](const WheelEvent& w) {
        if (w.modifiers.command || w.modifiers.ctrl) return;
        if (w.unit != WheelUnit::Points) {
            lines = true;
            return;
        }
        if (w.modifiers.shift)
            sum.x += w.delta.x + w.delta.y;
        else
            sum = sum + w.delta;
    });
}

void set_scroll_delta(FrameInput& in, Vec2 delta) { in.scroll_delta = delta; }
void clear_vertical_scroll_delta(FrameInput& in) { in.scroll_delta.y = 0; }
void clear_scroll_delta(FrameInput& in) { in.scroll_delta = {}; }

std::string next_choice_name(std::span<const std::string> names) {
    for (std::uint64_t n = 1;; ++n) {
        std::string candidate = "Choice" + std::to_string(n);
        bool taken = false;
        for (const std::string& name : names) taken = taken || name == candidate;
        if (!taken) return candidate;
    }
}

std::optional<std::filesystem::path> first_existing_file(const std::filesystem::path& folder,
                                                         std::span<const std::string> names) {
    for (const std::string& name : names) {
        std::filesystem::path p = folder / name;
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

}  // namespace zantorel::gui
