// The canvas's two doors to the outside of the interface thread's logic: where
// rasters come from (a document's render workers) and where they go (textures).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/canvas/requests.hpp"
#include "zantorel/render/page_text.hpp"

namespace zantorel::render {
class RenderPool;
}

namespace zantorel::gui {
class Repainter;
}

namespace zantorel::gui::canvas {

// One finished job.
struct RenderResult {
    RasterRequest request;               // the request it answers, unchanged
    std::vector<std::uint8_t> pixels;    // premultiplied RGBA, rows top to bottom
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<std::string> error;    // present when the job failed
    std::shared_ptr<const render::PageText> text;  // a text job's result
    std::uint32_t render_ms = 0;         // how long the job took
    bool image_placeholder = false;      // an image too costly to decode was drawn as a grey box
};

// A document's render workers as the canvas sees them.
class RasterSource {
public:
    virtual ~RasterSource() = default;
    // Replaces whatever is still queued with `wanted`; earlier entries are more urgent.
    // An empty list cancels all queued work.
    virtual void submit(std::vector<RasterRequest> wanted) = 0;
    // The next finished result, or none. A source that runs inline renders the next
    // queued request inside this call.
    virtual std::optional<RenderResult> poll() = 0;
    // Whether the work is done on the calling thread, inside `poll`.
    virtual bool runs_inline() const = 0;
    // Whether a frame is asked for as soon as a page's pixels are ready to be polled
    // (text results are not announced).
    virtual bool wakes_on_result() const { return false; }
};

// The render pool of an open document as a raster source. The pool must outlive it.
// Nothing is taken from the pool before the source's first wish list: a pool started
// while the document was read may hold a page drawn for the wish it was started with,
// which counts only when the view's first list asks for that very request (the pool
// drops finished results no list wants).
class PoolRasterSource final : public RasterSource {
public:
    explicit PoolRasterSource(render::RenderPool& pool) : pool_(pool) {}
    // The pool asks `repainter` for a frame whenever a page's pixels are ready.
    PoolRasterSource(render::RenderPool& pool, const std::shared_ptr<Repainter>& repainter);
    void submit(std::vector<RasterRequest> wanted) override;
    std::optional<RenderResult> poll() override;
    bool runs_inline() const override;
    bool wakes_on_result() const override;

private:
    bool wakes_ = false;
    render::RenderPool& pool_;
    bool submitted_ = false;
};

// A texture on the toolkit's renderer. Destroying it frees it; that happens on the
// interface thread while the renderer's context is alive (a tab never outlives its
// window).
class Texture {
public:
    Texture(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    // The id under which the painter draws it.
    virtual std::uint64_t toolkit_id() const = 0;

private:
    std::uint32_t width_;
    std::uint32_t height_;
};
using TextureHandle = std::unique_ptr<Texture>;

// Makes textures from RGBA pixels (premultiplied, as the toolkit keeps colours):
// linear filtering both ways, clamped to the edge, no mipmaps. `name` names the
// texture for debugging tools. Null when the renderer could not make it.
class TextureFactory {
public:
    virtual ~TextureFactory() = default;
    virtual TextureHandle create(std::string_view name, std::uint32_t width, std::uint32_t height,
                                 std::span<const std::uint8_t> rgba) = 0;
};

// What the raster pipeline uses of the frame around it.
struct RasterServices {
    TextureFactory& textures;
    // Frames on request; none in tools without a window.
    Repainter* repainter = nullptr;
    // A monotonic clock for the intake's time budget; the steady clock when empty.
    // tests/intake_test.cpp moves a clock of its own.
    std::function<std::chrono::nanoseconds()> clock;
    // Warnings of the canvas; the process's log (target "zantorel_gui::canvas")
    // when empty. tests/intake_test.cpp and tests/pool_test.cpp collect them.
    std::function<void(const std::string&)> warn;

    std::chrono::nanoseconds now() const;
    void warning(const std::string& message) const;
    void repaint() const;
    void repaint_after(std::chrono::milliseconds delay) const;
};

}  // namespace zantorel::gui::canvas
