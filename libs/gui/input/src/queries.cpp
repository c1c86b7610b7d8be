#include <cmath>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "toolkit_keys.hpp"

namespace zantorel::gui {

namespace {

bool is_press_of(const Event& e, Key key) {
    const auto* k = std::get_if<KeyEvent>(&e);
    return k && k->pressed && k->key == key;
}

template <class T>
bool has_event(const FrameInput& in) {
    for (const Event& e : in.events)
        if (std::holds_alternative<T>(e)) return true;
    return false;
}

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

bool key_pressed(const FrameInput& in, Key key) {
    for (const Event& e : in.events)
        if (is_press_of(e, key)) return true;
    return false;
}

bool modifiers_match(Modifiers pattern, Modifiers held) {
    if (pattern.alt && !held.alt) return false;
    if (pattern.shift && !held.shift) return false;
    if (pattern.mac_cmd && !held.mac_cmd) return false;
    if (!pattern.ctrl && !pattern.command) return !held.ctrl && !held.command;
    if (pattern.command && !held.command) return false;
    if (pattern.ctrl && !held.ctrl) return false;
    return true;
}

bool consume_key(FrameInput& in, Modifiers pattern, Key key) {
    bool found = false;
    std::erase_if(in.events, [&](const Event& e) {
        if (!is_press_of(e, key) || !modifiers_match(pattern, std::get<KeyEvent>(e).modifiers)) return false;
        found = true;
        return true;
    });
    if (found && in.fed_to_toolkit && !key_pressed(in, key)) hide_key_press_from_toolkit(key);
    return found;
}

bool consume_either(FrameInput& in, Modifiers pattern, Key first, Key second) {
    return consume_key(in, pattern, first) || consume_key(in, pattern, second);
}

bool has_copy_event(const FrameInput& in) { return has_event<CopyEvent>(in); }
bool has_cut_event(const FrameInput& in) { return has_event<CutEvent>(in); }

std::optional<std::string> paste_text(const FrameInput& in) {
    for (const Event& e : in.events)
        if (const auto* p = std::get_if<PasteEvent>(&e)) return p->text;
    return std::nullopt;
}

bool no_modifier_held(const FrameInput& in) { return !in.modifiers.any(); }

std::optional<Vec2> first_press_position(const FrameInput& in, PointerButton button) {
    for (const Event& e : in.events) {
        const auto* b = std::get_if<PointerButtonEvent>(&e);
        if (b && b->pressed && b->button == button) return finite(b->pos) ? std::optional(b->pos) : std::nullopt;
    }
    return std::nullopt;
}

Modifiers modifiers_at_primary_press(const FrameInput& in) {
    for (const Event& e : in.events) {
        const auto* b = std::get_if<PointerButtonEvent>(&e);
        if (b && b->pressed && b->button == PointerButton::Primary) return b->modifiers;
    }
    return in.modifiers;
}

bool primary_pressed_outside(const FrameInput& in, const std::optional<Rect>& area) {
    if (!area || !in.pointer.was_pressed(PointerButton::Primary) || !in.pointer.interact) return false;
    return !area->contains(*in.pointer.interact);
}

bool window_maximized(const FrameInput& in) { return in.facts.maximized.value_or(false); }
bool window_full_screen(const FrameInput& in) { return in.facts.full_screen.value_or(false); }
bool close_requested(const FrameInput& in) { return in.facts.close_requested; }
bool end_requested(const FrameInput& in) { return in.facts.end_requested; }

float frame_zoom_factor(Context& ctx) {
    const FrameInput& in = ctx.input();
    if (auto stored = ctx.memory().get<WheelZoom>(id_of("zantorel-motion-wheel-zoom"));
        stored && stored->pass == in.pass && !in.multi_touch)
        return stored->factor;
    return in.zoom_delta;
}

void store_wheel_zoom(Context& ctx, float factor) {
    ctx.memory().insert(id_of("zantorel-motion-wheel-zoom"), WheelZoom{ctx.pass(), factor});
}

}  // namespace zantorel::gui
