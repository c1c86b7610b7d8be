// Kept threads: tasks run and report through their futures, tasks waiting on each
// other each get a thread, and idle threads take later tasks, also after giving back
// freed memory; kept threads with a large stack serve script runs one after another.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "zantorel/base/kept_stack_threads.hpp"
#include "zantorel/base/kept_threads.hpp"
#include "zantorel/base/log.hpp"

using namespace zantorel;
using namespace std::chrono_literals;

TEST(KeptThreads, TasksRunAndReportTheirOutcome) {
    std::atomic<int> ran{0};
    auto done = base::run_on_kept_thread([&] { ran.store(7); });
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    done.get();
    EXPECT_EQ(ran.load(), 7);

    auto failing = base::run_on_kept_thread([] { throw std::runtime_error("task failed"); });
    ASSERT_EQ(failing.wait_for(10s), std::future_status::ready);
    EXPECT_THROW(failing.get(), std::runtime_error);

    // The thread that threw still serves later tasks.
    auto after = base::run_on_kept_thread([&] { ran.store(8); });
    ASSERT_EQ(after.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(ran.load(), 8);
}

TEST(KeptThreads, TasksThatWaitForEachOtherEachGetAThread) {
    // Every task waits until all have started: with fewer threads than tasks
    // none would ever finish.
    constexpr int kTasks = 12;
    std::atomic<int> started{0};
    std::vector<std::future<void>> tasks;
    for (int i = 0; i < kTasks; ++i)
        tasks.push_back(base::run_on_kept_thread([&] {
            started.fetch_add(1);
            const auto give_up = std::chrono::steady_clock::now() + 10s;
            while (started.load() < kTasks && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(1ms);
        }));
    for (auto& t : tasks) ASSERT_EQ(t.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(started.load(), kTasks);
}

TEST(KeptThreads, IdleThreadsTakeLaterTasks) {
    // A burst of tasks that wait for each other takes every idle thread and
    // starts the rest.
    constexpr int kBurst = 16;
    std::mutex mutex;
    std::set<std::thread::id> burst_threads;
    std::atomic<int> started{0};
    std::vector<std::future<void>> burst;
    for (int i = 0; i < kBurst; ++i)
        burst.push_back(base::run_on_kept_thread([&] {
            {
                std::lock_guard lock(mutex);
                burst_threads.insert(std::this_thread::get_id());
            }
            started.fetch_add(1);
            const auto give_up = std::chrono::steady_clock::now() + 10s;
            while (started.load() < kBurst && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(1ms);
        }));
    for (auto& t : burst) ASSERT_EQ(t.wait_for(20s), std::future_status::ready);
    ASSERT_EQ(burst_threads.size(), static_cast<std::size_t>(kBurst));

    // Tasks one after another, each once the threads are idle again, run on
    // those threads: none is started anew while one is idle.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(20ms);
        std::thread::id id;
        base::run_on_kept_thread([&] { id = std::this_thread::get_id(); }).get();
        EXPECT_TRUE(burst_threads.contains(id)) << "task " << i << " ran on a new thread";
    }

    // So do tasks after the pauses in which idle threads give back freed memory: once
    // all have been idle a while, and once each has been idle a second.
    for (const auto pause : {80ms, 1200ms}) {
        std::this_thread::sleep_for(pause);
        std::thread::id id;
        base::run_on_kept_thread([&] { id = std::this_thread::get_id(); }).get();
        EXPECT_TRUE(burst_threads.contains(id)) << "after " << pause.count() << " ms: the task ran on a new thread";
    }
}

// Tasks run beside each other each once, and the call returns only after all have
// ended, with the first failure in task order.
TEST(KeptThreads, TasksRunBesideEachOtherAllEndBeforeTheFirstFailureIsThrown) {
    constexpr std::size_t kTasks = 6;
    std::vector<std::atomic<int>> runs(kTasks);
    std::atomic<int> ended{0};
    base::run_beside(kTasks, [&](std::size_t i) {
        runs[i].fetch_add(1);
        ended.fetch_add(1);
    });
    for (auto& r : runs) EXPECT_EQ(r.load(), 1);

    ended = 0;
    try {
        base::run_beside(kTasks, [&](std::size_t i) {
            if (i == 4) {
                std::this_thread::sleep_for(50ms);  // ends last
                ended.fetch_add(1);
                throw std::runtime_error("four");
            }
            ended.fetch_add(1);
            if (i == 2) throw std::runtime_error("two");
        });
        ADD_FAILURE() << "no failure was thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "two");
        EXPECT_EQ(ended.load(), static_cast<int>(kTasks));
    }
}

namespace {

std::size_t threads_in_process() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Runs `count` tasks that each wait until all have started; answers how many threads the
// process had at most while they ran.
std::size_t threads_during_burst(std::size_t count) {
    std::atomic<std::size_t> started{0};
    std::atomic<std::size_t> most{0};
    std::vector<std::future<void>> burst;
    for (std::size_t i = 0; i < count; ++i)
        burst.push_back(base::run_on_kept_thread([&] {
            started.fetch_add(1);
            const auto give_up = std::chrono::steady_clock::now() + 10s;
            while (started.load() < count && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(1ms);
            std::size_t seen = threads_in_process(), before = most.load();
            while (seen > before && !most.compare_exchange_weak(before, seen)) {}
        }));
    for (auto& t : burst) EXPECT_EQ(t.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(started.load(), count);
    return most.load();
}

}  // namespace

// Threads readied ahead serve a later burst that needs that many at once: the burst starts
// no thread of its own, and readying what is there already starts none either.
TEST(KeptThreads, ReadiedThreadsServeALaterBurstWithoutStartingMore) {
    constexpr std::size_t kReady = 40;  // more than any other test here keeps
    base::keep_threads_ready(kReady);
    const std::size_t before = threads_in_process();
    ASSERT_GE(before, kReady + 1);

    base::keep_threads_ready(kReady);
    base::keep_threads_ready(kReady / 2);
    EXPECT_EQ(threads_in_process(), before);

    EXPECT_EQ(threads_during_burst(kReady), before);
}

TEST(KeptStackThreads, RunsFollowingEachOtherShareAThreadWithTheStackAskedFor) {
    constexpr std::size_t kStack = std::size_t{1} << 30;
    struct Seen {
        pthread_t thread{};
        std::string name;
        std::size_t stack = 0;
    };
    const auto look = [](Seen& seen) {
        seen.thread = pthread_self();
        seen.name = base::thread_name();
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &seen.stack);
            pthread_attr_destroy(&attr);
        }
    };
    // The body borrows the caller's locals: each call returns once it has ended.
    Seen first, second;
    ASSERT_TRUE(base::run_on_kept_stack_thread("zantorel-js", kStack, [&] { look(first); }));
    ASSERT_TRUE(base::run_on_kept_stack_thread("zantorel-js", kStack, [&] { look(second); }));
    EXPECT_FALSE(pthread_equal(first.thread, pthread_self()));
    EXPECT_TRUE(pthread_equal(first.thread, second.thread));
    EXPECT_EQ(first.name, "zantorel-js");
    EXPECT_GE(first.stack, kStack);

    // A run while another waits gets a thread of its own; the waiting one goes on after.
    std::promise<void> release, started;
    std::shared_future<void> released = release.get_future().share();
    Seen waiting, beside;
    std::thread caller([&] {
        EXPECT_TRUE(base::run_on_kept_stack_thread("zantorel-js", kStack, [&] {
            look(waiting);
            started.set_value();
            released.wait();
        }));
    });
    started.get_future().wait();
    ASSERT_TRUE(base::run_on_kept_stack_thread("zantorel-js", kStack, [&] { look(beside); }));
    release.set_value();
    caller.join();
    EXPECT_FALSE(pthread_equal(waiting.thread, beside.thread));

    // An exception is reported and the thread serves the next run.
    ASSERT_TRUE(base::run_on_kept_stack_thread("zantorel-js", kStack, [] { throw std::runtime_error("failed"); }));
    bool ran = false;
    ASSERT_TRUE(base::run_on_kept_stack_thread("zantorel-js", kStack, [&] { ran = true; }));
    EXPECT_TRUE(ran);

    // No thread with a stack larger than any address space: the system's reason, nothing run.
    const auto refused = base::run_on_kept_stack_thread("too-big", std::size_t{1} << 62, [] { FAIL(); });
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().empty());
}

// The shared kept threads do bulk work beside the window and are scheduled as batch
// work; the large-stack threads serve script runs their caller waits for and keep the
// normal scheduling.
TEST(KeptThreads, SharedThreadsAreBatchWorkAndScriptThreadsAreNot) {
    int shared_policy = -1;
    auto done = base::run_on_kept_thread([&] { shared_policy = sched_getscheduler(0); });
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    done.get();
    EXPECT_EQ(shared_policy, SCHED_BATCH);

    int script_policy = -1;
    ASSERT_TRUE(base::run_on_kept_stack_thread("zantorel-policy", std::size_t{8} << 20,
                                               [&] { script_policy = sched_getscheduler(0); }));
    EXPECT_EQ(script_policy, SCHED_OTHER);
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}

// A thread takes its scheduling from the one that starts it: a script thread first
// needed by a job on a shared thread is still normal work when the interface thread
// later runs a script on it.
TEST(KeptThreads, ScriptThreadsStartedFromASharedThreadAreNotBatchWork) {
    const std::string name = "zantorel-policy-from-shared";
    int started_from_shared = -1, run_from_here = -1;
    auto done = base::run_on_kept_thread([&] {
        ASSERT_TRUE(base::run_on_kept_stack_thread(name, std::size_t{8} << 20,
                                                   [&] { started_from_shared = sched_getscheduler(0); }));
    });
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    done.get();
    ASSERT_TRUE(base::run_on_kept_stack_thread(name, std::size_t{8} << 20, [&] { run_from_here = sched_getscheduler(0); }));
    EXPECT_EQ(started_from_shared, SCHED_OTHER);
    EXPECT_EQ(run_from_here, SCHED_OTHER);
}
