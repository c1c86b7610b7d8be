// The page view's textures on the window's OpenGL context: plain 2D textures, which
// the OpenGL 3 and OpenGL 2 renderers both draw.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "zantorel/gui/canvas/raster_source.hpp"

namespace zantorel::gui::shell {

class TextureShelf;

// How often the owner of a factory that keeps textures gives it a frame to release them
// while any is kept.
inline constexpr std::chrono::milliseconds kKeptTextureCheck{250};

class GlTextureFactory final : public canvas::TextureFactory {
public:
    // `max_side` is the renderer's GL_MAX_TEXTURE_SIZE (RendererInfo::max_texture_size,
    // read once when the renderer started). Textures are made and freed on the thread
    // that owns the context, while it is current.
    // With `keep_released`, textures let go are kept a short while (within a budget) and
    // filled again for a raster of their size, instead of being made anew: the owner
    // then calls release_kept_textures() once a frame.
    explicit GlTextureFactory(int max_side, bool keep_released = false);
    ~GlTextureFactory() override;
    GlTextureFactory(const GlTextureFactory&) = delete;
    GlTextureFactory& operator=(const GlTextureFactory&) = delete;

    // A texture of premultiplied RGBA rows, top first; null for an empty size, a side
    // above the renderer's limit, pixels of the wrong length, or when the context
    // can't make one.
    canvas::TextureHandle create(std::string_view name, std::uint32_t width, std::uint32_t height,
                                 std::span<const std::uint8_t> rgba) override;
    std::uint32_t max_side() const { return max_side_; }
    // Deletes the kept textures that waited long enough, and all of them once the view
    // has been at rest a short while (`view_busy`: it scrolled or zoomed within its
    // settle time, or waits for rasters); whether any is still kept (a frame
    // kKeptTextureCheck later is then wanted, to release it in its turn).
    bool release_kept_textures(bool view_busy);

private:
    std::uint32_t max_side_;
    std::shared_ptr<TextureShelf> shelf_;  // with keep_released
    void (*label_)() = nullptr;  // glObjectLabel, when the context has GL_KHR_debug
};

}  // namespace zantorel::gui::shell
