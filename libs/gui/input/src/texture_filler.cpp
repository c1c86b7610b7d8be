#include "zantorel/gui/input/texture_filler.hpp"

#include <algorithm>
#include <memory>
#include <system_error>

#include "zantorel/base/kept_threads.hpp"

namespace zantorel::gui {

void PendingFills::add(ToolkitTexture texture, int width, int height, TexturePixelsMaker make) {
    auto task = std::make_shared<std::packaged_task<std::optional<std::vector<std::uint8_t>>()>>(std::move(make));
    Fill fill{texture, width, height, task->get_future()};
    try {
        (void)base::run_on_kept_thread([task] { (*task)(); });
    } catch (const std::system_error&) {
        (*task)();  // no thread: drawn here
    }
    fills_.push_back(std::move(fill));
}

void PendingFills::forget(ToolkitTexture texture) {
    std::erase_if(fills_, [texture](const Fill& f) { return f.texture == texture; });
}

void PendingFills::complete(const std::function<void(ToolkitTexture, int, int, std::span<const std::uint8_t>)>& put) {
    for (Fill& fill : std::exchange(fills_, {})) {
        std::optional<std::vector<std::uint8_t>> pixels;
        try {
            pixels = fill.pixels.get();
        } catch (...) {
            // A maker that failed leaves its texture clear.
        }
        if (pixels && pixels->size() == static_cast<std::size_t>(fill.width) * static_cast<std::size_t>(fill.height) * 4)
            put(fill.texture, fill.width, fill.height, *pixels);
    }
}

}  // namespace zantorel::gui
