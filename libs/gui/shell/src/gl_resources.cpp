#include "zantorel/gui/shell/gl_resources.hpp"

#include <cstdint>
#include <cstdio>
#include <span>

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_opengl3.h>

#include "gl_upload.hpp"

namespace zantorel::gui::shell {

namespace {

// The renderer's textures: plain OpenGL textures, which both renderers draw.
class GlTextureHost final : public TextureHost {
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
        const auto texture = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
        if (texture != 0) glDeleteTextures(1, &texture);
    }
    int max_texture_size() const override { return max_size_; }

private:
    int max_size_;
};

// The one-byte font texture in use, made here rather than by the toolkit's renderer (one
// for the process's one toolkit context, as the renderer keeps its own). The toolkit
// replaces its atlas object with every bake, so the texture is not found through it.
GLuint font_texture = 0;

// Whether the current context can hand a one-channel texture to the shader as white
// with that channel as alpha: OpenGL 3.3, or the swizzle extension before it.
bool can_swizzle() {
    int major = 0, minor = 0;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2 && (major > 3 || (major == 3 && minor >= 3)))
        return true;
    return SDL_GL_ExtensionSupported("GL_ARB_texture_swizzle") == SDL_TRUE;
}

// The atlas's coverage as a texture of one byte a pixel, red, read through a swizzle as
// white with the coverage as alpha: what the toolkit's four-byte form holds. For the GPU
// renderer's shader only: the OpenGL 2.1 renderer's fixed pipeline drew glyph edges
// lighter from it (and from an alpha texture) than from the four-byte form.
// 0 when the context can't make it.
GLuint upload_coverage_texture(int width, int height, const unsigned char* coverage) {
    if (!can_swizzle()) return 0;
    GLint bound = 0, alignment = 4, row_length = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint white_with_alpha[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, white_with_alpha);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, coverage);
    const bool made = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    if (made) return texture;
    glDeleteTextures(1, &texture);
    return 0;
}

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
    font_texture = renderer == Renderer::Gpu && coverage ? upload_coverage_texture(width, height, coverage) : 0;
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
