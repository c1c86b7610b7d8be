// The interface's side of the toolkit context: per-id memory, this frame's input, the
// two styles, animations, fonts by family, window commands and the repaint requester.
//
// One `Context` belongs to one toolkit context; `current_context()` finds the one of
// the toolkit context in use. Everything here runs on the interface thread, except the
// `Repainter`, which any thread may call.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zantorel/gui/input/events.hpp"
#include "zantorel/gui/input/id_memory.hpp"
#include "zantorel/gui/input/style.hpp"

struct ImFont;

namespace zantorel::gui {

// Asks the window's frame loop for another frame. Thread-safe.
class Repainter {
public:
    virtual ~Repainter() = default;
    virtual void request_repaint() = 0;
    // A frame after `delay`; with several pending requests the earliest wins.
    virtual void request_repaint_after(std::chrono::milliseconds delay) = 0;
};

enum class WindowCommandKind : std::uint8_t {
    Minimized,   // flag: minimise (true) or leave the minimised state (false)
    Focus,       // take the input focus
    Maximized,   // flag
    FullScreen,  // flag
    Title,       // text
    Close,       // close the window
    CancelClose, // keep the window open after a close request
};
struct WindowCommand {
    WindowCommandKind kind;
    bool flag = false;
    std::string text;
    friend bool operator==(const WindowCommand&, const WindowCommand&) = default;
};

// Which keys the focused widget keeps instead of leaving them to focus navigation.
struct FocusFilter {
    WidgetId id = 0;
    bool horizontal_arrows = false;
    bool vertical_arrows = false;
    bool tab = false;
    bool escape = false;
};

class Context {
public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    IdMemory& memory() { return memory_; }
    FrameInput& input() { return input_; }
    const FrameInput& input() const { return input_; }
    Styles& styles() { return styles_; }
    const Style& style() const { return styles_.in_use(); }

    // The running pass counter (frames begun so far) and the frame's time in seconds.
    std::uint64_t pass() const { return input_.pass; }
    double time() const { return input_.time; }

    void set_repainter(std::shared_ptr<Repainter> r) { repainter_ = std::move(r); }
    // A shared handle for workers; never null (a no-op before the shell installs one).
    std::shared_ptr<Repainter> repainter() const;
    void request_repaint();
    void request_repaint_after(std::chrono::milliseconds delay);

    void send_window_command(WindowCommand command) { window_commands_.push_back(std::move(command)); }
    std::vector<WindowCommand> take_window_commands() { return std::exchange(window_commands_, {}); }

    // Keyboard focus: the widget holding it in this frame and in the previous one.
    WidgetId focused() const { return focused_; }
    WidgetId focused_before() const { return focused_before_; }
    const FocusFilter& focus_filter() const { return focus_filter_; }
    void set_focus_filter(FocusFilter f) { focus_filter_ = f; }

    // Fonts by family name; the toolkit's default font serves families not registered.
    void register_font_family(const std::string& family, ImFont* font) { fonts_[family] = font; }
    ImFont* font_for(const FontId& id) const;

    // The toolkit's zoom factor (points to pixels on top of the display's scale) and
    // whether Command+Plus, Minus and 0 change it by themselves.
    float zoom_factor = 1;
    bool keyboard_zoom = true;

    // Bool animations by id (animation.hpp).
    struct BoolAnimation {
        float value = 0;
        bool target = false;
        double last_time = 0;
    };
    std::unordered_map<WidgetId, BoolAnimation>& bool_animations() { return bool_animations_; }

    // Themed modals shown in this frame and the previous one (modal.hpp).
    std::vector<WidgetId>& modals_shown() { return modals_shown_; }
    std::vector<WidgetId>& modals_shown_before() { return modals_shown_before_; }

    // Called by the frame functions of toolkit.hpp.
    void set_focus(WidgetId now);

private:
    IdMemory memory_;
    FrameInput input_;
    Styles styles_;
    std::shared_ptr<Repainter> repainter_;
    std::vector<WindowCommand> window_commands_;
    WidgetId focused_ = 0;
    WidgetId focused_before_ = 0;
    FocusFilter focus_filter_;
    std::map<std::string, ImFont*> fonts_;
    std::unordered_map<WidgetId, BoolAnimation> bool_animations_;
    std::vector<WidgetId> modals_shown_;
    std::vector<WidgetId> modals_shown_before_;
};

// The `Context` bound to the toolkit context in use, or null.
Context* current_context();

}  // namespace zantorel::gui
