// Batch scheduling: the thread named takes the batch policy at the niceness it had, and
// no other thread (the caller above all, which may be the interface thread) changes.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "zantorel/base/batch_thread.hpp"

using namespace zantorel;

namespace {

struct Scheduling {
    int policy = -1;
    int niceness = 0;
};

Scheduling scheduling_of_this_thread() {
    return {sched_getscheduler(0), getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()))};
}

}  // namespace

TEST(BatchThread, TheThreadNamedBecomesBatchWorkAtItsNicenessAndTheCallerStaysAsItWas) {
    const Scheduling caller_before = scheduling_of_this_thread();
    ASSERT_EQ(caller_before.policy, SCHED_OTHER);

    std::promise<void> lowered;
    std::promise<void> scheduled;
    std::promise<Scheduling> seen;
    std::thread worker([&] {
        // A worker that runs nicer than the program already must stay that nice.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), caller_before.niceness + 3);
        lowered.set_value();
        scheduled.get_future().wait();
        seen.set_value(scheduling_of_this_thread());
    });
    lowered.get_future().wait();
    base::schedule_as_batch_work(worker.native_handle());
    scheduled.set_value();
    const Scheduling in_worker = seen.get_future().get();
    worker.join();

    EXPECT_EQ(in_worker.policy, SCHED_BATCH);
    EXPECT_EQ(in_worker.niceness, caller_before.niceness + 3);
    const Scheduling caller_after = scheduling_of_this_thread();
    EXPECT_EQ(caller_after.policy, SCHED_OTHER);
    EXPECT_EQ(caller_after.niceness, caller_before.niceness);
}
