#include "zantorel/base/kept_threads.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "zantorel/base/batch_thread.hpp"
#include "zantorel/base/detached_thread.hpp"
#include "zantorel/base/freed_memory.hpp"
#include "zantorel/base/kept_stack_threads.hpp"
#include "zantorel/base/log.hpp"

namespace zantorel::base {

namespace {

// How long a kept thread waits for another task before it ends.
constexpr auto kIdleLife = std::chrono::seconds(5);
// A waiting thread's heap keeps what its tasks freed, also what other threads free of
// what its tasks made, until the thread hands it back or ends. It hands it back once
// every kept thread has waited this long: the tasks of one open or one job follow each
// other within milliseconds and reuse that memory, so it is not given back between them.
constexpr auto kQuietBeforeGivingBack = std::chrono::milliseconds(50);
// ... or once it has waited this long itself, while another thread works on.
constexpr auto kOwnQuietBeforeGivingBack = std::chrono::seconds(1);

using Clock = std::chrono::steady_clock;

// A thread started for a queued task, or readied ahead of the tasks.
enum class Start { ForATask, Readied };

class KeptThreads {
public:
    KeptThreads() = default;
    // Threads named `name` with stacks of `stack_bytes` (0: the system's default).
    KeptThreads(std::string name, std::size_t stack_bytes) : name_(std::move(name)), stack_bytes_(stack_bytes) {}

    std::future<void> run(std::function<void()> task) {
        Task job{std::move(task), {}};
        std::future<void> done = job.done.get_future();
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        // Each idle thread, each readied one on its way and each one back from a task,
        // takes one queued task; start a thread for the rest.
        if (idle_ + starting_ + returning_ >= queue_.size()) {
            wake_.notify_one();
            return done;
        }
        try {
            start_thread(Start::ForATask);
            ++threads_;
        } catch (...) {
            queue_.pop_back();
            throw;
        }
        return done;
    }

    void ready(std::size_t count) {
        std::unique_lock lock(mutex_);
        while (threads_ < count)
            if (!start_readied(lock)) return;
    }

private:
    // Counts the thread in before it starts, with the mutex let go meanwhile: a start can
    // wait long (see keep_threads_ready), and tasks queue on without it. Readiness only
    // saves later tasks a thread start, so a thread that cannot be had is no error here.
    bool start_readied(std::unique_lock<std::mutex>& lock) {
        ++threads_;
        ++starting_;
        lock.unlock();
        bool started = true;
        try {
            start_thread(Start::Readied);
        } catch (...) {
            started = false;
        }
        lock.lock();
        if (!started) {
            --threads_;
            --starting_;
        }
        return started;
    }

    // Throws std::system_error when the thread cannot be had, as std::thread does.
    void start_thread(Start start) {
        if (stack_bytes_ == 0) {
            std::thread([this, start] { serve(start); }).detach();
            return;
        }
        auto started = start_detached_thread(name_, stack_bytes_, [this, start] { serve(start); });
        if (!started) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), started.error());
    }

    void serve(Start start = Start::ForATask) {
        // The shared threads read documents and do jobs beside the window: batch work.
        // Named sets run script engines that their callers wait for, the interface thread
        // among them: normal work, also when a shared thread started them.
        if (name_.empty())
            schedule_as_batch_work(pthread_self());
        else
            schedule_as_normal_work(pthread_self());
        std::unique_lock lock(mutex_);
        if (start == Start::Readied) --starting_;
        bool served = start == Start::ForATask;
        bool back_from_task = false;
        for (;;) {
            if (back_from_task) --returning_;  // waiting now, counted as idle
            if (!wait_for_task(lock, served)) {
                --threads_;
                return;
            }
            Task job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            std::exception_ptr failure;
            try {
                job.body();
            } catch (...) {
                failure = std::current_exception();
            }
            job.body = nullptr;  // what the task holds is gone before its caller hears the end
            // Counted as ready for another task before the caller hears of the end, so a
            // task the caller runs next finds this thread rather than starting one.
            lock.lock();
            ++returning_;
            back_from_task = true;
            served = true;
            last_task_end_ = Clock::now();
            lock.unlock();
            if (failure)
                job.done.set_exception(failure);
            else
                job.done.set_value();
            lock.lock();
        }
    }

    // Waits for a queued task, giving back freed memory once on the way (a thread that
    // has served no task yet has nothing to give back); false when none came within the
    // idle life.
    bool wait_for_task(std::unique_lock<std::mutex>& lock, bool served) {
        ++idle_;
        const Clock::time_point since = Clock::now();
        bool given_back = !served;
        bool woken = false;
        for (;;) {
            const Clock::time_point end = since + kIdleLife;
            const Clock::time_point until = given_back ? end : std::min(end, Clock::now() + kQuietBeforeGivingBack);
            woken = wake_.wait_until(lock, until, [this] { return !queue_.empty(); });
            if (woken || Clock::now() >= end) break;
            if (given_back || !time_to_give_back(since)) continue;
            given_back = true;
            lock.unlock();
            return_freed_memory_at_once();
            lock.lock();
        }
        --idle_;
        return woken;
    }

    bool time_to_give_back(Clock::time_point idle_since) const {
        const Clock::time_point now = Clock::now();
        const bool all_quiet = idle_ == threads_ && now - last_task_end_ >= kQuietBeforeGivingBack;
        return all_quiet || now - idle_since >= kOwnQuietBeforeGivingBack;
    }

    const std::string name_;
    const std::size_t stack_bytes_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    struct Task {
        std::function<void()> body;
        std::promise<void> done;
    };
    std::deque<Task> queue_;
    std::size_t idle_ = 0;
    std::size_t starting_ = 0;   // readied threads not waiting for tasks yet
    std::size_t returning_ = 0;  // threads back from a task, not waiting for the next yet
    std::size_t threads_ = 0;
    Clock::time_point last_task_end_{};
};

// Never destroyed: kept threads may still be waiting when the program ends.
KeptThreads& kept_threads() {
    static KeptThreads* const threads = new KeptThreads;
    return *threads;
}

}  // namespace

std::future<void> run_on_kept_thread(std::function<void()> task) { return kept_threads().run(std::move(task)); }

std::expected<void, std::string> run_on_kept_stack_thread(const std::string& name, std::size_t stack_bytes,
                                                          const std::function<void()>& body) {
    // One set of threads for each name and stack size; never destroyed, as above.
    static std::mutex lock;
    static auto* const sets = new std::map<std::pair<std::string, std::size_t>, std::unique_ptr<KeptThreads>>;
    KeptThreads* threads = nullptr;
    {
        std::lock_guard hold(lock);
        auto& slot = (*sets)[{name, stack_bytes}];
        if (!slot) slot = std::make_unique<KeptThreads>(name, stack_bytes);
        threads = slot.get();
    }
    std::future<void> done;
    try {
        done = threads->run([&body] { body(); });
    } catch (const std::system_error& e) {
        return std::unexpected(std::string(e.what()));
    }
    try {
        done.get();
    } catch (...) {
        report_internal_error(current_exception_text() + " (thread " + name + ")");
    }
    return {};
}

void keep_threads_ready(std::size_t count) { kept_threads().ready(count); }

void run_beside(std::size_t count, const std::function<void(std::size_t)>& task) {
    if (count == 0) return;
    std::vector<std::exception_ptr> failures(count);
    auto run_here = [&](std::size_t i) {
        try {
            task(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    // Reserved first: a future once handed out must be waited for before anything
    // it refers to goes away.
    std::vector<std::future<void>> beside;
    beside.reserve(count - 1);
    std::size_t started = 1;
    try {
        for (; started < count; ++started) beside.push_back(run_on_kept_thread([&task, started] { task(started); }));
    } catch (...) {
        // Fewer threads than tasks: the rest run here.
    }
    run_here(0);
    for (std::size_t i = started; i < count; ++i) run_here(i);
    for (std::size_t i = 0; i < beside.size(); ++i) {
        try {
            beside[i].get();
        } catch (...) {
            failures[i + 1] = std::current_exception();
        }
    }
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace zantorel::base
