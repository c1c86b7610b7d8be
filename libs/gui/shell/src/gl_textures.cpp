#include "zantorel/gui/shell/gl_textures.hpp"

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include <SDL.h>
#include <SDL_opengl.h>

#include "gl_upload.hpp"
#include "texture_shelf.hpp"
#include "zantorel/base/freed_memory.hpp"

namespace zantorel::gui::shell {

namespace {

// The one upload: a linear-filtered, edge-clamped 2D texture of `internal_format` from
// `pixels` of `format`, with `swizzle` when given; the bound texture and the unpack
// state stay as they were.
std::uint32_t upload_texture(std::uint32_t width, std::uint32_t height, GLint internal_format, GLenum format,
                             const GLint* swizzle, const std::uint8_t* pixels) {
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
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (swizzle) glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    const bool made = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    if (made) return texture;
    glDeleteTextures(1, &texture);
    return 0;
}

// Whether the current context can read a one-channel texture through a swizzle:
// OpenGL 3.3, or the swizzle extension before it.
bool can_swizzle() {
    int major = 0, minor = 0;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2 && (major > 3 || (major == 3 && minor >= 3)))
        return true;
    return SDL_GL_ExtensionSupported("GL_ARB_texture_swizzle") == SDL_TRUE;
}

}  // namespace

std::uint32_t upload_rgba_texture(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    return upload_texture(width, height, GL_RGBA, GL_RGBA, nullptr, rgba.data());
}

std::uint32_t upload_coverage_texture(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> coverage) {
    if (!can_swizzle()) return 0;
    static constexpr GLint white_with_alpha[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    return upload_texture(width, height, GL_R8, GL_RED, white_with_alpha, coverage.data());
}

bool fill_rgba_texture(std::uint32_t texture, std::uint32_t width, std::uint32_t height,
                       std::span<const std::uint8_t> rgba) {
    GLint bound = 0, alignment = 4, row_length = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                    GL_UNSIGNED_BYTE, rgba.data());
    const bool filled = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return filled;
}

namespace {

// GL_KHR_debug's label of an object, where the context offers it.
using ObjectLabel = void (*)(GLenum identifier, GLuint name, GLsizei length, const char* label);
constexpr GLenum kTextureIdentifier = 0x1702;  // GL_TEXTURE

// Kept textures stay at most this long, and this many bytes of them: about a screen of
// tiles at a high zoom and a whole-page image beside them. All go once the view has
// rested for kRestFor, a few frames after its last scroll step or raster.
constexpr std::uint64_t kKeptBudget = 48ull << 20;
constexpr std::chrono::milliseconds kKeepFor{1000};
constexpr std::chrono::milliseconds kRestFor{250};

// Deletes a texture of the window's context; none is current once the context went,
// which took its textures with it.
void delete_texture(std::uint32_t name) {
    if (!SDL_GL_GetCurrentContext()) return;
    const GLuint texture = name;
    glDeleteTextures(1, &texture);
}

class GlTexture final : public canvas::Texture {
public:
    GlTexture(GLuint name, std::uint32_t width, std::uint32_t height, std::weak_ptr<TextureShelf> shelf)
        : Texture(width, height), name_(name), shelf_(std::move(shelf)) {}
    ~GlTexture() override {
        if (const std::shared_ptr<TextureShelf> shelf = shelf_.lock()) {
            try {
                shelf->put(name_, width(), height(), TextureShelf::Clock::now());
                return;
            } catch (...) {
                // No memory to note it kept: it goes now.
            }
        }
        delete_texture(name_);
    }
    std::uint64_t toolkit_id() const override { return name_; }

private:
    GLuint name_;
    std::weak_ptr<TextureShelf> shelf_;
};

}  // namespace

GlTextureFactory::GlTextureFactory(int max_side, bool keep_released)
    : max_side_(max_side > 0 ? static_cast<std::uint32_t>(max_side) : 0) {
    if (SDL_GL_ExtensionSupported("GL_KHR_debug") == SDL_TRUE)
        label_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glObjectLabel"));
    if (keep_released) shelf_ = std::make_shared<TextureShelf>(delete_texture, kKeptBudget, kKeepFor, kRestFor);
}

GlTextureFactory::~GlTextureFactory() = default;

bool GlTextureFactory::release_kept_textures(bool view_busy) {
    if (!shelf_) return false;
    const bool held = shelf_->kept_bytes() > 0;
    if (view_busy || !held)
        return shelf_->release_stale(TextureShelf::Clock::now(),
                                     view_busy ? TextureShelf::View::Busy : TextureShelf::View::AtRest);
    // A software driver frees a texture's pixels with it, and the allocator hands freed
    // memory back only once this thread allocates again in that part of its heap: a view
    // at rest may not for long. The textures a resting view lets go are freed with the
    // allocator's delay off, so that their memory leaves at once rather than staying
    // resident, marked to go later, until the next scroll.
    const base::FreedMemoryGoesBackAtOnce at_once;
    const bool kept = shelf_->release_stale(TextureShelf::Clock::now(), TextureShelf::View::AtRest);
    if (!kept) base::return_freed_memory();
    return kept;
}

canvas::TextureHandle GlTextureFactory::create(std::string_view name, std::uint32_t width, std::uint32_t height,
                                               std::span<const std::uint8_t> rgba) {
    if (width == 0 || height == 0 || width > max_side_ || height > max_side_) return nullptr;
    if (rgba.size() != std::size_t{width} * height * 4) return nullptr;
    GLuint texture = shelf_ ? shelf_->take(width, height) : 0;
    if (texture != 0 && !fill_rgba_texture(texture, width, height, rgba)) {
        delete_texture(texture);
        texture = 0;
    }
    if (texture == 0) texture = upload_rgba_texture(width, height, rgba);
    if (texture == 0) return nullptr;
    if (label_)
        reinterpret_cast<ObjectLabel>(label_)(kTextureIdentifier, texture, static_cast<GLsizei>(name.size()), name.data());
    return std::make_unique<GlTexture>(texture, width, height, shelf_);
}

}  // namespace zantorel::gui::shell
