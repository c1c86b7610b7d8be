// links: PkgConfig::SDL2 zt_base
// The least a window on SDL2 and OpenGL takes to show its first pixels here: the
// window system, a window with the program's attributes, a GL context, one clear and
// two swaps, and nothing else. Each step prints one line, "step monotonic_ns", so
// that a harness can subtract its own stamp taken before the spawn
// (bench/launch_floor.py).
//
//   bench_launch_floor [--gl2] [--no-dbus] [--no-ime] [--events-first] [--preload | --preload-at-main | --threaded]
//
// --gl2 asks for OpenGL 2.1 (the fallback renderer) instead of 3.2 core; --no-dbus and
// --no-ime show what the window system's D-Bus connection and its input method cost.
// --events-first starts SDL's events before its window system, as the shell does (step
// "events"). --preload then begins a thread that loads the GL driver's libraries, as the
// shell does (its end is the step "preload"); --preload-at-main begins that thread first
// thing in main instead. --threaded begins an idle thread after the events instead, as a
// control: any second thread makes glibc lock each stdio call, which slows the window
// system's reading of its Compose table (the program has its side threads there).
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <initializer_list>
#include <thread>

#include "zantorel/gui/shell/driver_preload.hpp"

namespace {

long long monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

void mark(const char* step) { std::printf("%s %lld\n", step, monotonic_ns()); }

bool has(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0) return true;
    return false;
}

// The GL driver's libraries loaded on a thread beside the window system's start, as the
// shell does; "preload" marks when that thread has ended.
std::thread begin_preload() {
    return std::thread([] {
        zantorel::gui::shell::preload_driver_libraries(zantorel::gui::shell::process_variable);
        mark("preload");
    });
}

}  // namespace

int main(int argc, char** argv) {
    mark("main");
    const bool gl2 = has(argc, argv, "--gl2");
    std::thread preload;
    if (has(argc, argv, "--preload-at-main")) preload = begin_preload();
    setenv("SDL_VIDEO_X11_WMCLASS", "zantorel", 0);
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (has(argc, argv, "--no-ime")) SDL_SetHint(SDL_HINT_IME_INTERNAL_EDITING, "0");
    if (has(argc, argv, "--no-dbus")) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    std::promise<void> done;
    if (has(argc, argv, "--events-first") || has(argc, argv, "--preload") || has(argc, argv, "--threaded")) {
        if (SDL_Init(SDL_INIT_EVENTS) != 0) return 1;
        mark("events");
        if (has(argc, argv, "--preload")) preload = begin_preload();
        if (has(argc, argv, "--threaded")) preload = std::thread([ended = done.get_future()] { ended.wait(); });
    }
    // The window's GL context through EGL, as the program makes it.
    if (!std::getenv(SDL_HINT_VIDEO_X11_FORCE_EGL)) SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    mark("sdl_init");
    SDL_GL_ResetAttributes();
    if (gl2) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Window* window =
        SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1440, 920,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return 1;
    }
    mark("window");
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        std::fprintf(stderr, "SDL_GL_CreateContext: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(window, gl);
    SDL_GL_SetSwapInterval(1);
    mark("context");
    using ClearColor = void (*)(GLfloat, GLfloat, GLfloat, GLfloat);
    using Clear = void (*)(GLbitfield);
    auto clear_color = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    for (const char* step : {"swap1", "swap2"}) {
        SDL_Event e;
        while (SDL_PollEvent(&e) == 1) {
        }
        clear_color(0.9f, 0.9f, 0.9f, 1.0f);
        clear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        mark(step);
    }
    done.set_value();
    if (preload.joinable()) preload.join();
    std::fflush(stdout);
    // Stays up until the harness ends it, as a program would.
    while (true) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 100) == 1 && e.type == SDL_QUIT) break;
    }
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
