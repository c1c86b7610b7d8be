// The interface's own input events and the per-frame input state built from them.
//
// Every frame starts with one list of events taken from the window system (or a test).
// Interface code tests and consumes events from it; the toolkit gets what is left.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui {

// Logical keys: the key's meaning in the current keyboard layout, not its position.
// The keys after F12 come only from the control channel's key names; the window system's
// keys are translated to the ones before.
enum class Key : std::uint8_t {
    ArrowDown, ArrowLeft, ArrowRight, ArrowUp,
    Escape, Tab, Backspace, Enter, Space, Insert, Delete, Home, End, PageUp, PageDown,
    Minus, Plus, Equals,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24, F25, F26, F27, F28, F29, F30, F31, F32, F33, F34,
    F35,
    Copy, Cut, Paste,
    Colon, Comma, Backslash, Slash, Pipe, Questionmark, Exclamationmark, OpenBracket, CloseBracket,
    OpenCurlyBracket, CloseCurlyBracket, Backtick, Period, Semicolon, Quote,
    BrowserBack,
    Shift, Control, Alt, Super,  // the modifier keys themselves
};
inline constexpr std::size_t key_count = static_cast<std::size_t>(Key::Super) + 1;

// Modifier keys. `command` is the platform's command modifier: Ctrl here.
// `mac_cmd` is the Mac command key and is never set on this platform.
struct Modifiers {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool mac_cmd = false;
    bool command = false;

    static constexpr Modifiers none() { return {}; }
    static constexpr Modifiers make_alt() { return {.alt = true}; }
    static constexpr Modifiers make_shift() { return {.shift = true}; }
    static constexpr Modifiers make_command() { return {.ctrl = true, .command = true}; }
    constexpr bool any() const { return alt || ctrl || shift || mac_cmd || command; }
    friend constexpr bool operator==(Modifiers, Modifiers) = default;
};

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle, Extra1, Extra2 };
inline constexpr std::size_t pointer_button_count = 5;

// The unit of a wheel movement.
enum class WheelUnit : std::uint8_t { Points, Lines, Pages };
// The phase of a wheel gesture. The window system gives no phases for wheels, so
// every wheel event is a `Move`.
enum class TouchPhase : std::uint8_t { Start, Move, End, Cancel };

struct KeyEvent {
    Key key;
    bool pressed = true;
    bool repeat = false;
    Modifiers modifiers{};
};
struct TextEvent {
    std::string text;  // UTF-8
};
struct PointerMovedEvent {
    Vec2 pos;
};
struct PointerButtonEvent {
    Vec2 pos;
    PointerButton button = PointerButton::Primary;
    bool pressed = true;
    Modifiers modifiers{};
    bool touch = false;  // made by a finger on a touch screen
};
struct PointerGoneEvent {};
// A wheel movement: positive y moves the content down (the wheel turned away from the user).
struct WheelEvent {
    WheelUnit unit = WheelUnit::Lines;
    Vec2 delta;
    TouchPhase phase = TouchPhase::Move;
    Modifiers modifiers;
};
// A pinch gesture step: the factor by which it zooms (above 1 zooms in).
struct ZoomEvent {
    float factor = 1;
};
struct CopyEvent {};
struct CutEvent {};
struct PasteEvent {
    std::string text;
};
struct WindowFocusEvent {
    bool focused = true;
};
struct FileDroppedEvent {
    std::string path;
};
// Files dragged from another program over the window: they moved over it (the drag
// gives the pointer's place, as the window sees no motion meanwhile), left it, or were
// dropped (their paths follow as drop events; the pointer stays where they fell).
enum class FilesHover : std::uint8_t { Moved, Left, Dropped };
struct FilesHoverEvent {
    FilesHover change = FilesHover::Moved;
    Vec2 pos;  // where the pointer is, for `Moved`
};
// A request of assistive technology (or of the control channel) for one widget: a click
// acts as a press of the widget, a focus request moves the keyboard focus to it.
enum class AccessAction : std::uint8_t { Click, Focus };
struct AccessActionEvent {
    AccessAction action = AccessAction::Click;
    WidgetId target = 0;
};
// A drawn frame as the window shell captured it: width x height pixels of r, g, b, a,
// rows from the top, colour premultiplied by alpha.
struct CapturedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};
// The capture asked for with a screenshot window command, with the command's user data;
// it arrives in the input of a later frame.
struct ScreenshotEvent {
    std::uint64_t user_data = 0;
    std::shared_ptr<const CapturedImage> image;
};

using Event = std::variant<KeyEvent, TextEvent, PointerMovedEvent, PointerButtonEvent, PointerGoneEvent, WheelEvent,
                           ZoomEvent, CopyEvent, CutEvent, PasteEvent, WindowFocusEvent, FileDroppedEvent,
                           FilesHoverEvent, AccessActionEvent, ScreenshotEvent>;

// What the window system reports about the window. Unknown facts are absent and count as false.
struct WindowFacts {
    std::optional<bool> maximized;
    std::optional<bool> full_screen;
    std::optional<bool> minimized;
    bool close_requested = false;
    // The system asked the program to end (SIGTERM): it ends without asking anything.
    bool end_requested = false;
};

// The pointer as seen at the end of this frame's events.
struct PointerState {
    std::optional<Vec2> latest;    // none while the pointer is outside the window
    std::optional<Vec2> interact;  // where the last press happened, else the latest position
    std::array<bool, pointer_button_count> down{};
    std::array<bool, pointer_button_count> pressed{};   // a press arrived in this frame
    std::array<bool, pointer_button_count> released{};  // a release arrived in this frame
    std::optional<Vec2> press_origin;                   // where the held primary button went down
    bool dragging = false;                              // the held press moved past the drag threshold
    std::optional<double> touch_since;                  // the held primary press is a finger's, down since then
    bool long_touched = false;   // in this frame that finger has been held still long enough (the context gesture)
    bool long_touch_made = false;  // the last primary press made its long touch, so its release is no click

    bool is_down(PointerButton b) const { return down[static_cast<std::size_t>(b)]; }
    bool was_pressed(PointerButton b) const { return pressed[static_cast<std::size_t>(b)]; }
    bool was_released(PointerButton b) const { return released[static_cast<std::size_t>(b)]; }
};

// Everything the interface knows about input in one frame.
struct FrameInput {
    std::vector<Event> events;                   // this frame's events, in arrival order
    std::array<bool, key_count> keys_down{};     // keys held at the end of the frame's events
    Modifiers modifiers;                         // modifiers held at the end of the frame's events
    PointerState pointer;
    bool window_focused = true;
    WindowFacts facts;
    Rect screen_rect;                            // the window's content area, in points
    double time = 0;                             // seconds since start
    float dt = 0;                                // seconds since the previous frame
    std::uint64_t pass = 0;                      // running pass counter of the window
    bool multi_touch = false;                    // a pinch or other multi-touch gesture is in progress
    bool files_hovering = false;                 // files from another program are dragged over the window

    // Wheel movement of this frame converted to points (without Ctrl or Command), and
    // the zoom factor from Ctrl+wheel and pinches (1 when nothing zoomed).
    Vec2 scroll_delta;
    float zoom_delta = 1;
    float line_scroll_speed = 40;                // points per wheel line

    // Set by the toolkit binding once it feeds this input to the toolkit: from then on a
    // consumed press is hidden from the toolkit's widgets too.
    bool fed_to_toolkit = false;

    bool key_down(Key k) const { return keys_down[static_cast<std::size_t>(k)]; }
};

// How long a finger must rest on the screen, without moving past the drag threshold,
// to count as a long touch, and the time left until the held finger's long touch (none
// when no finger is held or its long touch is made or lost).
inline constexpr double long_touch_seconds = 0.5;
std::optional<double> long_touch_wait(const FrameInput& state);

// A wheel event's movement in points: lines at the frame's line speed, pages at the
// height of the window's content area.
Vec2 wheel_in_points(const FrameInput& state, const WheelEvent& wheel);

// The modifiers an event carries, when it carries any.
std::optional<Modifiers> modifiers_of(const Event& event);

// Advances `state` over a batch of events: held keys and modifiers, pointer state,
// wheel sums and zoom, focus and drops. The previous frame's held state carries over;
// the per-frame parts (presses, releases, deltas) start empty.
void begin_frame_input(FrameInput& state, std::vector<Event> batch, double time);

// The toolkit samples pointer buttons and keys once per frame, so a press and its
// release in one batch would be lost. Splits `batch` before the first release whose
// press came earlier in the same batch; returns the events held back for the next frame.
std::vector<Event> split_at_quick_release(std::vector<Event>& batch);

}  // namespace zantorel::gui
