#include <algorithm>
#include <cmath>
#include <set>

#include "zantorel/gui/input/events.hpp"

namespace zantorel::gui {

namespace {

// Pointer movement (in points) after which a held press counts as a drag.
constexpr float drag_threshold = 6;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

std::size_t index(PointerButton b) { return static_cast<std::size_t>(b); }
std::size_t index(Key k) { return static_cast<std::size_t>(k); }

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

void clear_frame_parts(FrameInput& s) {
    s.pointer.pressed = {};
    s.pointer.released = {};
    s.pointer.long_touched = false;
    s.scroll_delta = {};
    s.zoom_delta = 1;
}

}  // namespace

Vec2 wheel_in_points(const FrameInput& s, const WheelEvent& w) {
    switch (w.unit) {
        case WheelUnit::Points: return w.delta;
        case WheelUnit::Lines: return w.delta * s.line_scroll_speed;
        case WheelUnit::Pages: return w.delta * s.screen_rect.height();
    }
    return {};
}

namespace {

void add_wheel(FrameInput& s, const WheelEvent& w) {
    Vec2 d = wheel_in_points(s, w);
    if (w.modifiers.ctrl || w.modifiers.command) {
        // Ctrl+wheel zooms: 200 points of wheel movement make a factor of e.
        s.zoom_delta *= std::exp(d.y / 200.0f);
        return;
    }
    if (w.modifiers.shift) d = {d.x + d.y, 0};
    s.scroll_delta = s.scroll_delta + d;
}

void move_pointer(FrameInput& s, Vec2 pos) {
    s.pointer.latest = pos;
    if (s.pointer.press_origin && !s.pointer.dragging) {
        Vec2 d = pos - *s.pointer.press_origin;
        if (std::hypot(d.x, d.y) > drag_threshold) s.pointer.dragging = true;
    }
}

void apply_event(FrameInput& s, const Event& e) {
    std::visit(Overloaded{
                   [&](const KeyEvent& k) {
                       s.keys_down[index(k.key)] = k.pressed;
                       s.modifiers = k.modifiers;
                   },
                   [&](const PointerMovedEvent& m) { move_pointer(s, m.pos); },
                   [&](const PointerButtonEvent& b) {
                       move_pointer(s, b.pos);
                       s.modifiers = b.modifiers;
                       s.pointer.down[index(b.button)] = b.pressed;
                       if (b.pressed) {
                           s.pointer.pressed[index(b.button)] = true;
                           s.pointer.interact = b.pos;
                           if (b.button == PointerButton::Primary) {
                               s.pointer.press_origin = b.pos;
                               s.pointer.dragging = false;
                               s.pointer.touch_since = b.touch ? std::optional(s.time) : std::nullopt;
                               s.pointer.long_touch_made = false;
                           }
                       } else {
                           s.pointer.released[index(b.button)] = true;
                           if (b.button == PointerButton::Primary) {
                               s.pointer.press_origin.reset();
                               s.pointer.touch_since.reset();
                           }
                       }
                   },
                   [&](const PointerGoneEvent&) { s.pointer.latest.reset(); },
                   [&](const FilesHoverEvent& h) {
                       s.files_hovering = h.change == FilesHover::Moved;
                       if (h.change == FilesHover::Moved) s.pointer.latest = h.pos;
                       if (h.change == FilesHover::Left) s.pointer.latest.reset();
                   },
                   [&](const FileDroppedEvent&) { s.files_hovering = false; },
                   [&](const WheelEvent& w) {
                       s.modifiers = w.modifiers;
                       add_wheel(s, w);
                   },
                   [&](const ZoomEvent& z) {
                       if (std::isfinite(z.factor) && z.factor > 0) s.zoom_delta *= z.factor;
                   },
                   [&](const WindowFocusEvent& f) {
                       s.window_focused = f.focused;
                       if (!f.focused) {
                           // Keys released while the window had no focus never arrive.
                           s.keys_down = {};
                           s.modifiers = {};
                       }
                   },
                   [](const auto&) {},
               },
               e);
}

// The identity of a press, for pairing it with its release.
std::optional<int> press_key(const Event& e, bool& pressed) {
    if (const auto* k = std::get_if<KeyEvent>(&e)) {
        if (k->repeat) return std::nullopt;
        pressed = k->pressed;
        return static_cast<int>(index(k->key));
    }
    if (const auto* b = std::get_if<PointerButtonEvent>(&e)) {
        pressed = b->pressed;
        return 1000 + static_cast<int>(index(b->button));
    }
    return std::nullopt;
}

}  // namespace

std::optional<Modifiers> modifiers_of(const Event& event) {
    if (const auto* k = std::get_if<KeyEvent>(&event)) return k->modifiers;
    if (const auto* b = std::get_if<PointerButtonEvent>(&event)) return b->modifiers;
    if (const auto* w = std::get_if<WheelEvent>(&event)) return w->modifiers;
    return std::nullopt;
}

void begin_frame_input(FrameInput& state, std::vector<Event> batch, double time) {
    clear_frame_parts(state);
    state.dt = static_cast<float>(std::max(0.0, time - state.time));
    state.time = time;
    ++state.pass;
    if (state.pointer.interact && !state.pointer.is_down(PointerButton::Primary)) state.pointer.interact.reset();
    for (const Event& e : batch) {
        if (const auto* m = std::get_if<PointerMovedEvent>(&e); m && !finite(m->pos)) continue;
        if (const auto* h = std::get_if<FilesHoverEvent>(&e); h && !finite(h->pos)) continue;
        apply_event(state, e);
    }
    if (!state.pointer.interact) state.pointer.interact = state.pointer.latest;
    if (const std::optional<double> wait = long_touch_wait(state); wait && *wait <= 0) {
        state.pointer.long_touched = true;
        state.pointer.long_touch_made = true;
    }
    state.events = std::move(batch);
}

std::optional<double> long_touch_wait(const FrameInput& state) {
    const PointerState& p = state.pointer;
    if (!p.touch_since || !p.is_down(PointerButton::Primary) || p.dragging || p.long_touch_made) return std::nullopt;
    return *p.touch_since + long_touch_seconds - state.time;
}

std::vector<Event> split_at_quick_release(std::vector<Event>& batch) {
    std::set<int> pressed_here;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        bool pressed = false;
        std::optional<int> k = press_key(batch[i], pressed);
        if (!k) continue;
        if (pressed) {
            pressed_here.insert(*k);
        } else if (pressed_here.contains(*k)) {
            std::vector<Event> rest(std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(i)),
                                    std::make_move_iterator(batch.end()));
            batch.erase(batch.begin() + static_cast<std::ptrdiff_t>(i), batch.end());
            return rest;
        }
    }
    return {};
}

}  // namespace zantorel::gui
