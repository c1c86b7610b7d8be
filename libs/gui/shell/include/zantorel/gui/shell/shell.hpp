// The window shell: one SDL2 window with an OpenGL renderer, the toolkit on it, the
// shell's storage, and the frame loop that drives the `App`.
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

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/shell/app.hpp"
#include "zantorel/gui/shell/storage.hpp"

namespace zantorel::gui::shell {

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

struct NativeOptions {
    std::string title;
    std::string app_id;
    Vec2 inner_size{1440, 920};
    Vec2 min_inner_size{820, 520};
    bool drop_files = true;
    std::optional<IconImage> icon;
    std::optional<std::filesystem::path> state_file;  // the storage file; none keeps it in memory
    Renderer renderer = Renderer::Gpu;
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

// What the shell hands its application creator.
struct CreationContext {
    Context& ui;
    Storage* storage;  // null without a state file
    RendererInfo renderer;
};

using AppCreator = std::function<std::expected<std::unique_ptr<App>, std::string>(CreationContext&)>;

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
