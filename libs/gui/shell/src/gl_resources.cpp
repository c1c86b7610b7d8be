#include "zantorel/gui/shell/gl_resources.hpp"

#include <cstdint>
#include <span>

#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_opengl3.h>

#include "gl_upload.hpp"
#include "zantorel/gui/input/texture_filler.hpp"

namespace zantorel::gui::shell {

namespace {

// The renderer's textures: plain OpenGL textures, which both renderers draw.
GLuint texture_name(ImTextureID id) { return static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id)); }

class GlTextureHost final : public TextureHost, public TextureFiller {
public:
    explicit GlTextureHost(int max_size) : max_size_(max_size) {}
    std::optional<ImTextureID> create_rgba(int width, int height, std::span<const std::uint8_t> rgba) override {
        if (width <= 0 || height <= 0 || width > max_size_ || height > max_size_) return std::nullopt;
        if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return std::nullopt;
        const std::uint32_t texture =
            upload_rgba_texture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), rgba);
        if (texture == 0) return std::nullopt;
        return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
    }
    void destroy(ImTextureID id) override {
        fills_.forget(id);
        const GLuint texture = texture_name(id);
        if (texture != 0) glDeleteTextures(1, &texture);
    }
    int max_texture_size() const override { return max_size_; }

    std::optional<ImTextureID> create_filled_later(int width, int height, TexturePixelsMaker make) override {
        if (width <= 0 || height <= 0 || width > max_size_ || height > max_size_) return std::nullopt;
        const std::vector<std::uint8_t> clear(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        std::optional<ImTextureID> texture = create_rgba(width, height, clear);
        if (texture) fills_.add(*texture, width, height, std::move(make));
        return texture;
    }
    void complete_fills() override {
        if (fills_.empty()) return;
        fills_.complete([](ImTextureID id, int width, int height, std::span<const std::uint8_t> rgba) {
            fill_rgba_texture(texture_name(id), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                              rgba);
        });
    }

private:
    int max_size_;
    PendingFills fills_;
};

// The one-byte font texture in use, made here rather than by the toolkit's renderer (one
// for the process's one toolkit context, as the renderer keeps its own). The toolkit
// replaces its atlas object with every bake, so the texture is not found through it.
GLuint font_texture = 0;

// Gives the renderer the atlas's pixels: the GPU renderer the one-byte texture where the
// context takes it (a quarter of the toolkit's RGBA form), else the toolkit renderer's own.
void replace_font_texture(Renderer renderer) {
    ImGuiIO& io = ImGui::GetIO();
    // The renderer's own texture, made when it started, goes first, and ours of an
    // earlier atlas.
    if (renderer == Renderer::Gpu)
        ImGui_ImplOpenGL3_DestroyFontsTexture();
    else
        ImGui_ImplOpenGL2_DestroyFontsTexture();
    release_font_texture();
    io.Fonts->SetTexID(nullptr);
    unsigned char* coverage = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsAlpha8(&coverage, &width, &height);
    if (renderer == Renderer::Gpu && coverage && width > 0 && height > 0)
        font_texture = upload_coverage_texture(
            static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
            {coverage, static_cast<std::size_t>(width) * static_cast<std::size_t>(height)});
    if (font_texture != 0) {
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(font_texture)));
        return;
    }
    if (renderer == Renderer::Gpu)
        ImGui_ImplOpenGL3_CreateFontsTexture();
    else
        ImGui_ImplOpenGL2_CreateFontsTexture();
}

}  // namespace

void release_font_texture() {
    if (font_texture != 0) glDeleteTextures(1, &font_texture);
    font_texture = 0;
}

std::shared_ptr<TextureHost> make_gl_texture_host(int max_texture_size) {
    return std::make_shared<GlTextureHost>(max_texture_size);
}

void make_font_texture_if_none(Renderer renderer) {
    if (ImGui::GetIO().Fonts->TexID) return;
    if (renderer == Renderer::Gpu)
        ImGui_ImplOpenGL3_CreateFontsTexture();
    else
        ImGui_ImplOpenGL2_CreateFontsTexture();
}

void update_font_atlas(Context& ctx, Renderer renderer) {
    ImGuiIO& io = ImGui::GetIO();
    if (!ctx.run_font_atlas_jobs(io.Fonts)) return;
    // Before the renderer is set up (or without one) the baked atlas waits: the renderer
    // makes its texture from it when it starts.
    if (!io.BackendRendererUserData) return;
    replace_font_texture(renderer);
    // The texture has the pixels now; the next atlas is made afresh, never from these.
    io.Fonts->ClearTexData();
}

}  // namespace zantorel::gui::shell
