// The interface's side of the toolkit context: per-id memory, this frame's input, the
// two styles, animations, fonts by family, window commands and the repaint requester.
//
// One `Context` belongs to one toolkit context; `current_context()` finds the one of
// the toolkit context in use. Everything here runs on the interface thread, except the
// `Repainter`, which any thread may call.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zantorel/gui/input/events.hpp"
#include "zantorel/gui/input/id_memory.hpp"
#include "zantorel/gui/input/style.hpp"

struct ImFont;
struct ImFontAtlas;

namespace zantorel::gui {

// Asks the window's frame loop for another frame. Thread-safe.
class Repainter {
public:
    virtual ~Repainter() = default;
    virtual void request_repaint() = 0;
    // A frame after `delay`; with several pending requests the earliest wins.
    virtual void request_repaint_after(std::chrono::milliseconds delay) = 0;
};

// The directions of an interactive resize of the window, in their numeric order.
enum class ResizeDirection : std::uint8_t { North, South, East, West, NorthEast, SouthEast, NorthWest, SouthWest };

enum class WindowCommandKind : std::uint8_t {
    Minimized,   // flag: minimise (true) or leave the minimised state (false)
    Focus,       // take the input focus
    Maximized,   // flag
    FullScreen,  // flag
    Title,       // text
    Close,       // close the window
    CancelClose, // keep the window open after a close request
    InnerSize,   // size: the drawing area's new size in points
    Screenshot,  // user_data: capture the frame being drawn; it arrives as a ScreenshotEvent
    StartMove,   // the window follows the pointer while the primary button is held
    StartResize, // direction: that edge or corner follows the pointer while the button is held
    Decorations, // flag: the window system's title bar and border shown (true) or not
};
struct WindowCommand {
    WindowCommandKind kind;
    bool flag = false;
    std::string text;
    Vec2 size{};
    std::uint64_t user_data = 0;
    ResizeDirection direction = ResizeDirection::North;
    friend bool operator==(const WindowCommand&, const WindowCommand&) = default;
};

// A texture as the toolkit draws it: the toolkit's own texture id (`ImTextureID`, an
// opaque pointer), named here so that this header stays free of the toolkit.
using ToolkitTexture = void*;

// The renderer's textures made from pixels (icons, pictures). Creating one during a
// frame is allowed; it can be drawn in the same frame.
class TextureHost {
public:
    virtual ~TextureHost() = default;
    // A texture of 8-bit RGBA pixels with straight alpha, rows top first; none when the
    // renderer can't make it (a size of 0 or above `max_texture_size`).
    virtual std::optional<ToolkitTexture> create_rgba(int width, int height, std::span<const std::uint8_t> rgba) = 0;
    virtual void destroy(ToolkitTexture texture) = 0;
    // The largest width or height a texture may have, in pixels.
    virtual int max_texture_size() const = 0;
};

// A change of the toolkit's font atlas. The atlas may only change between frames: the
// shell (or the test harness) runs pending jobs before the next frame begins and then
// hands the atlas to the renderer again. `apply` gets the toolkit's atlas (io.Fonts,
// which the toolkit context owns) and may put another in its place: it then deletes
// the one it replaced (IM_DELETE). An atlas made on another thread comes with `made`,
// set by that thread once the atlas may be taken (before it asks for the frame that
// takes it), and `done`, ready once that thread holds nothing of it. Until `made` the
// job, and the jobs after it, wait for a later frame, and the frames meanwhile draw
// with the atlas in use, unless `wait_for_it` (the first fonts: without them a frame
// would draw the toolkit's bitmap face).
struct FontAtlasJob {
    std::function<void(ImFontAtlas*& atlas)> apply;
    std::shared_ptr<const std::atomic<bool>> made{};  // none: nothing being made
    std::shared_future<void> done{};
    bool wait_for_it = false;
};
// Whether the jobs of an atlas still being made are waited for (the test harness's
// choice: frames then follow the bakes they asked for, one frame later).
enum class AtlasWait : std::uint8_t { WhenAsked, Always };

class Context;
struct AccessUpdate;

// What a frame produced besides its drawing.
struct FrameOutput {
    // The frame's accessibility tree; present while accessibility output is on.
    const AccessUpdate* access = nullptr;
};

// A hook into the toolkit's frames, registered with the `Context`. Both hooks run on the
// interface thread: `on_input` when a frame starts, before its input is processed (it may
// append events after the window system's), `on_output` when the frame has been drawn.
class ToolkitPlugin {
public:
    virtual ~ToolkitPlugin() = default;
    virtual std::string_view name() const = 0;
    virtual void on_input(Context& ctx, std::vector<Event>& events) = 0;
    virtual void on_output(Context& ctx, const FrameOutput& output) = 0;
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

    // Frame hooks, called in the order they were added.
    void add_plugin(std::shared_ptr<ToolkitPlugin> plugin) { plugins_.push_back(std::move(plugin)); }
    const std::vector<std::shared_ptr<ToolkitPlugin>>& plugins() const { return plugins_; }

    // Keyboard focus: the widget holding it in this frame and in the previous one.
    WidgetId focused() const { return focused_; }
    WidgetId focused_before() const { return focused_before_; }
    const FocusFilter& focus_filter() const { return focus_filter_; }
    void set_focus_filter(FocusFilter f) { focus_filter_ = f; }

    // Fonts by family and size. A font baked for (family, size) serves that size exactly;
    // a family registered without a size (`register_font_family`) serves every size.
    // Asking for a size that has no exact font answers the family's nearest one (drawn
    // scaled) and notes the size as missed, so that it can be baked for the next frame.
    // Families not registered at all fall back to "proportional", then to the
    // toolkit's default font (null here).
    void register_font_family(const std::string& family, ImFont* font) {
        family_fonts_[family] = font;
        ++font_changes_;
    }
    void register_font(const FontId& baked, ImFont* font) {
        sized_fonts_[baked.family][baked.size] = font;
        ++font_changes_;
    }
    // Forgets every registered font (their atlas is about to be rebuilt).
    void clear_fonts();
    ImFont* font_for(const FontId& id) const;
    // Counts the changes of the registered fonts: a text measured while the count was
    // another may measure otherwise now (a new atlas brings other faces or more characters).
    std::uint64_t font_changes() const { return font_changes_; }
    // The sizes asked for since the last call that had no exact font, in order of first request.
    std::vector<FontId> take_font_misses() { return std::exchange(font_misses_, {}); }

    // Characters interface code is about to draw (`note_text`) that the fonts in use
    // lack, collected for the font code, which bakes them between frames when a face
    // has them. Characters above U+FFFF are never collected: the toolkit keeps 16-bit
    // characters and draws them as the replacement glyph.
    void note_text(std::string_view text);
    std::vector<char32_t> take_missing_glyphs();
    // Characters known to be in no face: never collected again until `forget_missing_glyphs`.
    void mark_glyphs_unavailable(std::span<const char32_t> glyphs);
    void forget_missing_glyphs();

    // Font atlas jobs (see `FontAtlasJob`), run in the order asked for. `run_font_atlas_jobs`
    // runs those whose atlas is made and answers whether one ran.
    void request_font_atlas_job(FontAtlasJob job) { atlas_jobs_.push_back(std::move(job)); }
    bool font_atlas_job_pending() const { return !atlas_jobs_.empty(); }
    bool run_font_atlas_jobs(ImFontAtlas*& atlas, AtlasWait wait = AtlasWait::WhenAsked);
    // Waits for the atlases still being made and drops the jobs not run: before the
    // toolkit context goes, since making an atlas allocates through the toolkit, which
    // counts into the context in use.
    void end_font_atlas_jobs();
    // The pixels per point the fonts in the atlas were baked for.
    float font_bake_scale = 1;

    // The renderer's textures; null where there is no renderer.
    void set_texture_host(std::shared_ptr<TextureHost> host) { texture_host_ = std::move(host); }
    TextureHost* texture_host() const { return texture_host_.get(); }

    // The toolkit's zoom factor (points to pixels on top of the display's scale) and
    // whether Command+Plus, Minus and 0 change it by themselves.
    float zoom_factor = 1;
    bool keyboard_zoom = true;
    // Physical pixels per point of the display before the zoom factor, as the window
    // system reports it (1 where it reports nothing), and both together.
    float native_pixels_per_point = 1;
    float pixels_per_point() const { return native_pixels_per_point * zoom_factor; }

    // Bool animations by id (animation.hpp).
    struct BoolAnimation {
        float value = 0;
        bool target = false;
        double last_time = 0;
    };
    std::unordered_map<WidgetId, BoolAnimation>& bool_animations() { return bool_animations_; }
    // Pairs of bool animations kept under one id (`animate_bool_pair`).
    struct BoolPairAnimation {
        float first = 0;
        float second = 0;
        double last_time = 0;
    };
    std::unordered_map<WidgetId, BoolPairAnimation>& bool_pair_animations() { return bool_pair_animations_; }

    // Themed modals shown in this frame and the previous one (modal.hpp).
    std::vector<WidgetId>& modals_shown() { return modals_shown_; }
    std::vector<WidgetId>& modals_shown_before() { return modals_shown_before_; }

    // Called by the frame functions of toolkit.hpp.
    void set_focus(WidgetId now);
    // Typed characters the toolkit gets again in the next frame: they arrived while a
    // text field was only about to take the keyboard focus.
    std::vector<char16_t>& held_characters() { return held_characters_; }
    // Frames in a row asked for by a focus request alone (see `end_frame`).
    int focus_frames_in_a_row = 0;

private:
    IdMemory memory_;
    FrameInput input_;
    Styles styles_;
    std::shared_ptr<Repainter> repainter_;
    std::vector<WindowCommand> window_commands_;
    std::vector<std::shared_ptr<ToolkitPlugin>> plugins_;
    WidgetId focused_ = 0;
    WidgetId focused_before_ = 0;
    FocusFilter focus_filter_;
    std::map<std::string, ImFont*> family_fonts_;
    std::map<std::string, std::map<float, ImFont*>> sized_fonts_;
    mutable std::vector<FontId> font_misses_;
    std::uint64_t font_changes_ = 0;
    std::vector<char32_t> missing_glyphs_;
    std::unordered_set<char32_t> glyphs_seen_missing_;
    std::vector<FontAtlasJob> atlas_jobs_;
    std::shared_ptr<TextureHost> texture_host_;
    std::unordered_map<WidgetId, BoolAnimation> bool_animations_;
    std::unordered_map<WidgetId, BoolPairAnimation> bool_pair_animations_;
    std::vector<WidgetId> modals_shown_;
    std::vector<WidgetId> modals_shown_before_;
    std::vector<char16_t> held_characters_;
};

// The `Context` bound to the toolkit context in use, or null.
Context* current_context();

}  // namespace zantorel::gui
