// Textures the page view let go, kept a short while for a later raster of the same
// size. Filling a kept texture costs one copy of the pixels; a new texture also costs
// the driver's fresh memory (faulted in page by page and cleared before the copy) and,
// when it goes, handing that memory back. With tiles and whole-page images of a few
// sizes coming and going as the view scrolls, most new rasters find one. What is kept
// stays within a byte budget and is deleted once it has waited `keep_for` unused, or all
// of it once the view has been at rest for `rest_for`: a view that stopped wants no new
// raster until it moves again, and the memory is better given back meanwhile.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

namespace zantorel::gui::shell {

class TextureShelf {
public:
    using Clock = std::chrono::steady_clock;
    // Whether the view the textures show moves or waits for rasters (Busy), or neither.
    enum class View { Busy, AtRest };

    // `delete_texture` deletes a texture name on the context the textures belong to.
    TextureShelf(std::function<void(std::uint32_t)> delete_texture, std::uint64_t budget, Clock::duration keep_for,
                 Clock::duration rest_for);
    ~TextureShelf();
    TextureShelf(const TextureShelf&) = delete;
    TextureShelf& operator=(const TextureShelf&) = delete;

    // A texture of `width` x `height` RGBA pixels let go: kept, the longest kept going
    // first when the budget is passed; one larger than the whole budget is deleted. When
    // noting it throws (out of memory), the texture is not kept and is the caller's still.
    void put(std::uint32_t name, std::uint32_t width, std::uint32_t height, Clock::time_point now);
    // A kept texture of exactly this size, no longer kept; 0 when there is none.
    std::uint32_t take(std::uint32_t width, std::uint32_t height);
    // Deletes what has waited `keep_for` or longer, and everything once neither a texture
    // was let go nor the view was busy for `rest_for`; whether anything is still kept.
    bool release_stale(Clock::time_point now, View view);

    std::uint64_t kept_bytes() const { return kept_bytes_; }

private:
    struct Kept {
        std::uint32_t name, width, height;
        Clock::time_point since;
    };
    void release_oldest();

    std::function<void(std::uint32_t)> delete_texture_;
    std::uint64_t budget_;
    Clock::duration keep_for_;
    Clock::duration rest_for_;
    Clock::time_point last_busy_{};  // the last texture let go, or the last frame the view was busy
    std::deque<Kept> kept_;  // oldest first
    std::uint64_t kept_bytes_ = 0;
};

}  // namespace zantorel::gui::shell
