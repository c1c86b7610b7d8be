// jobs/: one run of a kind at a time on a named thread of its own, beside the frame;
// the frame takes its outcome once, and the relay asks for the frame that takes it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "zantorel/base/log.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"

namespace zantorel::gui::app {

template <class Outcome>
class OneRun {
public:
    OneRun() = default;
    OneRun(const OneRun&) = delete;
    OneRun& operator=(const OneRun&) = delete;
    ~OneRun() { wait(); }

    // False while a run goes on, or when no thread could be started. `thread_name`
    // must outlive the run (a literal).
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

template <class Outcome>
bool OneRun<Outcome>::start(const char* thread_name, std::function<Outcome()> work,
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
std::optional<Outcome> OneRun<Outcome>::take() {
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
