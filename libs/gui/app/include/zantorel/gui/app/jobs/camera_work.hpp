// The camera tool's work beside the frame: the corner proposal for a page, and one
// enhancement at a time for the whole window (a photo's raster, its straightened copy
// and its cleaned copy are large). Each runs on a thread of its own over a copy of the
// page taken in the frame; the frame takes the result once.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "zantorel/base/log.hpp"
#include "zantorel/engine/camera.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"

namespace zantorel::gui::app {

// One run at a time on a named thread; its outcome is taken once.
template <class Outcome>
class CameraRun {
public:
    CameraRun() = default;
    CameraRun(const CameraRun&) = delete;
    CameraRun& operator=(const CameraRun&) = delete;
    ~CameraRun() { wait(); }

    // False while a run goes on, or when no thread could be started.
    bool start(const char* thread_name, std::function<Outcome()> work, std::shared_ptr<JobRepaintRelay> relay);
    bool running() const { return running_; }
    std::optional<Outcome> take();
    // Waits for the run to end (tests and the end of the program).
    void wait() {
        if (thread_.joinable()) thread_.join();
    }

private:
    struct Shared {
        std::mutex mutex;
        std::optional<Outcome> done;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::thread thread_;
    bool running_ = false;
};

// The corners proposed for a page of a document.
struct ProposedCorners {
    engine::DocId doc;
    std::uint64_t page = 0;
    std::optional<engine::PdfCorners> corners;
};

// What an enhancement is for: a first one from the framed corners, or a new one with
// the chosen treatment after the bar's steps were undone (`undone` of them).
struct EnhanceRequest {
    engine::DocId doc;
    std::uint64_t page = 0;
    engine::PdfCorners corners{};
    std::uint8_t mode = 1;
    std::uint8_t strength = 50;
    bool redo = false;
    std::uint64_t undone = 0;
    std::int64_t rotation = 0;
};

struct EnhanceOutcome {
    EnhanceRequest request;
    std::expected<engine::EnhancedPage, engine::EngineError> result;
};

struct CameraWork {
    CameraRun<ProposedCorners> corners;
    CameraRun<EnhanceOutcome> enhance;
};

template <class Outcome>
bool CameraRun<Outcome>::start(const char* thread_name, std::function<Outcome()> work,
                               std::shared_ptr<JobRepaintRelay> relay) {
    if (running_) return false;
    wait();
    try {
        thread_ = std::thread([shared = shared_, work = std::move(work), relay = std::move(relay), thread_name] {
            base::set_thread_name(thread_name);
            Outcome outcome = work();
            {
                std::lock_guard lock(shared->mutex);
                shared->done = std::move(outcome);
            }
            if (relay) relay->request_repaint();
        });
    } catch (const std::system_error&) {
        return false;
    }
    running_ = true;
    return true;
}

template <class Outcome>
std::optional<Outcome> CameraRun<Outcome>::take() {
    std::optional<Outcome> out;
    {
        std::lock_guard lock(shared_->mutex);
        out = std::exchange(shared_->done, std::nullopt);
    }
    if (out) {
        wait();
        running_ = false;
    }
    return out;
}

}  // namespace zantorel::gui::app
