#include "zantorel/gui/canvas/raster_source.hpp"

#include <algorithm>
#include <chrono>

#include "zantorel/base/log.hpp"
#include "zantorel/gui/canvas/frame_counters.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/render/pool.hpp"

namespace zantorel::gui::canvas {

namespace {

// Adds the time since `start` to the frame's time in render-pool calls.
class PoolCallTimer {
public:
    PoolCallTimer() : start_(std::chrono::steady_clock::now()) {}
    ~PoolCallTimer() {
        const auto spent = std::chrono::steady_clock::now() - start_;
        frame_counters().pool_call_ns += static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count());
    }
    PoolCallTimer(const PoolCallTimer&) = delete;
    PoolCallTimer& operator=(const PoolCallTimer&) = delete;

private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace

PoolRasterSource::PoolRasterSource(render::RenderPool& pool, const std::shared_ptr<Repainter>& repainter)
    : wakes_(repainter && !pool.synchronous()), pool_(pool) {
    if (!wakes_) return;
    // The repainter may go before the pool's last worker ends.
    pool_.set_result_waker([weak = std::weak_ptr<Repainter>(repainter)] {
        if (const std::shared_ptr<Repainter> repainter = weak.lock()) repainter->request_repaint();
    });
}

bool PoolRasterSource::wakes_on_result() const { return wakes_; }

void PoolRasterSource::submit(std::vector<RasterRequest> wanted) {
    PoolCallTimer timer;
    pool_.submit(wanted);
    submitted_ = true;
}

std::optional<RenderResult> PoolRasterSource::poll() {
    if (!submitted_) return std::nullopt;
    std::optional<render::RenderOutput> out;
    {
        PoolCallTimer timer;
        out = pool_.poll();
    }
    if (!out) return std::nullopt;
    if (pool_.synchronous()) ++frame_counters().inline_renders;
    RenderResult r;
    r.request = out->request;
    r.pixels = std::move(out->pixels);
    r.width = out->width;
    r.height = out->height;
    r.error = std::move(out->error);
    r.text = std::move(out->text);
    r.render_ms = out->elapsed_ms > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(out->elapsed_ms);
    r.image_placeholder = std::ranges::find(out->warnings, render::RenderWarning::image_placeholder) !=
                          out->warnings.end();
    return r;
}

bool PoolRasterSource::runs_inline() const { return pool_.synchronous(); }

std::chrono::nanoseconds RasterServices::now() const {
    if (clock) return clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void RasterServices::warning(const std::string& message) const {
    if (warn) warn(message);
    else base::log_warn("zantorel_gui::canvas", message);
}

void RasterServices::repaint() const {
    if (repainter) repainter->request_repaint();
}

void RasterServices::repaint_after(std::chrono::milliseconds delay) const {
    if (repainter) repainter->request_repaint_after(delay);
}

}  // namespace zantorel::gui::canvas
