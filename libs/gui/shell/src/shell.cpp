#include <dlfcn.h>
#include <link.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <nlohmann/json.hpp>

#include "draw_flush.hpp"
#include "frame_stats.hpp"
#include "later_icon.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/gui/canvas/frame_counters.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"
#include "zantorel/gui/input/sdl_input.hpp"
#include "zantorel/gui/input/texture_filler.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/shell/driver_preload.hpp"
#include "zantorel/gui/shell/window_drag.hpp"
#include "zantorel/gui/shell/gl_resources.hpp"
#include "zantorel/gui/shell/shell.hpp"
#include "gl_upload.hpp"
#include "program_store.hpp"
#include "stream_reads.hpp"
#include "window_name.hpp"

namespace zantorel::gui::shell {

namespace {

// What the frame hands the renderer, for the frame statistics.
void count_draw_data(const ImDrawData& data, canvas::FrameCounters& counters) {
    counters.vertices = static_cast<std::uint64_t>(data.TotalVtxCount);
    std::vector<ImTextureID> textures;
    for (int n = 0; n < data.CmdListsCount; ++n)
        for (const ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer) {
            ++counters.draw_commands;
            if (std::find(textures.begin(), textures.end(), cmd.TextureId) == textures.end())
                textures.push_back(cmd.TextureId);
        }
    counters.textures = textures.size();
}

constexpr std::string_view log_target = "zantorel::shell";
constexpr std::string_view frame_log_target = "zantorel::frame";
using Clock = std::chrono::steady_clock;

// Storage keys of the shell's own state.
constexpr std::string_view toolkit_ini_key = "imgui.ini";
constexpr std::string_view memory_key = "memory";
constexpr std::string_view window_key = "window";

// SIGTERM: SDL turns it into a quit event; the handler put in front of SDL's also notes
// that the system, not the user, asked the program to end.
volatile sig_atomic_t end_signalled = 0;
struct sigaction sdl_term_action {};

void note_end_signal(int signal) {
    end_signalled = 1;
    if (sdl_term_action.sa_flags & SA_SIGINFO) return;  // SDL's own is a plain handler
    if (sdl_term_action.sa_handler != SIG_DFL && sdl_term_action.sa_handler != SIG_IGN)
        sdl_term_action.sa_handler(signal);
}

// Only in front of a handler SDL installed: without one SIGTERM keeps its default.
void watch_end_signal() {
    struct sigaction current {};
    if (::sigaction(SIGTERM, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) return;
    if (current.sa_handler == note_end_signal) return;  // a second window start (the renderer's fallback)
    sdl_term_action = current;
    struct sigaction ours {};
    ours.sa_handler = note_end_signal;
    sigemptyset(&ours.sa_mask);
    ::sigaction(SIGTERM, &ours, nullptr);
}

// Wakes the frame loop with an SDL user event; any thread may call it.
class SdlRepainter final : public Repainter {
public:
    explicit SdlRepainter(Uint32 event_type) : event_type_(event_type) {}

    void request_repaint() override {
        repaint_now_.store(true);
        wake();
    }
    void request_repaint_after(std::chrono::milliseconds delay) override {
        const Clock::time_point at = Clock::now() + delay;
        {
            std::lock_guard lock(mutex_);
            if (deadline_ && *deadline_ <= at) return;
            deadline_ = at;
        }
        wake();
    }
    // Whether a frame is due now; clears the requests it answers.
    bool take_due(Clock::time_point now) {
        bool due = repaint_now_.exchange(false);
        std::lock_guard lock(mutex_);
        if (deadline_ && *deadline_ <= now) {
            deadline_.reset();
            due = true;
        }
        return due;
    }
    std::optional<Clock::time_point> deadline() const {
        std::lock_guard lock(mutex_);
        return deadline_;
    }
    // Whether a frame was asked for at once and not taken yet.
    bool due_now() const { return repaint_now_.load(); }

private:
    void wake() {
        SDL_Event e{};
        e.type = event_type_;
        SDL_PushEvent(&e);
    }
    Uint32 event_type_;
    std::atomic<bool> repaint_now_{false};
    mutable std::mutex mutex_;
    std::optional<Clock::time_point> deadline_;
};

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool maximized = false;
};

std::optional<Geometry> read_geometry(const Storage* storage) {
    if (!storage) return std::nullopt;
    std::optional<std::string> text = storage->get_string(window_key);
    if (!text) return std::nullopt;
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    Geometry g;
    try {
        g.x = j.at("x").get<int>();
        g.y = j.at("y").get<int>();
        g.width = j.at("width").get<int>();
        g.height = j.at("height").get<int>();
        g.maximized = j.value("maximized", false);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    if (g.width <= 0 || g.height <= 0) return std::nullopt;
    return g;
}

void save_geometry(SDL_Window* window, Storage& storage) {
    const Uint32 flags = SDL_GetWindowFlags(window);
    Geometry g;
    g.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    if ((flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_FULLSCREEN)) != 0) return;
    SDL_GetWindowPosition(window, &g.x, &g.y);
    SDL_GetWindowSize(window, &g.width, &g.height);
    nlohmann::json j{{"x", g.x}, {"y", g.y}, {"width", g.width}, {"height", g.height}, {"maximized", g.maximized}};
    storage.set_string(std::string(window_key), j.dump());
}

bool position_on_a_display(int x, int y) {
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0 && x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) return true;
    }
    return false;
}

void set_title(SDL_Window* window, const std::string& title) {
    SDL_SetWindowTitle(window, title.c_str());
    write_wm_name(window, title);
}

void set_icon(SDL_Window* window, const IconImage& icon) {
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4)
        return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.width,
                                                        icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    SDL_SetWindowIcon(window, s);
    SDL_FreeSurface(s);
}

std::string gl_string(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

int gl_major_version() {
    int major = 0;
    const std::string v = gl_string(GL_VERSION);
    std::sscanf(v.c_str(), "%d", &major);
    return major;
}

ShellError renderer_error(Renderer r, std::string message) {
    return {r == Renderer::Gpu ? ShellError::Kind::GpuRenderer : ShellError::Kind::OpenGlRenderer, std::move(message)};
}

// Everything the window owns, torn down in reverse order whatever happens.
struct Window {
    DriverPreload driver_preload;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    ImGuiContext* toolkit = nullptr;
    bool platform_backend = false;
    bool renderer_backend = false;
    Renderer renderer = Renderer::Gpu;

    ~Window() {
        if (renderer_backend) {
            release_font_texture();
            if (renderer == Renderer::Gpu)
                ImGui_ImplOpenGL3_Shutdown();
            else
                ImGui_ImplOpenGL2_Shutdown();
        }
        if (platform_backend) ImGui_ImplSDL2_Shutdown();
        destroy_toolkit_context(toolkit);
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

void set_gl_attributes(Renderer r) {
    SDL_GL_ResetAttributes();
    if (r == Renderer::Gpu) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}


// Sanitizer builds keep the graphics driver and the EGL libraries loaded until the process
// ends. The window system unloads them with the window, and the leak report at exit could
// then no longer name them, so that the suppression of the driver's own leaks by library
// name would not match.
void keep_graphics_driver_loaded() {
#if defined(__SANITIZE_ADDRESS__)
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) -> int {
            std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            const std::string_view file = name.substr(name.rfind('/') + 1);
            if (file.ends_with("_dri.so") || file.starts_with("libEGL"))
                static_cast<std::vector<std::string>*>(found)->emplace_back(name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers) dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

// On X11 the window's OpenGL context is made through EGL unless the user chooses: GLX's
// start matches every configuration the X server lists against the driver's, several
// milliseconds more before the first frame. A window that does not open through EGL is
// made through GLX. SDL forgets its hints when it ends, so this is chosen at each start.
bool choose_egl_first() {
    if (std::getenv(SDL_HINT_VIDEO_X11_FORCE_EGL)) return false;
#if defined(__SANITIZE_ADDRESS__)
    // As the graphics driver below: the EGL library stays loaded, also when its window
    // does not open and the window system unloads it at once.
    dlopen("libEGL.so.1", RTLD_NOW | RTLD_NODELETE);
#endif
    return SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1") == SDL_TRUE;
}

struct WindowPlace {
    const char* title;
    int x, y, width, height;
    Uint32 flags;
};

// The window and its GL context for `renderer`, or the window system's error (no window)
// or the renderer's (no context; the window is closed again).
std::expected<void, ShellError> make_gl_window(Window& w, const WindowPlace& place, Renderer renderer) {
    w.window = SDL_CreateWindow(place.title, place.x, place.y, place.width, place.height, place.flags);
    if (!w.window) return std::unexpected(ShellError{ShellError::Kind::WindowSystem, SDL_GetError()});
    w.gl = SDL_GL_CreateContext(w.window);
    if (w.gl) return {};
    ShellError error = renderer_error(renderer, SDL_GetError());
    SDL_DestroyWindow(w.window);
    w.window = nullptr;
    return std::unexpected(std::move(error));
}

// The window system's start: its input method reads the compose table on this thread, with
// streams of its own, while the side work's threads run.
bool start_video() {
    const UnlockedStreamReads own_streams;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

std::expected<void, ShellError> open_window(Window& w, const NativeOptions& options, const Storage* storage) {
    if (!options.app_id.empty()) {
        setenv("SDL_VIDEO_X11_WMCLASS", options.app_id.c_str(), 0);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.app_id.c_str(), 0);
    }
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    int width = static_cast<int>(options.inner_size.x), height = static_cast<int>(options.inner_size.y);
    const std::optional<Geometry> saved = read_geometry(storage);
    if (saved) {
        width = std::max(saved->width, static_cast<int>(options.min_inner_size.x));
        height = std::max(saved->height, static_cast<int>(options.min_inner_size.y));
    }
    // SDL's first start looks for the desktop bus, and only then does the window system
    // start. That start takes a while (its input method, its keyboard, the screens),
    // so the work beside the window begins between the two.
    if (SDL_Init(SDL_INIT_EVENTS) != 0)
        return std::unexpected(ShellError{ShellError::Kind::WindowSystem, SDL_GetError()});
    watch_end_signal();
    if (options.side_work_can_begin) {
        SideWorkStart side{storage, std::nullopt,
                           user_cache_folder(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"))};
        if (!(saved && saved->maximized)) side.window_points = Vec2{static_cast<float>(width), static_cast<float>(height)};
        options.side_work_can_begin(side);
    }
    // The GL driver's libraries load beside the window system's start, which does not
    // wait for the dynamic loader (the events' start above does), once the side work
    // has its threads.
    const bool egl_first = choose_egl_first();
    w.driver_preload.begin(process_variable);
    if (!start_video()) return std::unexpected(ShellError{ShellError::Kind::WindowSystem, SDL_GetError()});
    set_gl_attributes(options.renderer);

    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (saved && position_on_a_display(saved->x, saved->y)) x = saved->x, y = saved->y;
    // The window is shown once it has its name and icon: mapped at once, it would stand
    // for a while under the name the toolkit writes in the locale's characters.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (saved && saved->maximized) flags |= SDL_WINDOW_MAXIMIZED;
    const WindowPlace place{options.title.c_str(), x, y, width, height, flags};
    std::expected<void, ShellError> made = make_gl_window(w, place, options.renderer);
    if (!made && egl_first) {
        base::log_warn(log_target, "the OpenGL window through EGL didn't open (" + made.error().message + "); trying GLX");
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
        made = make_gl_window(w, place, options.renderer);
    }
    w.driver_preload.finish();
    // The driver was loaded to choose the context's configuration even when the context
    // could not be made.
    keep_graphics_driver_loaded();
    if (!made) return std::unexpected(made.error());
    write_wm_name(w.window, options.title);
    SDL_SetWindowMinimumSize(w.window, static_cast<int>(options.min_inner_size.x),
                             static_cast<int>(options.min_inner_size.y));
    if (options.icon) set_icon(w.window, *options.icon);
    SDL_ShowWindow(w.window);
    SDL_EventState(SDL_DROPFILE, options.drop_files ? SDL_ENABLE : SDL_DISABLE);
    // The window-system messages tell when files are dragged over the window.
    SDL_EventState(SDL_SYSWMEVENT, options.drop_files ? SDL_ENABLE : SDL_DISABLE);

    w.renderer = options.renderer;
    SDL_GL_MakeCurrent(w.window, w.gl);
    if (options.renderer == Renderer::Gpu && gl_major_version() < 3)
        return std::unexpected(renderer_error(options.renderer, "OpenGL 3.2 is not available (" + gl_string(GL_VERSION) + ")"));
    SDL_GL_SetSwapInterval(1);
    return {};
}

std::expected<void, ShellError> start_toolkit(Window& w, Context& ctx, Storage* storage) {
    w.toolkit = create_toolkit_context(ctx);
    if (storage) {
        if (auto ini = storage->get_string(toolkit_ini_key)) ImGui::LoadIniSettingsFromMemory(ini->data(), ini->size());
        if (auto memory = storage->get_string(memory_key)) ctx.memory().load_persisted(*memory);
    }
    if (!ImGui_ImplSDL2_InitForOpenGL(w.window, w.gl))
        return std::unexpected(ShellError{ShellError::Kind::WindowSystem, "the toolkit's window backend did not start"});
    w.platform_backend = true;
    // The input method's window follows the caret a text field reports.
    ImGui::GetIO().ImeSetInputScreenPosFn = [](int x, int y) {
        SDL_Rect caret{x, y, 1, 1};
        SDL_SetTextInputRect(&caret);
    };
    const bool ok = w.renderer == Renderer::Gpu ? ImGui_ImplOpenGL3_Init("#version 150") : ImGui_ImplOpenGL2_Init();
    if (!ok) return std::unexpected(renderer_error(w.renderer, "the toolkit's renderer did not start"));
    w.renderer_backend = true;
    if (w.renderer == Renderer::Gpu) {
        use_program_store(program_store_file(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME")));
        use_draw_flush();
    }
    // The GPU renderer's program now, so that a renderer that can't make it fails here. The
    // font texture waits for the App's atlas (see make_font_texture_if_none).
    if (w.renderer == Renderer::Gpu && !ImGui_ImplOpenGL3_CreateDeviceObjectsWithoutFontsTexture())
        return std::unexpected(renderer_error(w.renderer, "the toolkit's renderer could not build its objects"));
    return {};
}

// Drawable pixels per window point.
float drawable_scale(SDL_Window* window) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    int fb_width = 0, fb_height = 0;
    SDL_GL_GetDrawableSize(window, &fb_width, &fb_height);
    return width > 0 && fb_width > 0 ? static_cast<float>(fb_width) / static_cast<float>(width) : 1.0f;
}

RendererInfo renderer_info(Renderer r) {
    RendererInfo info;
    info.renderer = r;
    info.gl_renderer = gl_string(GL_RENDERER);
    info.gl_vendor = gl_string(GL_VENDOR);
    info.gl_version = gl_string(GL_VERSION);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.max_texture_size);
    info.device_type = device_type_of_renderer(info.gl_renderer);
    return info;
}

void save_all(Application& app, Context& ctx, SDL_Window* window, Storage& storage) {
    app.app_save(storage);
    std::size_t ini_size = 0;
    const char* ini = ImGui::SaveIniSettingsToMemory(&ini_size);
    storage.set_string(std::string(toolkit_ini_key), std::string(ini, ini_size));
    if (app.persist_toolkit_memory()) storage.set_string(std::string(memory_key), ctx.memory().save_persisted());
    save_geometry(window, storage);
    if (auto written = storage.flush(); !written) base::log_warn(log_target, "saving the window state: " + written.error());
}

WindowFacts window_facts(SDL_Window* window, bool close_requested, bool end_requested) {
    const Uint32 flags = SDL_GetWindowFlags(window);
    WindowFacts f;
    f.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    f.full_screen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    f.minimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
    f.close_requested = close_requested;
    f.end_requested = end_requested;
    return f;
}

// Carries out the window commands of a frame; answers whether a close was cancelled
// and whether the window is to close.
// The drawn frame in the back buffer: r, g, b, a rows from the top.
std::shared_ptr<const CapturedImage> capture_back_buffer(int width, int height) {
    auto image = std::make_shared<CapturedImage>();
    if (width <= 0 || height <= 0) return image;
    image->width = width;
    image->height = height;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    image->rgba.resize(row * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image->rgba.data());
    // The buffer's rows start at the bottom.
    std::vector<std::uint8_t> swap(row);
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* top = image->rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* bottom = image->rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::copy(top, top + row, swap.data());
        std::copy(bottom, bottom + row, top);
        std::copy(swap.data(), swap.data() + row, bottom);
    }
    return image;
}

struct CommandOutcome {
    bool cancel_close = false;
    bool close = false;
};

// The window's size in screen coordinates before it went full screen.
struct WindowedSize {
    int width = 0;
    int height = 0;
};

// Leaving full screen gives the window back the size it had before. Where nothing
// resizes the window in between (no window manager, or one that leaves the size alone)
// no size event comes, and the layout would keep the screen's size until the next resize.
void set_full_screen(SDL_Window* window, bool on, std::optional<WindowedSize>& windowed) {
    const Uint32 flags = SDL_GetWindowFlags(window);
    const bool was_full_screen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    if (on && !was_full_screen) {
        WindowedSize size;
        SDL_GetWindowSize(window, &size.width, &size.height);
        windowed = size;
    }
    SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (on || !was_full_screen) return;
    if (windowed && (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) == 0)
        SDL_SetWindowSize(window, windowed->width, windowed->height);
    windowed.reset();
}

CommandOutcome run_window_commands(SDL_Window* window, std::vector<WindowCommand> commands,
                                   std::optional<WindowedSize>& windowed) {
    CommandOutcome out;
    for (const WindowCommand& c : commands) {
        switch (c.kind) {
            case WindowCommandKind::Minimized:
                if (c.flag)
                    SDL_MinimizeWindow(window);
                else if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)
                    SDL_RestoreWindow(window);
                break;
            case WindowCommandKind::Focus:
                SDL_RaiseWindow(window);
                SDL_SetWindowInputFocus(window);
                break;
            case WindowCommandKind::Maximized:
                if (c.flag)
                    SDL_MaximizeWindow(window);
                else
                    SDL_RestoreWindow(window);
                break;
            case WindowCommandKind::FullScreen: set_full_screen(window, c.flag, windowed); break;
            case WindowCommandKind::Title: set_title(window, c.text); break;
            case WindowCommandKind::Close: out.close = true; break;
            case WindowCommandKind::CancelClose: out.cancel_close = true; break;
            case WindowCommandKind::InnerSize:
                SDL_SetWindowSize(window, static_cast<int>(std::lround(c.size.x)), static_cast<int>(std::lround(c.size.y)));
                break;
            case WindowCommandKind::Screenshot: break;  // taken when the frame is drawn
            case WindowCommandKind::StartMove:
            case WindowCommandKind::StartResize: break;  // followed by the frame loop
            case WindowCommandKind::Decorations: SDL_SetWindowBordered(window, c.flag ? SDL_TRUE : SDL_FALSE); break;
        }
    }
    return out;
}

// The pointer shapes the toolkit has no cursor for, from the system's cursors. The two
// hands have no system cursor of their own in SDL 2.26: they show the pointing hand the
// toolkit already gave. The toolkit's window backend sets its cursor only as the next
// frame begins; the crosshair and a hidden pointer are set here, with the frame that
// asks for them, and a hidden pointer shows again with the first frame that doesn't.
class PointerShapes {
public:
    PointerShapes() = default;
    PointerShapes(const PointerShapes&) = delete;
    PointerShapes& operator=(const PointerShapes&) = delete;
    ~PointerShapes() {
        if (crosshair_) SDL_FreeCursor(crosshair_);
    }
    void show(std::optional<PointerShape> shape) {
        // The toolkit's cursor of the frame is the last word: a widget drawn after the
        // request may have asked for another.
        const bool hide = ImGui::GetMouseCursor() == ImGuiMouseCursor_None;
        if (hide != hidden_) SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
        hidden_ = hide;
        if (shape != PointerShape::Crosshair) return;
        if (!crosshair_) crosshair_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
        if (crosshair_) SDL_SetCursor(crosshair_);
    }

private:
    SDL_Cursor* crosshair_ = nullptr;
    bool hidden_ = false;
};

class FrameLoop {
public:
    FrameLoop(Window& w, Context& ctx, Application& app, Storage* storage, std::shared_ptr<SdlRepainter> repainter,
              Uint32 wake_event, std::function<std::optional<IconImage>()> later_icon)
        : w_(w), ctx_(ctx), app_(app), storage_(storage), repainter_(std::move(repainter)), wake_event_(wake_event),
          later_icon_(std::move(later_icon)),
          translator_([] {
              char* text = SDL_GetClipboardText();
              std::string out = text ? text : "";
              SDL_free(text);
              return out;
          }),
          start_(Clock::now()), next_save_(start_ + app.auto_save_interval()), stats_(FrameStats::from_environment()) {}

    void run() {
        bool need_frame = true;  // the first frame
        for (;;) {
            wait_for_something(need_frame);
            need_frame = collect_events() || need_frame;
            need_frame = repainter_->take_due(Clock::now()) || need_frame;
            follow_drag();
            if (need_frame || close_requested_) {
                need_frame = false;
                if (draw_frame()) break;
                need_frame = !held_back_.empty() || frames_owed_ > 0;
            }
            autosave();
        }
        if (storage_) save_all(app_, ctx_, w_.window, *storage_);
        app_.on_exit();
    }

private:
    void wait_for_something(bool need_frame) {
        if (need_frame || !held_back_.empty() || close_requested_) return;
        const Clock::time_point now = Clock::now();
        const std::optional<Clock::time_point> due = repainter_->deadline();
        const IconStep icon = later_icon_ ? later_icon_step(now - start_, due ? std::optional(*due - now) : std::nullopt)
                                          : IconStep::Wait;
        if (icon == IconStep::SetNow) {
            set_later_icon();
            return;
        }
        if (drag_) {
            // The pointer is followed even where no event reports it.
            SDL_WaitEventTimeout(nullptr, 8);
            return;
        }
        // The first quiet moment, with nothing coming in for a while, sets the icon
        // instead: while the first pages are being drawn their frames come first.
        if (icon == IconStep::WaitForQuiet) {
            if (SDL_WaitEventTimeout(nullptr, static_cast<int>(kIconQuiet.count())) == 0 && !repainter_->due_now())
                set_later_icon();
            return;
        }
        Clock::time_point until = next_save_;
        if (due) until = std::min(until, *due);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        // Waits without taking the event, so that events keep their order.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::clamp<long long>(ms, 1, 60'000)));
    }

    void set_later_icon() {
        if (const std::optional<IconImage> icon = std::exchange(later_icon_, nullptr)()) set_icon(w_.window, *icon);
    }

    // Takes every pending SDL event; answers whether one of them needs a frame.
    bool collect_events() {
        bool need = false;
        SDL_Event e;
        while (SDL_PollEvent(&e) == 1) {
            if (e.type == wake_event_) continue;  // the repainter's requests are read separately
            if (e.type == SDL_SYSWMEVENT) {
                // Most window-system messages are SDL's own business; a frame is
                // needed only for those that became events of ours.
                const std::size_t before = incoming_.size();
                translator_.translate(e, incoming_);
                need = need || incoming_.size() != before;
                continue;
            }
            need = true;
            if (e.type == SDL_QUIT) close_requested_ = true;
            if (e.type == SDL_QUIT && end_signalled) end_requested_ = true;
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) close_requested_ = true;
            translator_.points_per_pixel = ctx_.zoom_factor > 0 ? 1.0f / ctx_.zoom_factor : 1.0f;
            translator_.translate(e, incoming_);
            if (e.type == SDL_DROPFILE) SDL_free(e.drop.file);
        }
        return need;
    }

    // One frame, with its CPU time on this thread logged at trace under
    // "zantorel::frame" (the benchmarks read it); answers whether the window is to close.
    bool draw_frame() {
        const bool timed = base::passes(base::LogLevel::Trace, base::max_level()) && base::installed_logger() &&
                           base::installed_logger()->enabled(base::LogLevel::Trace, frame_log_target);
        const double cpu_start = timed ? thread_cpu_seconds() : 0;
        const bool close = run_frame();
        if (timed)
            base::log(base::LogLevel::Trace, frame_log_target,
                      "frame " + std::to_string(ctx_.pass()) + " cpu_us " +
                          std::to_string(static_cast<long long>((thread_cpu_seconds() - cpu_start) * 1e6)));
        return close;
    }

    bool run_frame() {
        if (stats_) stats_->frame_started();
        std::vector<Event> batch = std::exchange(held_back_, {});
        batch.insert(batch.end(), std::make_move_iterator(incoming_.begin()), std::make_move_iterator(incoming_.end()));
        incoming_.clear();
        held_back_ = split_at_quick_release(batch);
        // What input changes is carried out at the end of the frame that takes it, and a
        // window opened or resized by it is measured in the frame after: those frames are
        // drawn even when nothing else comes in.
        frames_owed_ = batch.empty() ? std::max(0, frames_owed_ - 1) : kFramesAfterInput;
        app_.raw_input_hook(ctx_, batch);

        ctx_.native_pixels_per_point = drawable_scale(w_.window);
        update_font_atlas(ctx_, w_.renderer);
        // The first frame is laid out once unseen: what the toolkit works out from a frame
        // before (the size of a window fitted to its contents, whether a list needs a
        // scroll bar, the zoom a fitted page takes) is then right in the first picture,
        // instead of a second picture following it. Its window commands wait for the frame drawn.
        if (!laid_out_) {
            laid_out_ = true;
            lay_out(std::move(batch));
            batch.clear();
        }
        lay_out(std::move(batch));
        std::vector<WindowCommand> window_commands = ctx_.take_window_commands();
        render(window_commands);
        for (const WindowCommand& c : window_commands) start_drag(c);

        const CommandOutcome commands = run_window_commands(w_.window, std::move(window_commands), windowed_);
        if (commands.close) return true;
        if (close_requested_) {
            close_requested_ = false;
            if (!commands.cancel_close) return true;
        }
        return false;
    }

    // The toolkit's pass over the App for one frame, up to its draw lists.
    void lay_out(std::vector<Event> batch) {
        int width = 0, height = 0;
        SDL_GetWindowSize(w_.window, &width, &height);
        if (w_.renderer == Renderer::Gpu)
            ImGui_ImplOpenGL3_NewFrame();
        else
            ImGui_ImplOpenGL2_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        const double time = std::chrono::duration<double>(Clock::now() - start_).count();
        begin_frame(ctx_, std::move(batch),
                    FrameSetup{{static_cast<float>(width), static_cast<float>(height)}, time,
                               window_facts(w_.window, close_requested_, end_requested_)});
        ctx_.input().multi_touch = translator_.fingers_down() >= 2;
        // A finger resting on the screen sends nothing more: the frame of its long touch is asked for.
        if (const std::optional<double> wait = long_touch_wait(ctx_.input()))
            ctx_.request_repaint_after(std::chrono::milliseconds(static_cast<long>(std::ceil(*wait * 1000)) + 1));
        app_.app_logic(ctx_);
        if (stats_) stats_->logic_done();
        app_.app_ui(ctx_);
        pointer_shapes_.show(take_pointer_shape());
        end_frame(ctx_);
        if (stats_) stats_->ui_done();
    }

    // Draws the frame; a screenshot asked for in it is read before the buffers swap and
    // arrives in the next frame's input.
    void render(const std::vector<WindowCommand>& window_commands) {
        int fb_width = 0, fb_height = 0;
        SDL_GL_GetDrawableSize(w_.window, &fb_width, &fb_height);
        glViewport(0, 0, fb_width, fb_height);
        const Color32 c = app_.clear_colour();
        glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The frame's textures drawn on other threads get their pixels before it is rendered.
        if (auto* filler = dynamic_cast<TextureFiller*>(ctx_.texture_host())) filler->complete_fills();
        count_draw_data(*ImGui::GetDrawData(), canvas::frame_counters());
        if (w_.renderer == Renderer::Gpu)
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        else
            ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
        std::shared_ptr<const CapturedImage> capture;
        for (const WindowCommand& c : window_commands) {
            if (c.kind != WindowCommandKind::Screenshot) continue;
            if (!capture) {
                if (stats_) stats_->capture_started();
                capture = capture_back_buffer(fb_width, fb_height);
                if (stats_) stats_->capture_done();
            }
            incoming_.push_back(ScreenshotEvent{c.user_data, capture});
        }
        if (capture) repainter_->request_repaint();
        if (stats_) stats_->before_swap();
        SDL_GL_SwapWindow(w_.window);
        if (stats_) stats_->after_swap(ctx_.pass());
    }

    // A move or resize asked for by the window's own frame: the window follows the
    // pointer while the primary button stays down.
    void start_drag(const WindowCommand& c) {
        WindowBox box;
        SDL_GetWindowPosition(w_.window, &box.x, &box.y);
        SDL_GetWindowSize(w_.window, &box.width, &box.height);
        int x = 0, y = 0;
        const Uint32 buttons = SDL_GetGlobalMouseState(&x, &y);
        if (!(buttons & SDL_BUTTON_LMASK)) return;  // released already: nothing to follow
        if (std::optional<WindowDrag> drag = drag_for(c, box, x, y)) {
            drag_ = drag;
            drag_box_ = box;
            SDL_CaptureMouse(SDL_TRUE);
        }
    }

    void follow_drag() {
        if (!drag_) return;
        int x = 0, y = 0;
        const Uint32 buttons = SDL_GetGlobalMouseState(&x, &y);
        const WindowBox box = dragged_window_box(*drag_, x, y);
        if (box != drag_box_) {
            SDL_SetWindowPosition(w_.window, box.x, box.y);
            if (drag_->edge) SDL_SetWindowSize(w_.window, box.width, box.height);
            drag_box_ = box;
        }
        if (!(buttons & SDL_BUTTON_LMASK)) {
            drag_.reset();
            SDL_CaptureMouse(SDL_FALSE);
        }
    }

    void autosave() {
        const Clock::time_point now = Clock::now();
        if (now < next_save_) return;
        next_save_ = now + app_.auto_save_interval();
        if (storage_) save_all(app_, ctx_, w_.window, *storage_);
    }

    Window& w_;
    Context& ctx_;
    Application& app_;
    Storage* storage_;
    std::shared_ptr<SdlRepainter> repainter_;
    Uint32 wake_event_;
    std::function<std::optional<IconImage>()> later_icon_;  // until the loop's first quiet moment
    SdlEventTranslator translator_;
    std::vector<Event> incoming_;
    std::vector<Event> held_back_;
    static constexpr int kFramesAfterInput = 2;
    int frames_owed_ = 0;  // frames still to draw after the last one that took input
    bool laid_out_ = false;  // the first frame's unseen pass is done
    bool close_requested_ = false;
    bool end_requested_ = false;  // sticky: every later frame knows the program is ending
    std::optional<WindowDrag> drag_;
    WindowBox drag_box_;  // where the drag last put the window
    Clock::time_point start_;
    Clock::time_point next_save_;
    std::unique_ptr<FrameStats> stats_;  // the benchmarks' per-frame figures, when asked for
    PointerShapes pointer_shapes_;
    std::optional<WindowedSize> windowed_;
};

}  // namespace

std::string_view device_type_name(DeviceType t) {
    switch (t) {
        case DeviceType::DiscreteGpu: return "discrete GPU";
        case DeviceType::IntegratedGpu: return "integrated GPU";
        case DeviceType::VirtualGpu: return "virtual GPU";
        case DeviceType::Cpu: return "CPU";
        case DeviceType::Other: return "other";
    }
    return "other";
}

DeviceType device_type_of_renderer(std::string_view gl_renderer) {
    for (std::string_view cpu : {"llvmpipe", "softpipe", "swrast"})
        if (gl_renderer.find(cpu) != std::string_view::npos) return DeviceType::Cpu;
    return DeviceType::Other;
}

std::string ShellError::debug_text() const {
    switch (kind) {
        case Kind::WindowSystem: return "WindowSystem(\"" + message + "\")";
        case Kind::GpuRenderer: return "GpuRenderer(\"" + message + "\")";
        case Kind::OpenGlRenderer: return "OpenGlRenderer(\"" + message + "\")";
        case Kind::AppCreation: return "AppCreation(\"" + message + "\")";
    }
    return message;
}

std::expected<void, ShellError> run(const NativeOptions& options, const AppCreator& creator) {
    std::optional<Storage> storage;
    if (options.state_file) storage = Storage::open(*options.state_file);
    Storage* storage_ptr = storage ? &*storage : nullptr;

    Context ctx;
    Window w;
    if (auto opened = open_window(w, options, storage_ptr); !opened) return std::unexpected(opened.error());
    const Uint32 wake_event = SDL_RegisterEvents(1);
    if (wake_event == static_cast<Uint32>(-1))
        return std::unexpected(ShellError{ShellError::Kind::WindowSystem, "no SDL user event left"});
    auto repainter = std::make_shared<SdlRepainter>(wake_event);
    ctx.set_repainter(repainter);
    if (auto started = start_toolkit(w, ctx, storage_ptr); !started) return std::unexpected(started.error());

    // What the App prepares before the first frame (its fonts) is made for the window's scale.
    ctx.native_pixels_per_point = drawable_scale(w.window);
    // The window's content area as the first frame will find it, for what the App plans
    // before that frame.
    int width = 0, height = 0;
    SDL_GetWindowSize(w.window, &width, &height);
    ctx.input().screen_rect = {{0, 0}, {static_cast<float>(width), static_cast<float>(height)}};
    CreationContext creation{ctx, storage_ptr, renderer_info(options.renderer)};
    ctx.set_texture_host(make_gl_texture_host(std::max(creation.renderer.max_texture_size, 64)));
    auto app = creator(creation);
    if (!app) return std::unexpected(ShellError{ShellError::Kind::AppCreation, app.error()});
    make_font_texture_if_none(w.renderer);

    FrameLoop(w, ctx, **app, storage_ptr, repainter, wake_event, options.icon ? nullptr : options.later_icon).run();
    app->reset();
    return {};
}

}  // namespace zantorel::gui::shell
