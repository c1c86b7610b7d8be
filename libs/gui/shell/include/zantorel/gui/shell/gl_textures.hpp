// The page view's textures on the window's OpenGL context: plain 2D textures, which
// the OpenGL 3 and OpenGL 2 renderers both draw.
#pragma once

#include <cstdint>

#include "zantorel/gui/canvas/raster_source.hpp"

namespace zantorel::gui::shell {

class GlTextureFactory final : public canvas::TextureFactory {
public:
    // `max_side` is the renderer's GL_MAX_TEXTURE_SIZE (RendererInfo::max_texture_size,
    // read once when the renderer started). Textures are made and freed on the thread
    // that owns the context, while it is current.
    explicit GlTextureFactory(int max_side);

    // A texture of premultiplied RGBA rows, top first; null for an empty size, a side
    // above the renderer's limit, pixels of the wrong length, or when the context
    // can't make one.
    canvas::TextureHandle create(std::string_view name, std::uint32_t width, std::uint32_t height,
                                 std::span<const std::uint8_t> rgba) override;
    std::uint32_t max_side() const { return max_side_; }

private:
    std::uint32_t max_side_;
    void (*label_)() = nullptr;  // glObjectLabel, when the context has GL_KHR_debug
};

}  // namespace zantorel::gui::shell
