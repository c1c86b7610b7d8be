// Questions interface code asks about this frame's input: key tests and consumes,
// held keys and modifiers, pointer questions, window facts and the frame's zoom.
#pragma once

#include <optional>

#include "zantorel/gui/input/events.hpp"

namespace zantorel::gui {

class Context;

// Test: this frame holds a press of `key` (modifiers not looked at). Events stay.
bool key_pressed(const FrameInput& in, Key key);
// Whether `held` matches the modifier pattern: Alt and Shift must be held where the
// pattern names them (ignored otherwise); a pattern without Ctrl and Command matches
// only when neither is held, a pattern with Command only when Command is held, a
// pattern with Ctrl only when Ctrl is held.
bool modifiers_match(Modifiers pattern, Modifiers held);
// Consume: removes every press of `key` matching `pattern` from this frame's events and
// answers whether there was one.
bool consume_key(FrameInput& in, Modifiers pattern, Key key);
// The consume of `first` when it matched, else the consume of `second`.
bool consume_either(FrameInput& in, Modifiers pattern, Key first, Key second);

bool has_copy_event(const FrameInput& in);
bool has_cut_event(const FrameInput& in);
// The text of this frame's first paste event.
std::optional<std::string> paste_text(const FrameInput& in);
// Puts `text` on the clipboard through the toolkit.
void copy_to_clipboard(const std::string& text);

// No modifier at all is held now.
bool no_modifier_held(const FrameInput& in);

// Where the first press of `button` in this frame happened, when finite.
std::optional<Vec2> first_press_position(const FrameInput& in, PointerButton button);
// The modifiers held when the primary button went down in this frame (from the first
// press event), else the modifiers held now.
Modifiers modifiers_at_primary_press(const FrameInput& in);
// The primary button was pressed in this frame at a known position outside `area`;
// false while `area` is unknown.
bool primary_pressed_outside(const FrameInput& in, const std::optional<Rect>& area);

// Window facts; unknown facts are false.
bool window_maximized(const FrameInput& in);
bool window_full_screen(const FrameInput& in);
bool close_requested(const FrameInput& in);
// The system asked the program to end, not the user (see WindowFacts).
bool end_requested(const FrameInput& in);

// The factor by which wheel and pinch zoom in this frame (see `WheelZoom`).
float frame_zoom_factor(Context& ctx);

// Keyboard focus.
bool has_focus(Context& ctx, WidgetId id);
// Whether any widget holds the keyboard focus (a text field being edited, or a
// widget focused by keyboard).
bool any_widget_has_focus(Context& ctx);
// Moves the keyboard focus to `id` (in the toolkit window that has the focus).
void request_focus(Context& ctx, WidgetId id);

// The renderer's pixels per point in this frame: the display's scale times the zoom
// factor, as the toolkit draws with it; 1 while no toolkit context is current.
float framebuffer_scale();

// The wheel zoom the interface's wheel handling stored for one pass under
// "zantorel-motion-wheel-zoom" while motion effects are on.
struct WheelZoom {
    std::uint64_t pass = 0;
    float factor = 1;
};
void store_wheel_zoom(Context& ctx, float factor);

}  // namespace zantorel::gui
