// ztgallery: the interface's shared widgets, notices and prompt cards in a real window,
// in the light and the dark appearance, with screenshots.
//
//   ztgallery --out DIR   draws every page in both appearances and writes
//                         DIR/PAGE-light.png, DIR/PAGE-dark.png and DIR/probes.json
//   ztgallery             an interactive window; Tab switches pages, D the appearance
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <nlohmann/json.hpp>
#include <png.h>

#include "scene.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/sdl_input.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/shell/gl_resources.hpp"
#include "zantorel/gui/theme/font_atlas.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/icons.hpp"

using namespace zantorel;

namespace {

// The window, its OpenGL context and SDL stay until the process ends: Mesa's driver
// keeps a few allocations made while drawing until its context goes, and closing the
// display unloads the driver, after which the leak check of the test build can no longer
// tell the driver's allocations from ours.
struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    ImGuiContext* toolkit = nullptr;
    ~Window() {
        if (toolkit) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            gui::destroy_toolkit_context(toolkit);
        }
    }
};

bool write_png(const std::filesystem::path& path, int width, int height) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // OpenGL rows run bottom up: a negative stride writes them top down.
    const int stride = -width * 4;
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), stride, nullptr) != 0;
}

}  // namespace

// Whether a frame asked for the next one at once: a card that measures its contents anew
// (after the fonts were baked, say) is drawn only in the frame after, and a screenshot
// waits for a frame that asked for none.
struct FrameRepaints : gui::Repainter {
    std::atomic<bool> asked{false};
    void request_repaint() override { asked = true; }
    void request_repaint_after(std::chrono::milliseconds) override {}
};

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> out;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) out = argv[++i];

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "ztgallery: %s\n", SDL_GetError());
        return 1;
    }
    Window w;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    w.window = SDL_CreateWindow("Zantorel widget gallery", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1440, 920,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w.window) {
        std::fprintf(stderr, "ztgallery: %s\n", SDL_GetError());
        return 1;
    }
    w.gl = SDL_GL_CreateContext(w.window);
    if (!w.gl) {
        std::fprintf(stderr, "ztgallery: no OpenGL 3.2 context: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(w.window, w.gl);
    SDL_GL_SetSwapInterval(out ? 0 : 1);

    gui::Context ctx;
    const auto repaints = std::make_shared<FrameRepaints>();
    ctx.set_repainter(repaints);
    w.toolkit = gui::create_toolkit_context(ctx);
    ImGui::GetIO().Fonts->AddFontDefault();
    ImGui_ImplSDL2_InitForOpenGL(w.window, w.gl);
    ImGui_ImplOpenGL3_Init("#version 150");
    GLint max_texture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    ctx.set_texture_host(gui::shell::make_gl_texture_host(max_texture));

    gui::InterfaceFonts fonts;
    gallery::Gallery gallery;
    gui::SdlEventTranslator translator([] { return std::string(); });
    const std::vector<gallery::Page> pages = gallery::all_pages();
    std::size_t page = 0;
    bool dark = false;
    gallery.show(pages[page]);
    nlohmann::json probes = nlohmann::json::object();

    const Uint64 start = SDL_GetPerformanceCounter();
    int frame_in_shot = 0;
    bool running = true;
    while (running) {
        std::vector<gui::Event> events;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) running = false;
            translator.translate(e, events);
        }
        int width = 0, height = 0, fb_width = 0, fb_height = 0;
        SDL_GetWindowSize(w.window, &width, &height);
        SDL_GL_GetDrawableSize(w.window, &fb_width, &fb_height);
        ctx.native_pixels_per_point = width > 0 ? static_cast<float>(fb_width) / static_cast<float>(width) : 1.0f;
        gui::shell::update_font_atlas(ctx, gui::shell::Renderer::Gpu);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        const double time = static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(SDL_GetPerformanceFrequency());
        gui::begin_frame(ctx, std::move(events), gui::FrameSetup{{static_cast<float>(width), static_cast<float>(height)}, time, {}});
        if (!out) {
            if (gui::consume_key(ctx.input(), gui::Modifiers::none(), gui::Key::Tab)) gallery.show(pages[page = (page + 1) % pages.size()]);
            if (gui::consume_key(ctx.input(), gui::Modifiers::none(), gui::Key::D)) dark = !dark;
        }
        fonts.update(ctx, gui::InterfaceFontKind::General, "en");
        if (!gui::theme_palette(ctx) || gui::theme_palette(ctx)->dark != dark) gui::apply_theme(ctx, dark);
        // The screenshots show everything settled: no animation is left running.
        if (out) gui::set_motion_style(ctx, 0, 0, 0, gui::unbounded_speed);
        gallery.draw(ctx);
        gui::end_frame(ctx);
        glViewport(0, 0, fb_width, fb_height);
        const gui::Color32 canvas = gui::colour(gui::palette_or_light(ctx), gui::Swatch::Canvas);
        glClearColor(canvas.r / 255.0f, canvas.g / 255.0f, canvas.b / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

        // A frame that asked for none after it has everything in place; a page that keeps
        // asking is shot all the same after a second's worth of frames.
        const bool settled = !repaints->asked.exchange(false) || frame_in_shot >= 60;
        if (out && ++frame_in_shot >= 8 && settled && !ctx.font_atlas_job_pending()) {
            // Eight frames, none asked for and no bake on its way: the fonts are baked, the
            // cards laid out and the icons made.
            const std::string name = std::string(gallery::page_name(pages[page])) + (dark ? "-dark" : "-light");
            if (!write_png(*out / (name + ".png"), fb_width, fb_height)) {
                std::fprintf(stderr, "ztgallery: could not write %s.png\n", name.c_str());
                return 1;
            }
            nlohmann::json list = nlohmann::json::array();
            for (const gallery::Probe& p : gallery.probes())
                list.push_back({{"name", p.name},
                                {"x", p.at.x * ctx.pixels_per_point()},
                                {"y", p.at.y * ctx.pixels_per_point()},
                                {"rgb", {p.colour.r, p.colour.g, p.colour.b}}});
            probes[name] = list;
            frame_in_shot = 0;
            if (dark) {
                dark = false;
                if (++page == pages.size()) running = false;
                else gallery.show(pages[page]);
            } else {
                dark = true;
                gallery.show(pages[page]);
            }
        }
        SDL_GL_SwapWindow(w.window);
    }
    if (out) std::ofstream(*out / "probes.json") << probes.dump(1) << "\n";
    gui::release_widget_textures(ctx);
    return 0;
}
