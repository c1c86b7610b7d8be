#include "zantorel/gui/app/jobs/id_work.hpp"

#include <system_error>

#include "zantorel/base/log.hpp"

namespace zantorel::gui::app {

IdWork::~IdWork() { wait(); }

bool IdWork::start(std::function<IdWorkOutcome()> work, std::shared_ptr<JobRepaintRelay> relay) {
    if (running_) return false;
    wait();
    try {
        thread_ = std::thread([shared = shared_, work = std::move(work), relay = std::move(relay)] {
            base::set_thread_name("zantorel-sign");
            IdWorkOutcome outcome = work();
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

bool IdWork::running() const { return running_; }

std::optional<IdWorkOutcome> IdWork::take() {
    std::optional<IdWorkOutcome> out;
    {
        std::lock_guard lock(shared_->mutex);
        out = std::exchange(shared_->done, std::nullopt);
    }
    if (out) {
        if (thread_.joinable()) thread_.join();
        running_ = false;
    }
    return out;
}

void IdWork::wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace zantorel::gui::app
