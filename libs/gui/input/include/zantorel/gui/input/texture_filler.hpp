// Textures whose pixels are made on other threads while a frame is drawn, and put in
// before that frame goes to the renderer. A texture host may offer this beside
// TextureHost; a frame then asks for many small textures without waiting for each.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <future>
#include <optional>
#include <span>
#include <vector>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

// Pixels for a texture: 8-bit straight RGBA rows, top first, of the texture's size; none
// leaves the texture clear.
using TexturePixelsMaker = std::function<std::optional<std::vector<std::uint8_t>>()>;

class TextureFiller {
public:
    virtual ~TextureFiller() = default;
    // A clear texture of width x height whose pixels `make` draws on another thread; they
    // are in place once complete_fills has run. None when no texture can be made.
    virtual std::optional<ToolkitTexture> create_filled_later(int width, int height, TexturePixelsMaker make) = 0;
    // Puts in the pixels of every texture asked for so far, waiting for those still being
    // drawn. The frame loop calls it before it renders a frame.
    virtual void complete_fills() = 0;
};

// The fills a texture host has pending. The makers are drawn in the order asked by a few
// kept threads, and by the calling thread in complete() while it waits, which then hands
// the pixels to `put` in the order asked.
class PendingFills {
public:
    PendingFills();
    ~PendingFills();
    PendingFills(const PendingFills&) = delete;
    PendingFills& operator=(const PendingFills&) = delete;

    void add(ToolkitTexture texture, int width, int height, TexturePixelsMaker make);
    // Drops the pending fill of a texture that is destroyed before it was filled.
    void forget(ToolkitTexture texture);
    void complete(const std::function<void(ToolkitTexture, int, int, std::span<const std::uint8_t>)>& put);
    bool empty() const { return fills_.empty(); }

    struct Queue;  // the makers not yet taken, shared with the threads drawing them

private:
    struct Fill {
        ToolkitTexture texture;
        int width;
        int height;
        std::future<std::optional<std::vector<std::uint8_t>>> pixels;
    };
    std::vector<Fill> fills_;
    std::shared_ptr<Queue> queue_;
};

}  // namespace zantorel::gui
