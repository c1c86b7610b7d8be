#include "zantorel/base/kept_threads.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace zantorel::base {

namespace {

// How long a kept thread waits for another task before it ends.
constexpr auto kIdleLife = std::chrono::seconds(5);

class KeptThreads {
public:
    std::future<void> run(std::function<void()> task) {
        std::packaged_task<void()> job(std::move(task));
        std::future<void> done = job.get_future();
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        // Each idle thread takes one queued task; start a thread for the rest.
        if (idle_ >= queue_.size()) {
            wake_.notify_one();
            return done;
        }
        try {
            std::thread([this] { serve(); }).detach();
        } catch (...) {
            queue_.pop_back();
            throw;
        }
        return done;
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            const bool woken = wake_.wait_for(lock, kIdleLife, [this] { return !queue_.empty(); });
            --idle_;
            if (!woken) return;
            {
                std::packaged_task<void()> job = std::move(queue_.front());
                queue_.pop_front();
                lock.unlock();
                job();
            }  // the task and what it holds are gone before the thread waits again
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> queue_;
    std::size_t idle_ = 0;
};

// Never destroyed: kept threads may still be waiting when the program ends.
KeptThreads& kept_threads() {
    static KeptThreads* const threads = new KeptThreads;
    return *threads;
}

}  // namespace

std::future<void> run_on_kept_thread(std::function<void()> task) { return kept_threads().run(std::move(task)); }

}  // namespace zantorel::base
