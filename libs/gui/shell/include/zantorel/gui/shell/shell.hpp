// The window shell: one SDL2 window with an OpenGL renderer, the toolkit on it, the
// shell's storage, and the frame loop that drives the program's `Application`.
//
// The loop sleeps while nothing happens. It draws a frame when input arrives, when
// the window needs repainting, or when a repaint is requested (any thread may ask,
// through the `Repainter`; a request "after N ms" keeps the earliest). It saves every
// 30 seconds and when the window closes.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <chrono>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/shell/storage.hpp"

namespace zantorel::gui::shell {

// The program the window loop drives, through its eight hooks: every frame
// `raw_input_hook` with the frame's events, then `app_logic` and `app_ui`; `app_save`
// every `auto_save_interval` and when the window closes, then `on_exit`. The frame is
// cleared with `clear_colour` (premultiplied) before it is drawn, and the toolkit's id
// memory is stored with the program's when `persist_toolkit_memory` says so.
class Application {
public:
    virtual ~Application() = default;
    virtual void raw_input_hook(Context& ctx, std::vector<Event>& events) = 0;
    virtual void app_logic(Context& ctx) = 0;
    virtual void app_ui(Context& ctx) = 0;
    virtual void app_save(Storage& storage) = 0;
    virtual void on_exit() = 0;
    virtual std::chrono::seconds auto_save_interval() const = 0;
    virtual Color32 clear_colour() const = 0;
    virtual bool persist_toolkit_memory() const = 0;
};

// The two renderers: OpenGL 3.2 core (the GPU renderer) and OpenGL 2.1 (the fallback).
enum class Renderer : std::uint8_t { Gpu, OpenGl };

enum class DeviceType : std::uint8_t { DiscreteGpu, IntegratedGpu, VirtualGpu, Cpu, Other };
std::string_view device_type_name(DeviceType t);
// CPU renderers by their GL_RENDERER text (llvmpipe, softpipe, swrast).
DeviceType device_type_of_renderer(std::string_view gl_renderer);

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // 8-bit RGBA rows, top first
};

class Storage;

// What the work beside the window's start is told when it may begin.
struct SideWorkStart {
    const Storage* storage = nullptr;  // the stored state the window opens with; null without a state file
    // The window's content size in points as it is asked for; none when it opens maximised.
    std::optional<Vec2> window_points;
    // The program's folder in the user's cache (see user_cache_folder); none without one.
    std::optional<std::filesystem::path> cache_folder;
};

// The program's folder in the user's cache: $XDG_CACHE_HOME/zantorel, else
// $HOME/.cache/zantorel; none when neither is an absolute path.
std::optional<std::filesystem::path> user_cache_folder(const char* xdg_cache_home, const char* home);

struct NativeOptions {
    std::string title;
    std::string app_id;
    Vec2 inner_size{1440, 920};
    Vec2 min_inner_size{820, 520};
    bool drop_files = true;
    std::optional<IconImage> icon;
    // An icon made and set only once the frame loop has had nothing to do for a moment:
    // a large logo takes longer than a frame to decode and hand to the window system, and
    // the first frames and pages wait for neither. Used when `icon` is empty.
    std::function<std::optional<IconImage>()> later_icon;
    std::optional<std::filesystem::path> state_file;  // the storage file; none keeps it in memory
    Renderer renderer = Renderer::Gpu;
    // Called once SDL has looked for the desktop bus, before the window system's start
    // and the window and its renderer: start-up work that runs beside them begins here,
    // not earlier, since that look-up may fork a helper (the bus's launcher) whose child
    // must not find another thread halfway through an allocation.
    std::function<void(const SideWorkStart&)> side_work_can_begin;
};

// What the renderer in use reports about itself.
struct RendererInfo {
    Renderer renderer = Renderer::Gpu;
    std::string gl_renderer;  // GL_RENDERER
    std::string gl_vendor;
    std::string gl_version;
    int max_texture_size = 0;
    DeviceType device_type = DeviceType::Other;
};
// What the shell hands its application creator: the program's start gives the App's,
// the page view's end-to-end host (libs/gui/app/e2e/pageview_host.cpp) its own.
struct CreationContext {
    Context& ui;
    Storage* storage;  // null without a state file
    RendererInfo renderer;
};

using AppCreator = std::function<std::expected<std::unique_ptr<Application>, std::string>(CreationContext&)>;

struct ShellError {
    enum class Kind : std::uint8_t {
        WindowSystem,    // the window or the window system failed
        GpuRenderer,     // setting up the GPU renderer failed
        OpenGlRenderer,  // setting up the OpenGL renderer failed
        AppCreation,     // the application creator failed
    };
    Kind kind;
    std::string message;
    std::string debug_text() const;
};

// Opens the window and runs it until it closes.
std::expected<void, ShellError> run(const NativeOptions& options, const AppCreator& creator);

}  // namespace zantorel::gui::shell
