#include "zantorel/gui/input/texture_filler.hpp"

#include <algorithm>
#include <deque>
#include <mutex>
#include <system_error>

#include "zantorel/base/kept_threads.hpp"

namespace zantorel::gui {

namespace {

using PixelsTask = std::packaged_task<std::optional<std::vector<std::uint8_t>>()>;

// Enough threads for a frame's worth of small textures; more would mostly start threads.
constexpr std::size_t kFillThreads = 4;

}  // namespace

struct PendingFills::Queue {
    std::mutex mutex;
    std::deque<std::shared_ptr<PixelsTask>> tasks;
    std::size_t drawing = 0;  // threads taking tasks

    // Runs tasks until none is left; a drawing thread then counts itself out.
    void drain(bool counted) {
        for (;;) {
            std::shared_ptr<PixelsTask> task;
            {
                std::lock_guard lock(mutex);
                if (tasks.empty()) {
                    if (counted) --drawing;
                    return;
                }
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            (*task)();
        }
    }
};

PendingFills::PendingFills() : queue_(std::make_shared<Queue>()) {}

PendingFills::~PendingFills() {
    // The makers nobody took are not drawn; threads drawing one finish it on their own.
    std::lock_guard lock(queue_->mutex);
    queue_->tasks.clear();
}

void PendingFills::add(ToolkitTexture texture, int width, int height, TexturePixelsMaker make) {
    auto task = std::make_shared<PixelsTask>(std::move(make));
    fills_.push_back({texture, width, height, task->get_future()});
    bool start = false;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->tasks.push_back(std::move(task));
        if (queue_->drawing < kFillThreads) {
            ++queue_->drawing;
            start = true;
        }
    }
    if (!start) return;
    try {
        (void)base::run_on_kept_thread([queue = queue_] { queue->drain(true); });
    } catch (const std::system_error&) {
        // No thread: the tasks are drawn by the others, or in complete().
        std::lock_guard lock(queue_->mutex);
        --queue_->drawing;
    }
}

void PendingFills::forget(ToolkitTexture texture) {
    std::erase_if(fills_, [texture](const Fill& f) { return f.texture == texture; });
}

void PendingFills::complete(const std::function<void(ToolkitTexture, int, int, std::span<const std::uint8_t>)>& put) {
    queue_->drain(false);  // this thread helps with what is left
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
